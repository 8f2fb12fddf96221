/*
 * Builds the main window, with its two bid boards, status line and column of buttons, and defines
 * the exchange state that the window works on. The constructor creates the controls, lays them
 * out, connects each button to its slot and then sets the starting counters and board titles. Most
 * slots only show another window. Activation rereads the files and then refills both boards from
 * the bids in memory. Both ways of leaving, the exit button and the window's close event, pass
 * through one check for bids still on the boards.
 */
#include "ui/windows/Unit1.h"

#include "core/base/NumberText.h"
#include "core/files/DataFiles.h"
#include "ui/board/BoardControl.h"
#include "ui/board/InboxWindow.h"
#include "ui/board/NetworkBoard.h"
#include "ui/board/ProposalDesk.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Mnemonics.h"
#include "ui/help/HelpWindow.h"
#include "ui/journal/JournalWindow.h"
#include "ui/windows/RecordRows.h"
#include "ui/windows/Unit10.h"
#include "ui/windows/Unit12.h"
#include "ui/windows/Unit13.h"
#include "ui/windows/Unit14.h"
#include "ui/windows/Unit15.h"
#include "ui/windows/Unit17.h"
#include "ui/windows/Unit2.h"
#include "ui/windows/Unit3.h"
#include "ui/windows/Unit4.h"
#include "ui/windows/Unit5.h"
#include "ui/windows/Unit6.h"
#include "ui/windows/Unit7.h"
#include "ui/windows/Unit8.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace birzha;

birzha::Exchange exchange;
// Starts null. The free showStatus tests it, so a status text sent before the window is assigned
// here is dropped instead of crashing.
TForm1* Form1 = nullptr;

namespace {

// A board has the title row and one data row for each of the 200 bids a board takes in a run.
constexpr int BoardRows = BidSlots + 1;
constexpr int BoardColumns = BidColumnCount;
// Sets only the height given to each board; the grids still hold BoardRows rows.
constexpr int VisibleBoardRows = 12;

} // namespace

