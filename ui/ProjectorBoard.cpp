/*
 * Gathers what the room should see into one snapshot and paints it, scaled to the window. follow()
 * combines the journal's new events, the prices and quotas from their files and the console's bids
 * in memory into m_shown, and asks for a full repaint only when the snapshot's JSON differs from
 * the one on show. Painting and paging read that snapshot, not its sources. The clock, page and
 * ticker timers run from showEvent to hideEvent, while the journal hook adds a follow after an
 * append. layout() derives the geometry from the window's size, and resizeEvent keeps its row
 * count for the paging methods.
 */
#include "ui/ProjectorBoard.h"

#include "core/DataFiles.h"
#include "core/JournalFollower.h"
#include "core/NumberText.h"
#include "ui/RecordRows.h"
#include "ui/Unit1.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <cmath>

birzha::LazyForm<TProjectorBoard> FormBoard;

namespace birzha {

namespace {

// High contrast for a projector in a lit room: light type on black.
const QColor Background{0, 0, 0};
const QColor Text{255, 255, 255};
const QColor Title{255, 215, 0};
const QColor Lines{90, 90, 90};
const QColor Up{80, 230, 80};
const QColor Down{255, 90, 90};
const QColor SaleColour{120, 200, 255};
const QColor PurchaseColour{255, 170, 80};

// The header's clock shows seconds and advances only when follow() takes a new snapshot, so this
// period is also the clock's tick.
constexpr int FollowEveryMs = 1000;
constexpr int PageEveryMs = 7000;
constexpr int TickerStepMs = 40;

// The board is laid out for 1920×1080 and scaled to the window.
constexpr double DesignWidth = 1920;
constexpr double DesignHeight = 1080;

// The columns sized by their texts, and the share of what is left the state's name takes (the
// resource's names run longer).
constexpr std::array<bool, 6> SizedByText{true, true, false, false, true, true};
constexpr double StateShare = 0.45;

// The sign is written here, so a fall is negated before it becomes text: a price of 8 against a
// start of 10 gives a down arrow and 2. An unknown price gives a dash, an unchanged one "=".
QString moveText(const PublicResource& r)
{
    if (!r.known)
        return QStringLiteral("—");
    const double move = r.price - r.startPrice;
    if (move > 0)
        return QStringLiteral("▲ +%1").arg(floatToText(move));
    if (move < 0)
        return QStringLiteral("▼ −%1").arg(floatToText(-move));
    return QStringLiteral("=");
}

// All the values go into one arg() call, which substitutes them in a single pass: a percent sign
// followed by a digit inside a name is left as it is.
QString dealText(const Deal& d)
{
    return QStringLiteral("%1  %2 → %3: %4, %5 за %6")
        .arg(d.time.toString(QStringLiteral("HH:mm")), d.seller, d.buyer, d.resource, intToText(d.quantity),
             floatToText(d.price));
}

// The size is in pixels, not points, so that text grows with the window and not with the screen's
// DPI. It is rounded and never falls below 8: 24 at a scale of 0.25 would be 6 and becomes 8.
QFont boardFont(double pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(8, static_cast<int>(std::lround(pixels))));
    font.setBold(bold);
    return font;
}

} // namespace

