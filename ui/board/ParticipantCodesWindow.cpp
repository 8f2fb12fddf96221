/*
 * Runs the window where the operator shows, replaces and prints the access codes of the states.
 * Each code action reads the codes file into a ParticipantCodes that lives only for that click, so
 * the form keeps no codes beyond what its widgets display. loadCodes stands between the file and
 * the buttons: it brings the codes into line with the state list before any is shown, renewed or
 * printed. An address is the network board's page joined with a code, so showing, renewing and
 * printing all stop with an Error while the board is off. Anything that changes the selection, the
 * list or the window's visibility wipes the code from the screen.
 */
#include "ui/board/ParticipantCodesWindow.h"

#include "core/base/Error.h"
#include "core/exchange/StateList.h"
#include "core/participants/ParticipantCodes.h"
#include "ui/board/NetworkBoard.h"
#include "ui/board/ProposalDesk.h"
#include "ui/board/QrCode.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Mnemonics.h"
#include "ui/windows/Unit17.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextOption>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace birzha;

birzha::LazyForm<TParticipantCodesForm> FormParticipantCodes;

namespace {

// The address of a state's own page: the board's page with the code in the fragment, which a browser
// never sends in a request line.
QString stateAddress(const QString& page, const QString& code)
{
    // No separator is added, so the page must bring its own: a page ending in "/" with the code
    // ABC ends in "/s#ABC". paintParticipantCards splits the address at this same "#".
    return page + QStringLiteral("s#") + code;
}

// The page's address of the network board as it runs now; refused while it is off.
QString boardPage()
{
    QString page = networkBoard().pageAddress();
    if (page.isEmpty())
        throw Error(QStringLiteral("Табло в сети выключено: у страниц государств нет адреса"),
                    QStringLiteral("Включите «Табло в сети» в окне «Табло»"));
    return page;
}

// The names of the list once each, in file order: a code belongs to a name.
QStringList distinctStates(const QStringList& names)
{
    // Trimming serves only to drop blank names. The names are kept and compared exactly as
    // written, so "A" and "A " stay two states.
    QStringList states;
    for (const QString& name : names)
        if (!name.trimmed().isEmpty() && !states.contains(name))
            states << name;
    return states;
}

// Both the cell size and the page breaks follow from these two numbers.
constexpr int CardColumns = 2;
constexpr int CardRows = 4;

} // namespace