TForm1::TForm1() : TForm(QStringLiteral("БИРЖА"))
{
    // Needed before showInbox runs at the end of this constructor, because it passes this name to
    // withMnemonic.
    setObjectName(QStringLiteral("Form1"));
    setMainWindow();
    setFrame(Frame::FixedDialog);

    // Qt's default tab order follows the order in which the widgets are created, so moving a line
    // in this block changes keyboard navigation too. The place on screen comes from the layouts
    // further down.
    Label1 = makeLabel(this, "Label1", QStringLiteral("Продажа"), {.color = Navy, .bold = true, .grow = 8});
    StringGrid1 = new TextGrid(BoardColumns, BoardRows, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    // One width for each of the six bid columns, in BidColumn order; a new column needs an entry
    // here and in the purchase board's list.
    StringGrid1->setColWidths({30, 66, 129, 197, 65, 64});
    StringGrid1->setNumericColumns({BidNumber, BidQuantity, BidPrice});
    Button7 = makeButton(this, "Button7", QStringLiteral("Снять с торгов"), Bold);
    Button6 = makeButton(this, "Button6", QStringLiteral("Купить"), Bold);
    Button2 = makeButton(this, "Button2", QStringLiteral("Заявка на продажу"), Bold);

    Label2 = makeLabel(this, "Label2", QStringLiteral("Покупка"), {.color = Navy, .bold = true, .grow = 8});
    StringGrid2 = new TextGrid(BoardColumns, BoardRows, this);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->setColWidths({31, 66, 129, 197, 65, 62});
    StringGrid2->setNumericColumns({BidNumber, BidQuantity, BidPrice});
    Button8 = makeButton(this, "Button8", QStringLiteral("Снять с торгов"), Bold);
    Button5 = makeButton(this, "Button5", QStringLiteral("Продать"), Bold);
    Button1 = makeButton(this, "Button1", QStringLiteral("Заявка на покупку"), Bold);

    Button4 = makeButton(this, "Button4", QStringLiteral("сводная таблица по операциям"), Bold);
    BitBtn4 = makeButton(this, "BitBtn4", QStringLiteral("Бронир. заказ"), {.color = Green, .bold = true, .grow = 2});
    BitBtn2 = makeButton(this, "BitBtn2", QStringLiteral("Купить у биржи"), {.color = Navy, .bold = true, .grow = 2});
    BitBtn3 = makeButton(this, "BitBtn3", QStringLiteral("Продать бирже"), {.color = Navy, .bold = true, .grow = 2});
    BitBtn1 = makeButton(this, "BitBtn1", QStringLiteral("МИРОВЫЕ ЦЕНЫ"), {.color = Red, .bold = true, .grow = 5});
    Button10 = makeButton(this, "Button10", QStringLiteral("Изменить цены"), Bold);
    Button11 = makeButton(this, "Button11", QStringLiteral("Квоты на количество ресурса"), Bold);
    RzBitBtn1 = makeButton(this, "RzBitBtn1", QStringLiteral("Настройка"), {.color = Green, .bold = true});
    Button13 = makeButton(this, "Button13", QStringLiteral("Выход"), Bold);
    // Made before the journal's button, which stays the last stop of the tab chain.
    BoardButton = makeButton(this, "BoardButton", QStringLiteral("Табло"), Bold);
    HelpButton = makeButton(this, "HelpButton", QStringLiteral("Справка"), Bold);
    InboxButton = makeButton(this, "InboxButton", QStringLiteral("Входящие"), {.color = Green, .bold = true});
    Button14 = makeButton(this, "Button14", QStringLiteral("Журнал операций"), Bold);

    for (TextGrid* grid : {StringGrid1, StringGrid2}) {
        grid->setFixedHeight(grid->heightForRows(VisibleBoardRows));
        // Each grid is measured on its own because the column widths differ: they add up to 551 on
        // the sale board and 550 on the purchase board.
        grid->setFixedWidth(grid->widthForColumns());
    }
    // Uses the size hint because the layout has not yet given the buttons their real size.
    BitBtn1->setMinimumHeight(2 * Button10->sizeHint().height());

    // Builds the bar above a board: the title stays at the left and the stretch pushes the three
    // buttons to the right edge. The bar has no parent until addLayout takes ownership of it.
    auto boardBar = [](QLabel* title, QPushButton* a, QPushButton* b, QPushButton* c) {
        auto* bar = new QHBoxLayout;
        bar->addWidget(title);
        bar->addStretch(1);
        bar->addWidget(a);
        bar->addWidget(b);
        bar->addWidget(c);
        return bar;
    };
    auto* boards = new QVBoxLayout;
    boards->addLayout(boardBar(Label1, Button7, Button6, Button2));
    boards->addWidget(StringGrid1);
    boards->addSpacing(8);
    boards->addLayout(boardBar(Label2, Button8, Button5, Button1));
    boards->addWidget(StringGrid2);
    StatusLine = makeLabel(this, "StatusLine", QString(), {.color = Navy});
    // The label starts empty. Reserving one line of text now keeps the first message from changing
    // the height of the window, whose size is tied to its layout.
    StatusLine->setMinimumHeight(StatusLine->fontMetrics().lineSpacing());
    StatusLine->setFixedWidth(StringGrid1->widthForColumns()); // a long text never widens the window
    boards->addWidget(StatusLine);

    auto* column = new QVBoxLayout;
    for (QPushButton* button : {Button4, BitBtn4, BitBtn2, BitBtn3, BitBtn1, Button10, Button11, RzBitBtn1})
        column->addWidget(button);
    // The journal takes the free space below the others, which stay where they were.
    column->addSpacing(16);
    column->addWidget(Button14);
    column->addWidget(BoardButton);
    column->addWidget(HelpButton);
    column->addWidget(InboxButton);
    // Takes up the spare height, so the exit button stays at the bottom, apart from the others.
    column->addStretch(1);
    column->addWidget(Button13);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(boards, 1);
    layout->addSpacing(8);
    layout->addLayout(column);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    on(Button7, &QPushButton::clicked, &TForm1::Button7Click);
    on(Button6, &QPushButton::clicked, &TForm1::Button6Click);
    on(Button2, &QPushButton::clicked, &TForm1::Button2Click);
    on(Button8, &QPushButton::clicked, &TForm1::Button8Click);
    on(Button5, &QPushButton::clicked, &TForm1::Button5Click);
    on(Button1, &QPushButton::clicked, &TForm1::Button1Click);
    on(Button4, &QPushButton::clicked, &TForm1::Button4Click);
    on(BitBtn4, &QPushButton::clicked, &TForm1::BitBtn4Click);
    on(BitBtn2, &QPushButton::clicked, &TForm1::BitBtn2Click);
    on(BitBtn3, &QPushButton::clicked, &TForm1::BitBtn3Click);
    on(BitBtn1, &QPushButton::clicked, &TForm1::BitBtn1Click);
    on(Button10, &QPushButton::clicked, &TForm1::Button10Click);
    on(Button11, &QPushButton::clicked, &TForm1::Button11Click);
    on(RzBitBtn1, &QPushButton::clicked, &TForm1::RzBitBtn1Click);
    on(Button13, &QPushButton::clicked, &TForm1::Button13Click);
    on(Button14, &QPushButton::clicked, &TForm1::Button14Click);
    on(BoardButton, &QPushButton::clicked, &TForm1::BoardButtonClick);
    on(HelpButton, &QPushButton::clicked, &TForm1::HelpButtonClick);
    on(InboxButton, &QPushButton::clicked, &TForm1::InboxButtonClick);
    // The count follows the inbox as proposals come and go, whichever window is active.
    connect(&proposalDesk(), &ProposalDesk::changed, this, [this] { showInbox(); });
    // The inbox button's visibility depends on whether the desk is on as well as on the count, so
    // changes of the network board refresh it too.
    connect(&networkBoard(), &NetworkBoard::changed, this, [this] { showInbox(); });
    // The two connections report only later changes; this call gives the button its first caption
    // and visibility.
    showInbox();

    guarded([this] { FormCreate(); });
}

// Runs last in the constructor because it writes into grids that must already exist. The counters
// belong to the global exchange, not to the window, so calling this again would restart the
// numbering at 1.
void TForm1::FormCreate()
{
    exchange.nextSellBid = 1;
    exchange.nextBuyBid = 1;
    exchange.nextOrder = 1;
    StringGrid1->setTitles(bidTitles());
    StringGrid2->setTitles(bidTitles());
}

// Every return to the main window resynchronises the program: the order, world-price and quota files
// are reread, in that order, and both boards are redrawn from the bid books. A failure stops here and
// leaves the boards as they were.
void TForm1::FormActivate()
{
    loadOrders(exchange);
    loadWorldPrices(exchange);
    loadQuotas(exchange);
    redrawBoards();
}

void TForm1::showStatus(const QString& text)
{
    StatusLine->setText(text);
}

namespace birzha {

// Lets other windows report a result without including this window's header or checking that it
// exists.
void showStatus(const QString& text)
{
    if (Form1)
        Form1->showStatus(text);
}

} // namespace birzha

void TForm1::redrawBoards()
{
    // Both batches stay open until the function returns, so both boards are filled before either
    // one closes.
    TextGrid::Batch sale(StringGrid1);
    TextGrid::Batch purchase(StringGrid2);
    fillBoard(StringGrid1, Board::Sell);
    fillBoard(StringGrid2, Board::Buy);
}

// The board is refilled in place and the rows below its last bid emptied: a row that shows what it
// showed before is not redrawn.
void TForm1::fillBoard(TextGrid* grid, Board board)
{
    // Row 0 holds the titles, so bids start at row 1. After the loop, row is the first one without
    // a bid: three bids fill rows 1 to 3 and clearing starts at 4, while an empty book clears from
    // 1. With all 200 slots taken it is 201, one past the last row.
    int row = 1;
    exchange.forEachBid(board, [&](const zayavka& bid) {
        grid->setRow(row, bidRow(bid));
        ++row;
    });
    grid->clearRowsFrom(row);
}

// Form2 serves both boards, and the argument picks the one it works on. Like the slots below, this
// uses the other window's pointer without a null test, so that window must be created before the
// button can be clicked.
void TForm1::Button7Click()
{
    Form2->openFor(Board::Sell);
}

void TForm1::Button6Click()
{
    Form13->makeVisible();
}

void TForm1::Button2Click()
{
    Form4->makeVisible();
}

void TForm1::Button8Click()
{
    Form2->openFor(Board::Buy);
}

void TForm1::Button5Click()
{
    Form14->makeVisible();
}

void TForm1::Button1Click()
{
    Form3->makeVisible();
}

void TForm1::Button4Click()
{
    Form8->makeVisible();
}

void TForm1::BitBtn4Click()
{
    Form15->makeVisible();
    // The window may already be open behind another one, so it is also raised.
    Form15->bringToFront();
}

void TForm1::BitBtn2Click()
{
    Form5->makeVisible();
}

void TForm1::BitBtn3Click()
{
    Form6->makeVisible();
}

void TForm1::BitBtn1Click()
{
    Form7->makeVisible();
}

void TForm1::Button10Click()
{
    Form12->makeVisible();
}

void TForm1::Button11Click()
{
    Form10->makeVisible();
}

void TForm1::RzBitBtn1Click()
{
    Form17->makeVisible();
}

// Asks here because closeForm is called directly, without going through closeEvent first.
void TForm1::Button13Click()
{
    if (mayExit())
        closeForm();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Ignoring the event first keeps Qt from closing the window itself. Closing then happens only
    // through closeForm and only after mayExit agrees, as with the exit button; a refusal leaves
    // the window open.
    event->ignore();
    if (mayExit())
        closeForm();
}

// Bids live for this run only: leaving with bids on the boards loses them, so the operator confirms.
bool TForm1::mayExit() const
{
    // Counts both boards together: two sale bids and three purchase bids make the question name 5.
    // With none there is nothing to lose and no question is asked.
    int bids = 0;
    for (Board board : {Board::Sell, Board::Buy})
        exchange.forEachBid(board, [&bids](const zayavka&) { ++bids; });
    if (bids == 0)
        return true;
    return confirm(QStringLiteral("Выйти из программы?"),
                   QStringLiteral("Заявок на торгах: %1. При выходе они будут потеряны.").arg(bids));
}

void TForm1::Button14Click()
{
    FormJournal->makeVisible();
}

void TForm1::BoardButtonClick()
{
    FormBoardControl->makeVisible();
}

void TForm1::HelpButtonClick()
{
    FormHelp->openFrom(this);
}

void TForm1::InboxButtonClick()
{
    // The slot is public and can run without a click on the button. While the button is hidden,
    // the call does nothing.
    if (InboxButton->isVisible())
        FormInbox->makeVisible();
}

void TForm1::showInbox()
{
    const int waiting = proposalDesk().inbox().size();
    // Composed afresh from the plain word each time, since setText replaces the whole caption and
    // appending to the current one would pile up counts.
    const QString caption = withMnemonic(objectName(), InboxButton->objectName(), QStringLiteral("Входящие"));
    InboxButton->setText(waiting > 0 ? QStringLiteral("%1 (%2)").arg(caption).arg(waiting) : caption);
    // Proposals that still wait keep the button in reach after the desk goes off: with two left it
    // stays, and it disappears when the count drops to 0.
    InboxButton->setVisible(proposalDesk().on() || waiting > 0);
}