std::array<int, 6> bidColumnWidths(int width, const QFont& titleFont, const QFont& cellFont, const QStringList& titles,
                                   const std::vector<QStringList>& rows)
{
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics cellMetrics(cellFont);
    // One average character, which paintEvent takes off again as half on each side. Its half is
    // rounded down, so an unshrunk column still has room for its widest text without eliding it.
    const int padding = cellMetrics.averageCharWidth();
    std::array<int, 6> widths{};
    int sized = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        if (!SizedByText[c])
            continue;
        // value() gives an empty text for a missing title or cell, so a short row counts as zero
        // width instead of reading out of range.
        int widest = titleMetrics.horizontalAdvance(titles.value(static_cast<qsizetype>(c)));
        for (const QStringList& row : rows)
            widest = std::max(widest, cellMetrics.horizontalAdvance(row.value(static_cast<qsizetype>(c))));
        widths[c] = widest + padding;
        sized += widths[c];
    }
    const int left = width - sized;
    // With a width of 900 and 400 taken by the texts, 500 is left and nothing shrinks. With 700
    // taken only 200 is left, under 300, so the sized columns are scaled by 600/700 to about two
    // thirds of the width.
    if (left < width / 3) {
        // Too narrow for every text: each column keeps its share of what it would want.
        const double shrink = static_cast<double>(width) * 2 / 3 / std::max(sized, 1);
        sized = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            // Each width is rounded down, so the sum is taken anew; the lost pixels go to the
            // names below.
            widths[c] = static_cast<int>(widths[c] * shrink);
            sized += widths[c];
        }
    }
    const int names = width - sized;
    widths[2] = static_cast<int>(names * StateShare);
    // The remainder, not a second rounded share, so that the six widths add up to exactly the
    // width given: 500 splits into 225 and 275.
    widths[3] = names - widths[2];
    return widths;
}

// Where each part goes at the window's size.
struct TProjectorBoard::Layout
{
    // Window pixels for one pixel of the 1920×1080 design; paintEvent multiplies its fonts and
    // gaps by it.
    double scale = 1;
    QRect header;
    std::array<QRect, 2> boards; // indexed by Board
    QRect prices;
    QRect ticker;
    double rowHeight = 34;
    double titleHeight = 50;
    int rowsPerPage = 1;
};