namespace birzha {

void paintParticipantCards(QPrinter& printer, const QList<ParticipantCard>& cards)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(QStringLiteral("Карточки не напечатаны: принтер «%1» не открылся").arg(printer.printerName()));
    // The layout measures the printable area from the paper's corner, while the painter's origin
    // is the corner of that area. Moving the rectangle back to 0,0 keeps the margins from being
    // counted twice, which would push the right and bottom cards off the sheet.
    const QRectF page = printer.pageLayout()
                            .paintRectPixels(printer.resolution())
                            .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
    // Printer dots in a millimetre, an inch being 25.4 mm: at 1200 dpi about 47.
    const double mm = printer.resolution() / 25.4;
    const double width = page.width() / CardColumns;
    const double height = page.height() / CardRows;
    QFont nameFont = painter.font();
    nameFont.setPointSizeF(13);
    nameFont.setBold(true);
    QFont addressFont(QStringLiteral("DejaVu Sans Mono"));
    addressFont.setStyleHint(QFont::TypeWriter);
    addressFont.setPointSizeF(9);
    QTextOption wrap(Qt::AlignHCenter);
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    for (qsizetype i = 0; i < cards.size(); ++i) {
        // Cards fill a page row by row. Card 11 has onPage 11 % 8 = 3, so column 3 % 2 = 1 and row
        // 3 / 2 = 1 of the second page.
        const qsizetype onPage = i % (CardColumns * CardRows);
        // Beginning the painter has already opened the first page, so card 0 must not ask for
        // another or a blank sheet would come out first.
        if (i > 0 && onPage == 0)
            printer.newPage();
        const qsizetype column = onPage % CardColumns;
        const qsizetype row = onPage / CardColumns;
        const QRectF card(page.left() + width * static_cast<double>(column),
                          page.top() + height * static_cast<double>(row), width, height);
        painter.setPen(QPen(Qt::gray, 0.3 * mm, Qt::DashLine));
        painter.drawRect(card);
        const QRectF inside = card.adjusted(4 * mm, 3 * mm, -4 * mm, -3 * mm);

        painter.setPen(Qt::black);
        painter.setFont(nameFont);
        const QRectF nameBox(inside.left(), inside.top(), inside.width(), 12 * mm);
        painter.drawText(nameBox, cards[i].state, wrap);

        // The address beneath the code: the page on one line, the code on the next, so that both fit the
        // card and read as the QR code does.
        const QString address = cards[i].address;
        // Without a "#" indexOf gives -1: the first line is then empty and the second holds the
        // whole address.
        const qsizetype hash = address.indexOf(u'#');
        painter.setFont(addressFont);
        // The font is measured for the printer, not the screen; at screen resolution the two lines
        // would come out far too low for the printed text.
        const double line = QFontMetricsF(addressFont, &printer).lineSpacing();
        const QRectF addressBox(inside.left(), inside.bottom() - 2 * line, inside.width(), 2 * line);
        painter.drawText(addressBox, address.left(hash + 1) + u'\n' + address.mid(hash + 1), wrap);

        const QImage code = qrImage(address);
        // The code's square is limited by the card's width or by the gap between name and address,
        // whichever is smaller, with 2 mm kept free in height.
        const double side = std::min(inside.width(), addressBox.top() - nameBox.bottom() - 2 * mm);
        if (!code.isNull() && side > 0) {
            // Each pixel of the QR image gets a whole number of printer dots, so that all its
            // squares print equally large. With a side of 1000 dots and an image 33 pixels wide,
            // 30.3 becomes 30 and the code is drawn 990 dots wide.
            const double module = std::floor(side / code.width());
            const double drawn = module * code.width();
            // What the rounding left over is split evenly above and below; the extra millimetre is
            // half of the 2 mm taken from the side.
            const QRectF target(inside.center().x() - drawn / 2, nameBox.bottom() + (side - drawn) / 2 + mm, drawn,
                                drawn);
            painter.drawImage(target, code);
        }
    }
    painter.end();
}

} // namespace birzha