TProjectorBoard::TProjectorBoard()
    : m_files(std::make_unique<Exchange>()), m_followSoon(new QTimer(this)), m_clock(new QTimer(this)),
      m_pages(new QTimer(this)), m_tickerStep(new QTimer(this))
{
    setObjectName(QStringLiteral("FormBoard"));
    setWindowTitle(QStringLiteral("БИРЖА — табло"));
    // Never the keyboard's: the operator types on in the console's windows while the board changes.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    // Qt no longer clears the window before a paint, so paintEvent has to fill the whole exposed
    // area itself, which it does first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(1280, 720);

    CloseButton = new QPushButton(QStringLiteral("Закрыть табло"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFocusPolicy(Qt::NoFocus);
    CloseButton->setStyleSheet(QStringLiteral("QPushButton { background: #202020; color: #c0c0c0; border: 1px solid "
                                              "#505050; padding: 4px 10px; }"));
    // Closing only hides the board: the object, its snapshot and its pages remain for the next
    // showing, and hideEvent stops the timers.
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::hide);

    // A zero, single-shot timer fires once control is back in the event loop. Several appends by
    // one handler restart it, so they end in one follow().
    m_followSoon->setSingleShot(true);
    m_followSoon->setInterval(0);
    connect(m_followSoon, &QTimer::timeout, this, [this] { guarded([this] { follow(); }); });
    m_clock->setInterval(FollowEveryMs);
    connect(m_clock, &QTimer::timeout, this, [this] { guarded([this] { follow(); }); });
    m_pages->setInterval(PageEveryMs);
    connect(m_pages, &QTimer::timeout, this, &TProjectorBoard::turnPages);
    m_tickerStep->setInterval(TickerStepMs);
    connect(m_tickerStep, &QTimer::timeout, this, &TProjectorBoard::scrollTicker);

    // Every action of the console appends to the journal: the board follows it as soon as the action
    // is over (the handler has returned).
    setJournalAppendHook([this] {
        // A hidden board lets appends pass; m_taken keeps its place in the journal, and showEvent
        // catches up.
        if (isVisible())
            m_followSoon->start();
    });
    // The board ends with the console.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QWidget::hide);
}

// The hook holds a pointer to this board, so it is emptied here: an append after the board is gone
// would otherwise call into a destroyed object.
TProjectorBoard::~TProjectorBoard()
{
    setJournalAppendHook({});
}

void TProjectorBoard::showOn(QScreen* screen)
{
    // Counted at every call, since a projector can be unplugged between two showings. A board left
    // full-screen then returns to an ordinary window.
    const bool alone = QGuiApplication::screens().size() < 2;
    if (!screen || alone) {
        // One screen is the operator's: the board is an ordinary window they place beside the others.
        if (isFullScreen())
            showNormal();
        else
            show();
        return;
    }
    // Creates the native window now. Before the first show windowHandle() would be null, and the
    // screen is set through it below.
    winId();
    // A window manager keeps a full-screen window on its monitor whatever geometry is asked: the board
    // leaves full screen, moves, and fills the other screen. It stays mapped: a window taken down and
    // shown again at once could lose the full-screen state it asks for to the manager's late clean-up.
    if (isVisible() && isFullScreen() && windowHandle()->screen() != screen)
        showNormal();
    windowHandle()->setScreen(screen);
    // The geometry comes before showFullScreen(), which fills the screen the window is on.
    setGeometry(screen->geometry());
    showFullScreen();
}

bool TProjectorBoard::event(QEvent* event)
{
    // A platform that activates every window it shows (the window manager honours the window's flag,
    // not every platform does) gets the activation handed straight back to the operator's window.
    // Its activation mechanism sees its own window come back and starts nothing afresh.
    if (event->type() == QEvent::WindowActivate)
        if (TForm* back = TForm::lastActive(); back && back->isVisible())
            back->activateWindow();
    // The base class still gets the event: it is what dispatches to the paint, resize, show and
    // hide handlers below.
    return QWidget::event(event);
}

void TProjectorBoard::follow()
{
    // The console's one store of events is shared: the board keeps how far it has taken from it.
    JournalFollower& journal = consoleJournal();
    journal.refresh();
    // This check comes before the events are taken: a reset after take() would throw away what the
    // tracker had just been given.
    if (m_taken.rebuilt(journal))
        m_tracker.reset();
    m_tracker.take(journal.events(), m_taken.next(journal));
    // The position moves on only once take() has returned; if it throws, these events are not
    // marked as taken.
    m_taken.takeAll(journal);

    // Prices and quotas are read in separate tries so that a failure in one file leaves the other
    // on show; the flags tell the snapshot which to treat as unknown. Both go into m_files, the
    // board's own Exchange, so a reread never touches the console's data. Only Error is handled
    // here, and other exceptions pass to the caller.
    bool pricesKnown = true;
    bool quotasKnown = true;
    try {
        loadWorldPrices(*m_files);
    } catch (const Error&) {
        pricesKnown = false;
    }
    try {
        loadQuotas(*m_files);
    } catch (const Error&) {
        quotasKnown = false;
    }
    PublicBoardSnapshot snapshot = m_tracker.snapshot(m_files->worldPrices, pricesKnown, m_files->quotas, quotasKnown,
                                                      QDateTime::currentDateTime());
    // The bids on show are the console's own, in memory: the journal is how the network board knows
    // them, and a journal line that could not be written must not take a bid off the board here.
    for (Board board : {Board::Sell, Board::Buy}) {
        auto& bids = snapshot.boards.bids[static_cast<std::size_t>(board)];
        bids.clear();
        exchange.forEachBid(board, [&bids](const zayavka& bid) { bids.push_back(bid); });
        snapshot.boards.next[static_cast<std::size_t>(board)] = exchange.nextBid(board);
    }

    const QByteArray json = publicBoardJson(snapshot);
    m_shown = std::move(snapshot);
    // Equal JSON means nothing to redraw, so the ticker and pages are left alone. m_shown has been
    // replaced all the same.
    if (json == m_shownJson)
        return;
    m_shownJson = json;
    QStringList deals;
    for (const Deal& d : m_shown.latestDeals)
        deals << dealText(d);
    const QString ticker = deals.join(QStringLiteral("     •     "));
    // The ticker starts over only when its deals change; a new bid or price must not make the
    // running line jump back.
    if (ticker != m_ticker) {
        m_ticker = ticker;
        m_tickerOffset = 0;
    }
    for (Board board : {Board::Sell, Board::Buy}) {
        int& page = m_page[static_cast<std::size_t>(board)];
        // Bids may have gone: with 10 rows a page, a fall from 25 bids to 20 leaves two pages, and
        // page index 2 becomes 1. pageCount() is at least 1, so the index never goes negative.
        page = std::min(page, pageCount(board) - 1);
    }
    update();
}

// Rounds up: at 10 rows a page, 20 bids make 2 pages and 21 make 3. An empty board still has one
// page. The division relies on m_rowsPerPage being at least 1, which its initial value and
// layout() ensure.
int TProjectorBoard::pageCount(Board board) const
{
    const auto bids = static_cast<int>(m_shown.boards.bids[static_cast<std::size_t>(board)].size());
    return std::max(1, (bids + m_rowsPerPage - 1) / m_rowsPerPage);
}

QStringList TProjectorBoard::pageRows(Board board) const
{
    const auto& bids = m_shown.boards.bids[static_cast<std::size_t>(board)];
    QStringList rows;
    // Pages count from 0, so page 2 with 10 rows starts at bid index 20. The last page ends where
    // the bids do.
    const std::size_t first = static_cast<std::size_t>(page(board)) * static_cast<std::size_t>(m_rowsPerPage);
    for (std::size_t i = first; i < bids.size() && i < first + static_cast<std::size_t>(m_rowsPerPage); ++i)
        rows << bidRow(bids[i]).join(QStringLiteral(" | "));
    return rows;
}

// The index counts from 1 while the vector counts from 0. One out of range gives an empty list, so
// a caller must check the bounds before using the cells. An unknown resource shows a dash for its
// quota too.
QStringList TProjectorBoard::resourceCells(int index) const
{
    if (index < 1 || index > static_cast<int>(m_shown.resources.size()))
        return {};
    const PublicResource& r = m_shown.resources[static_cast<std::size_t>(index - 1)];
    if (!r.known)
        return {r.name, QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("—")};
    return {r.name, floatToText(r.price), moveText(r), floatToText(r.quota)};
}

void TProjectorBoard::turnPages()
{
    bool turned = false;
    for (Board board : {Board::Sell, Board::Buy}) {
        int& page = m_page[static_cast<std::size_t>(board)];
        // The last page wraps to the first. A board with a single page stays at 0, and when
        // neither board turned no repaint is asked for.
        const int next = (page + 1) % pageCount(board);
        turned = turned || next != page;
        page = next;
    }
    if (turned)
        update();
}

void TProjectorBoard::scrollTicker()
{
    if (m_ticker.isEmpty())
        return;
    const Layout l = layout();
    // At full size a step is 3 pixels every 40 ms, or 75 a second; a small window still moves by
    // at least 1. The offset only grows, and paintEvent brings it back within one run of the text.
    m_tickerOffset += std::max(1, static_cast<int>(std::lround(3 * l.scale)));
    // Only the strip is repainted; paintEvent skips the boards and prices when the exposed area
    // does not meet them.
    update(l.ticker);
}

TProjectorBoard::Layout TProjectorBoard::layout() const
{
    Layout l;
    const double w = width();
    const double h = height();
    // The smaller ratio wins so that the design fits both ways: 1280×1024 gives 0.67 by width and
    // 0.95 by height, and 0.67 is used.
    l.scale = std::min(w / DesignWidth, h / DesignHeight);
    const double s = l.scale;
    const int margin = static_cast<int>(16 * s);
    const int headerHeight = static_cast<int>(70 * s);
    const int tickerHeight = static_cast<int>(80 * s);
    // The prices' panel writes each name on a line of its own: a quarter of the width is room enough.
    const int pricesWidth = static_cast<int>(std::min(w * 0.25, 600 * s));
    l.header = QRect(margin, 0, width() - 2 * margin, headerHeight);
    l.ticker = QRect(0, height() - tickerHeight, width(), tickerHeight);
    const int top = headerHeight + margin / 2;
    const int bottom = l.ticker.top() - margin / 2;
    // The three margins are the left edge, the gap before the prices and the right edge; the one
    // between the boards comes off next. At 1920×1080 the panel takes 480, the boards share 1392
    // and each is 688 wide.
    const int boardsWidth = width() - pricesWidth - 3 * margin;
    const int boardWidth = (boardsWidth - margin) / 2;
    l.boards[static_cast<std::size_t>(Board::Sell)] = QRect(margin, top, boardWidth, bottom - top);
    l.boards[static_cast<std::size_t>(Board::Buy)] = QRect(2 * margin + boardWidth, top, boardWidth, bottom - top);
    l.prices = QRect(width() - pricesWidth - margin, top, pricesWidth, bottom - top);
    // The floors keep a row tall enough for the smallest font boardFont() gives, 8 pixels.
    l.rowHeight = std::max(12.0, 34 * s);
    l.titleHeight = std::max(20.0, 50 * s);
    // The title, the column titles, then the bids.
    l.rowsPerPage = std::max(1, static_cast<int>((bottom - top - l.titleHeight - l.rowHeight) / l.rowHeight));
    return l;
}

void TProjectorBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Stored before the pages are clamped, because pageCount() divides by it: a taller window
    // holds more rows, so the page on show may no longer exist.
    m_rowsPerPage = layout().rowsPerPage;
    for (Board board : {Board::Sell, Board::Buy}) {
        int& page = m_page[static_cast<std::size_t>(board)];
        page = std::min(page, pageCount(board) - 1);
    }
    const QSize button = CloseButton->sizeHint();
    CloseButton->move(width() - button.width() - 4, 4);
}

void TProjectorBoard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs before the timers start, as their first tick comes only after a full interval: the
    // board would otherwise open with what it showed when it was hidden.
    guarded([this] { follow(); });
    m_clock->start();
    m_pages->start();
    m_tickerStep->start();
}

// The page and the ticker's offset keep their values, so the next showing goes on from them unless
// the data has changed.
void TProjectorBoard::hideEvent(QHideEvent* event)
{
    m_clock->stop();
    m_pages->stop();
    m_tickerStep->stop();
    QWidget::hideEvent(event);
}

void TProjectorBoard::paintEvent(QPaintEvent* event)
{
    const Layout l = layout();
    const double s = l.scale;
    QPainter p(this);
    p.fillRect(event->rect(), Background);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Text too long for its rectangle is cut with an ellipsis on the right. The painter keeps the
    // font and pen set here, so line drawing after a call must set its own pen.
    const auto text = [&p](const QRect& r, const QString& t, int flags, const QFont& font, const QColor& colour) {
        p.setFont(font);
        p.setPen(colour);
        const QFontMetrics metrics(font);
        p.drawText(r, flags | Qt::AlignVCenter, metrics.elidedText(t, Qt::ElideRight, r.width()));
    };

    if (event->rect().intersects(l.header)) {
        text(l.header, QStringLiteral("БИРЖА"), Qt::AlignLeft, boardFont(44 * s, true), Title);
        QRect clock = l.header;
        // Keeps the time clear of the upper right corner, where resizeEvent puts CloseButton.
        clock.setRight(l.header.right() - static_cast<int>(220 * s));
        text(clock, m_shown.now.time().toString(QStringLiteral("HH:mm:ss")), Qt::AlignRight, boardFont(44 * s, true),
             Text);
    }

    // The boards.
    const QFont rowFont = boardFont(24 * s);
    const QFont headFont = boardFont(20 * s, true);
    for (Board board : {Board::Sell, Board::Buy}) {
        const QRect area = l.boards[static_cast<std::size_t>(board)];
        if (!event->rect().intersects(area))
            continue;
        const QColor colour = board == Board::Sell ? SaleColour : PurchaseColour;
        const auto& bids = m_shown.boards.bids[static_cast<std::size_t>(board)];
        QRect title(area.left(), area.top(), area.width(), static_cast<int>(l.titleHeight));
        text(title, board == Board::Sell ? QStringLiteral("ПРОДАЖА") : QStringLiteral("ПОКУПКА"), Qt::AlignLeft,
             boardFont(34 * s, true), colour);
        const QString count =
            pageCount(board) > 1
                ? QStringLiteral("заявок: %1   стр. %2/%3").arg(bids.size()).arg(page(board) + 1).arg(pageCount(board))
                : QStringLiteral("заявок: %1").arg(bids.size());
        text(title, count, Qt::AlignRight, boardFont(22 * s), Text);

        // The columns fit every bid of the board, not only the page's, so that turning a page never moves them.
        std::vector<QStringList> rows;
        rows.reserve(bids.size());
        for (const zayavka& bid : bids)
            rows.push_back(bidRow(bid));
        const std::array<int, 6> widths = bidColumnWidths(area.width(), headFont, rowFont, bidTitles(), rows);
        const int gap = QFontMetrics(rowFont).averageCharWidth() / 2;
        std::array<QRect, 6> columns;
        int x = area.left();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            columns[c] = QRect(x + gap, 0, widths[c] - 2 * gap, static_cast<int>(l.rowHeight));
            x += widths[c];
        }
        // Row 0 holds the column titles and the bids start at row 1. The product is rounded down
        // only at the end, so fractions do not pile up: three rows of 22.67 pixels take 68, not
        // 66.
        const auto rowAt = [&](int row) { return area.top() + static_cast<int>(l.titleHeight + row * l.rowHeight); };
        const QStringList& titles = bidTitles();
        const auto numeric = [](std::size_t c) {
            const auto column = static_cast<int>(c);
            return column == BidNumber || column == BidQuantity || column == BidPrice;
        };
        for (std::size_t c = 0; c < columns.size(); ++c)
            text(columns[c].translated(0, rowAt(0)), titles.value(static_cast<qsizetype>(c)),
                 numeric(c) ? Qt::AlignRight : Qt::AlignLeft, headFont, colour);
        p.setPen(Lines);
        p.drawLine(area.left(), rowAt(1), area.right(), rowAt(1));
        const std::size_t first = static_cast<std::size_t>(page(board)) * static_cast<std::size_t>(l.rowsPerPage);
        for (int row = 0; row < l.rowsPerPage; ++row) {
            const std::size_t i = first + static_cast<std::size_t>(row);
            if (i >= bids.size())
                break;
            const QStringList& cells = rows[i];
            for (std::size_t c = 0; c < columns.size(); ++c)
                text(columns[c].translated(0, rowAt(row + 1)), cells.value(static_cast<qsizetype>(c)),
                     numeric(c) ? Qt::AlignRight : Qt::AlignLeft, rowFont, Text);
        }
        if (bids.empty())
            text(QRect(area.left(), rowAt(1), area.width(), static_cast<int>(l.rowHeight * 2)),
                 QStringLiteral("заявок нет"), Qt::AlignHCenter, rowFont, Lines.lighter(180));
    }

    // The world prices: each resource on two lines, its name above its figures.
    if (event->rect().intersects(l.prices)) {
        const QRect area = l.prices;
        p.setPen(Lines);
        p.drawLine(area.left() - static_cast<int>(8 * s), area.top(), area.left() - static_cast<int>(8 * s),
                   area.bottom());
        QRect title(area.left(), area.top(), area.width(), static_cast<int>(l.titleHeight));
        text(title, QStringLiteral("МИРОВЫЕ ЦЕНЫ"), Qt::AlignLeft, boardFont(34 * s, true), Title);
        // The height under the title is shared equally among the resources. The fonts below are
        // also limited by this slot, so that a name and its figures each fit in their half of it.
        const double slot = (area.height() - l.titleHeight) / ResourceCount;
        const QFont nameFont = boardFont(std::min(22 * s, slot * 0.36), true);
        const QFont figureFont = boardFont(std::min(24 * s, slot * 0.38));
        // The second bound covers a snapshot with fewer resources, and guarantees that
        // resourceCells() returns the four cells indexed below.
        for (int r = 1; r <= ResourceCount && r <= static_cast<int>(m_shown.resources.size()); ++r) {
            const QStringList cells = resourceCells(r);
            const PublicResource& resource = m_shown.resources[static_cast<std::size_t>(r - 1)];
            const int y = area.top() + static_cast<int>(l.titleHeight + (r - 1) * slot);
            const int half = static_cast<int>(slot / 2);
            text(QRect(area.left(), y, area.width(), half), cells[0], Qt::AlignLeft, nameFont, Text);
            const int third = area.width() / 3;
            text(QRect(area.left(), y + half, third - 8, half), cells[1], Qt::AlignRight, figureFont, Text);
            // The same difference as in moveText(), so the colour agrees with the arrow; an
            // unknown or unchanged price stays white.
            const double move = resource.price - resource.startPrice;
            const QColor moveColour = !resource.known || move == 0 ? Text : move > 0 ? Up : Down;
            text(QRect(area.left() + third, y + half, third - 8, half), cells[2], Qt::AlignRight, figureFont,
                 moveColour);
            text(QRect(area.left() + 2 * third, y + half, third - 8, half), QStringLiteral("квота ") + cells[3],
                 Qt::AlignRight, figureFont, Lines.lighter(220));
        }
    }

    // The ticker of the latest deals, moving right to left, newest first.
    if (event->rect().intersects(l.ticker)) {
        p.fillRect(l.ticker, QColor(25, 25, 25));
        const QFont labelFont = boardFont(26 * s, true);
        const QFont tickerFont = boardFont(30 * s);
        const QString label = QStringLiteral("СДЕЛКИ");
        const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(label) + static_cast<int>(40 * s);
        QRect strip = l.ticker.adjusted(labelWidth, 0, 0, 0);
        if (m_ticker.isEmpty()) {
            text(strip, QStringLiteral("сделок пока нет"), Qt::AlignLeft, tickerFont, Lines.lighter(180));
        } else {
            p.save();
            // Text that has run past the strip's left edge must not show under the label;
            // restore() lifts the clip before the label is drawn.
            p.setClipRect(strip);
            p.setFont(tickerFont);
            p.setPen(Text);
            const int run = QFontMetrics(tickerFont).horizontalAdvance(m_ticker) + static_cast<int>(200 * s);
            // Copies of the text, one run apart, cover the strip without a break. With a run of
            // 1000 and an offset of 2300, the remainder is 300, and copies start at −300, 700 and
            // 1700 from the strip's left edge until its right edge is passed.
            const int offset = m_tickerOffset % std::max(1, run);
            for (int x = strip.left() - offset; x < strip.right(); x += run)
                p.drawText(QRect(x, strip.top(), run, strip.height()), Qt::AlignLeft | Qt::AlignVCenter, m_ticker);
            p.restore();
        }
        p.fillRect(QRect(l.ticker.left(), l.ticker.top(), labelWidth, l.ticker.height()), QColor(25, 25, 25));
        text(QRect(static_cast<int>(16 * s), l.ticker.top(), labelWidth, l.ticker.height()), label, Qt::AlignLeft,
             labelFont, Title);
    }
}

} // namespace birzha