TParticipantCodesForm::TParticipantCodesForm() : TForm(QStringLiteral("Коды участников"))
{
    setObjectName(QStringLiteral("FormParticipantCodes"));
    setFrame(Frame::FixedDialog);

    StatesCaption = makeLabel(this, "StatesCaption", QStringLiteral("Государства"), Bold);
    StateList = new QListWidget(this);
    StateList->setObjectName(QStringLiteral("StateList"));
    StateList->setMinimumSize(220, 300);
    ShowCodeButton = makeButton(this, "ShowCodeButton", QStringLiteral("Показать код"), Bold);
    HideCodeButton = makeButton(this, "HideCodeButton", QStringLiteral("Скрыть код"));
    NewCodeButton = makeButton(this, "NewCodeButton", QStringLiteral("Новый код"));
    PrintButton = makeButton(this, "PrintButton", QStringLiteral("Печать…"));
    CodeView = new QrCodeView(this);
    CodeView->setObjectName(QStringLiteral("CodeView"));
    CodeView->setFixedSize(260, 260);
    CodeText = makeLabel(this, "CodeText", {});
    CodeText->setTextFormat(Qt::PlainText);
    CodeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CodeText->setFixedWidth(260);
    CodeText->setWordWrap(true);
    CodeText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Room for two lines is held from the start, so a two-line address does not make the
    // fixed-size window jump.
    CodeText->setMinimumHeight(2 * CodeText->fontMetrics().lineSpacing() + 4);
    NoteLabel = makeLabel(this, "NoteLabel", {});
    // The note quotes names from the state list, and plain text keeps a "<" in one from being read
    // as markup.
    NoteLabel->setTextFormat(Qt::PlainText);
    NoteLabel->setWordWrap(true);
    CloseButton = makeButton(this, "CloseButton", QStringLiteral("Закрыть"), Bold);

    auto* list = new QVBoxLayout;
    list->addWidget(StatesCaption);
    list->addWidget(StateList, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {ShowCodeButton, HideCodeButton, NewCodeButton})
        buttons->addWidget(button);
    auto* code = new QVBoxLayout;
    code->addLayout(buttons);
    code->addWidget(CodeView, 0, Qt::AlignHCenter);
    code->addWidget(CodeText, 0, Qt::AlignHCenter);
    code->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(list);
    top->addSpacing(12);
    top->addLayout(code);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(PrintButton);
    bottom->addStretch(1);
    bottom->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(NoteLabel);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    NoteLabel->setMinimumWidth(520);

    setTabChain({StateList, ShowCodeButton, HideCodeButton, NewCodeButton, PrintButton, CloseButton});
    setFirstField(StateList);

    // A member rather than a direct call, so it can be replaced after construction. Returning
    // false ends the printing without a message.
    choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Печать карточек участников"));
        return dialog.exec() == QDialog::Accepted;
    };

    on(ShowCodeButton, &QPushButton::clicked, &TParticipantCodesForm::ShowCodeButtonClick);
    on(HideCodeButton, &QPushButton::clicked, &TParticipantCodesForm::HideCodeButtonClick);
    on(NewCodeButton, &QPushButton::clicked, &TParticipantCodesForm::NewCodeButtonClick);
    on(PrintButton, &QPushButton::clicked, &TParticipantCodesForm::PrintButtonClick);
    on(CloseButton, &QPushButton::clicked, &TParticipantCodesForm::CloseButtonClick);
    // A code stays on the screen only for the state it was asked for.
    connect(StateList, &QListWidget::currentRowChanged, this, [this] { HideCodeButtonClick(); });
    // The list follows the state list window; a code on the screen goes with it.
    on(&stateListNews(), &StateListNews::stateListChanged, &TParticipantCodesForm::followStateList);
    setMainAction(ShowCodeButton);
    HideCodeButtonClick();
}

void TParticipantCodesForm::followStateList()
{
    // A hidden window can skip the news, since opening it reads the list again.
    if (isVisible())
        FormActivate();
}

// Each opening starts with no code on the screen and the list as "spisok" holds it now.
void TParticipantCodesForm::FormActivate()
{
    HideCodeButtonClick();
    // Remembered by name and before the list is cleared: the state may stand on another row
    // afterwards.
    const QString selected = selectedState();
    m_states = distinctStates(readStateListHead().names);
    StateList->clear();
    StateList->addItems(m_states);
    const qsizetype row = m_states.indexOf(selected);
    // A state that has gone gives way to the first row. On an empty list row 0 selects nothing,
    // and selectedState then returns an empty string.
    StateList->setCurrentRow(row >= 0 ? static_cast<int>(row) : 0);
    HideCodeButtonClick();
}

QString TParticipantCodesForm::selectedState() const
{
    // An empty result can only mean that nothing is selected, because distinctStates lets no blank
    // name into the list.
    const QListWidgetItem* item = StateList->currentItem();
    return item ? item->text() : QString();
}

QString TParticipantCodesForm::mainActionBlocked() const
{
    // An empty string means the action may run. The show and renew handlers give the same text as
    // their reason for stopping.
    return selectedState().isEmpty() ? QStringLiteral("Выберите государство в списке") : QString();
}

// The list is read afresh: a state removed since the window opened must not get its code back.
void TParticipantCodesForm::loadCodes(ParticipantCodes& codes, const QString& state) const
{
    const QStringList states = distinctStates(readStateListHead().names);
    // An empty state, as printing passes, asks for no particular one and skips this check.
    if (!state.isEmpty() && !states.contains(state))
        throw Error(QStringLiteral("Государства «%1» больше нет в списке").arg(state));
    codes.load();
    // A refusal leaves by the throw, before the save below can write over the file.
    if (codes.refused())
        throw Error(codes.note());
    if (!codes.note().isEmpty())
        reportError(codes.note());
    // follow must stand first: with the operands swapped, a note would short-circuit the test and
    // the codes would be saved without following the list. A note forces the save even when follow
    // changed nothing.
    if (codes.follow(states) || !codes.note().isEmpty())
        codes.save();
}

void TParticipantCodesForm::showCode(const QString& state, const QString& code)
{
    // Built before any widget is touched, since boardPage can throw. The QR code and the text then
    // carry the same address.
    const QString address = stateAddress(boardPage(), code);
    CodeView->setText(address);
    CodeText->setText(address);
    NoteLabel->setText(QStringLiteral("Код государства «%1» на экране").arg(state));
}

void TParticipantCodesForm::ShowCodeButtonClick()
{
    const QString state = selectedState();
    if (state.isEmpty()) {
        sayWhy(mainActionBlocked());
        return;
    }
    // Called only for its refusal: with the board off, the click ends before the codes are read or
    // saved.
    boardPage();
    ParticipantCodes codes(consoleParticipantCodesPath());
    loadCodes(codes, state);
    showCode(state, codes.codeOf(state));
}

void TParticipantCodesForm::HideCodeButtonClick()
{
    CodeView->setText({});
    CodeText->clear();
    NoteLabel->clear();
}

void TParticipantCodesForm::NewCodeButtonClick()
{
    const QString state = selectedState();
    if (state.isEmpty()) {
        sayWhy(mainActionBlocked());
        return;
    }
    boardPage();
    // The codes are loaded only after the answer, so they are current however long the question
    // stood open, and loadCodes checks again that the state is still listed.
    if (!confirm(QStringLiteral("Заменить код государства «%1»?").arg(state),
                 QStringLiteral("Старый код перестанет действовать сразу; его карточку придётся напечатать заново")))
        return;
    ParticipantCodes codes(consoleParticipantCodesPath());
    loadCodes(codes, state);
    codes.renew(state);
    // Saved before it is shown or sent, so an Error thrown on the way here leaves no unsaved code
    // on the screen.
    codes.save();
    showCode(state, codes.codeOf(state));
    // This replaces the note showCode has just set, so it has to come after it.
    NoteLabel->setText(QStringLiteral("Код государства «%1» заменён: старый больше не действует").arg(state));
    // The board takes the new code, and no longer the old one, at once.
    if (networkBoard().running())
        proposalDesk().sendCodes();
}

void TParticipantCodesForm::PrintButtonClick()
{
    HideCodeButtonClick();
    // Asked once, so that all the cards of a sheet carry the same page address.
    const QString page = boardPage();
    ParticipantCodes codes(consoleParticipantCodesPath());
    loadCodes(codes, {});
    // The cards in the list's order, each state once.
    QList<ParticipantCard> cards;
    // The list is read a second time here and may hold a name loadCodes did not see; a state
    // without a code gets no card.
    for (const QString& state : distinctStates(readStateListHead().names))
        if (const QString code = codes.codeOf(state); !code.isEmpty())
            cards.append({state, stateAddress(page, code)});
    if (cards.isEmpty())
        throw Error(QStringLiteral("Список государств пуст: печатать нечего"));

    QPrinter printer(QPrinter::HighResolution);
    // Only a starting value: paintParticipantCards takes its measures from the printer after the
    // dialog, so the cards fit whatever paper was chosen there.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QStringLiteral("Коды участников"));
    if (!choosePrinter(printer))
        return;
    paintParticipantCards(printer, cards);
    // Reached only if painting did not throw. A file name is set when the output goes to a file,
    // and the note then names that file instead of the printer.
    NoteLabel->setText(printer.outputFileName().isEmpty()
                           ? QStringLiteral("Карточки отправлены на печать: %1").arg(printer.printerName())
                           : QStringLiteral("Карточки записаны: %1").arg(printer.outputFileName()));
}

void TParticipantCodesForm::CloseButtonClick()
{
    closeForm();
}

// A hidden window keeps no code on it.
void TParticipantCodesForm::hideEvent(QHideEvent* event)
{
    HideCodeButtonClick();
    TForm::hideEvent(event);
}
