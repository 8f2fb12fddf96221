#include "ui/board/ProjectorBoard.h"

#include "core/base/NumberText.h"
#include "core/files/DataFiles.h"
#include "core/files/ReadOnlyData.h"
#include "core/journal/JournalFollower.h"
#include "ui/framework/TextWrap.h"
#include "ui/windows/RecordRows.h"
#include "ui/windows/Unit1.h"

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
#include <algorithm>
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
const QColor TickerBackground{25, 25, 25};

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

// A name wraps over at most this many lines of its board; only a longer one is cut, on its last line.
constexpr int MaxNameLines = 3;

QString dealText(const Deal& d)
{
    return QStringLiteral("%1  %2 → %3: %4, %5 за %6")
        .arg(d.time.toString(QStringLiteral("HH:mm")), d.seller, d.buyer, d.resource, intToText(d.quantity),
             floatToText(d.price));
}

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
    const int padding = cellMetrics.averageCharWidth();
    std::array<int, 6> widths{};
    int sized = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        if (!SizedByText[c])
            continue;
        int widest = titleMetrics.horizontalAdvance(titles.value(static_cast<qsizetype>(c)));
        for (const QStringList& row : rows)
            widest = std::max(widest, cellMetrics.horizontalAdvance(row.value(static_cast<qsizetype>(c))));
        widths[c] = widest + padding;
        sized += widths[c];
    }
    const int left = width - sized;
    if (left < width / 3) {
        // Too narrow for every text: each column keeps its share of what it would want.
        const double shrink = static_cast<double>(width) * 2 / 3 / std::max(sized, 1);
        sized = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            widths[c] = static_cast<int>(widths[c] * shrink);
            sized += widths[c];
        }
    }
    const int names = width - sized;
    widths[2] = static_cast<int>(names * StateShare);
    widths[3] = names - widths[2];
    return widths;
}

// Where each part goes at the window's size.
struct TProjectorBoard::Layout
{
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
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(1280, 720);

    CloseButton = new QPushButton(QStringLiteral("Закрыть табло"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFocusPolicy(Qt::NoFocus);
    CloseButton->setStyleSheet(QStringLiteral("QPushButton { background: #202020; color: #c0c0c0; border: 1px solid "
                                              "#505050; padding: 4px 10px; }"));
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::hide);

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
        if (isVisible())
            m_followSoon->start();
    });
    // The board ends with the console.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QWidget::hide);
}

TProjectorBoard::~TProjectorBoard()
{
    setJournalAppendHook({});
}

void TProjectorBoard::showOn(QScreen* screen)
{
    const bool alone = QGuiApplication::screens().size() < 2;
    if (!screen || alone) {
        // One screen is the operator's: the board is an ordinary window they place beside the others.
        if (isFullScreen())
            showNormal();
        else
            show();
        return;
    }
    winId();
    // A window manager keeps a full-screen window on its monitor whatever geometry is asked: the board
    // leaves full screen, moves, and fills the other screen. It stays mapped: a window taken down and
    // shown again at once could lose the full-screen state it asks for to the manager's late clean-up.
    if (isVisible() && isFullScreen() && windowHandle()->screen() != screen)
        showNormal();
    windowHandle()->setScreen(screen);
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
    return QWidget::event(event);
}

void TProjectorBoard::follow()
{
    // The console's one store of events is shared: the board keeps how far it has taken from it.
    // While the history is still read on its thread, the board waits for it rather than show a ticker of the
    // game's first deals as its latest.
    JournalFollower& journal = consoleJournal();
    bool newEvents = false;
    if (!journal.refresh(JournalFollower::Ahead::SoFar).reading) {
        if (m_taken.rebuilt(journal))
            m_tracker.reset();
        newEvents = m_taken.next(journal) < journal.events().size();
        m_tracker.take(journal.events(), m_taken.next(journal));
        m_taken.takeAll(journal);
    }

    // "cena" and "kvota" are read again only when a stat says they changed (the console replaces them
    // whole), or when the last reading failed.
    bool reread = false;
    const auto readAgain = [this, &reread](const QString& name, FileStamp& stamp, bool& known,
                                           void (*load)(Exchange&)) {
        const FileStamp now = dataFileStamp(name);
        if (known && now == stamp)
            return;
        reread = true;
        stamp = now;
        try {
            load(*m_files);
            known = true;
        } catch (const Error&) {
            known = false;
        }
    };
    readAgain(CenaFile, m_pricesStamp, m_pricesKnown, &loadWorldPrices);
    readAgain(KvotaFile, m_quotasStamp, m_quotasKnown, &loadQuotas);

    // A second later with nothing new (no event, no file read again, the console's boards as shown),
    // only the clock moves: nothing is gathered or compared.
    const int shownSecond = m_shown.now.time().msecsSinceStartOfDay() / 1000;
    if (!newEvents && !reread && m_shown.now.isValid() && boardsAsShown()) {
        m_shown.now = QDateTime::currentDateTime();
        if (m_shown.now.time().msecsSinceStartOfDay() / 1000 != shownSecond)
            update(m_clockRect);
        return;
    }
    const bool pricesKnown = m_pricesKnown;
    const bool quotasKnown = m_quotasKnown;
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

    // Nothing new on show after all: only the clock moved.
    const bool same = snapshot.sameBoard(m_shown);
    m_shown = std::move(snapshot);
    if (same) {
        if (m_shown.now.time().msecsSinceStartOfDay() / 1000 != shownSecond)
            update(m_clockRect);
        return;
    }
    QStringList deals;
    for (const Deal& d : m_shown.latestDeals)
        deals << dealText(d);
    const QString ticker = deals.join(QStringLiteral("     •     "));
    if (ticker != m_ticker) {
        m_ticker = ticker;
        m_tickerOffset = 0;
        m_tickerRun = QPixmap();
    }
    arrangeBoards();
    update();
}

void TProjectorBoard::arrangeBoards()
{
    const Layout l = layout();
    const QFont rowFont = boardFont(24 * l.scale);
    const QFont headFont = boardFont(20 * l.scale, true);
    const QFontMetrics metrics(rowFont);
    const int gap = metrics.averageCharWidth() / 2;
    const int maxLines = std::clamp(m_rowsPerPage, 1, MaxNameLines);
    for (Board board : {Board::Sell, Board::Buy}) {
        const auto b = static_cast<std::size_t>(board);
        BoardView& view = m_views[b];
        const auto& bids = m_shown.boards.bids[b];
        view.rows.clear();
        view.rows.reserve(bids.size());
        for (const zayavka& bid : bids)
            view.rows.push_back(bidRow(bid));
        // The columns fit every bid of the board, not only the page's, so that turning a page never moves them.
        view.widths = bidColumnWidths(l.boards[b].width(), headFont, rowFont, bidTitles(), view.rows);
        view.names.clear();
        view.names.reserve(bids.size());
        view.pageStarts.assign(1, 0);
        int used = 0;
        for (std::size_t i = 0; i < view.rows.size(); ++i) {
            std::array<QStringList, 2> names;
            int lines = 1;
            for (std::size_t k = 0; k < names.size(); ++k) {
                const auto column = static_cast<std::size_t>(BidState) + k;
                const int width = view.widths[column] - 2 * gap;
                names[k] = wrappedLines(view.rows[i].value(static_cast<qsizetype>(column)), rowFont, width);
                if (names[k].size() > maxLines) {
                    const QString rest = names[k].mid(maxLines - 1).join(QString());
                    names[k] = names[k].mid(0, maxLines - 1);
                    names[k] << metrics.elidedText(rest, Qt::ElideRight, width);
                }
                lines = std::max(lines, static_cast<int>(names[k].size()));
            }
            if (used > 0 && used + lines > m_rowsPerPage) {
                view.pageStarts.push_back(i);
                used = 0;
            }
            used += lines;
            view.names.push_back(std::move(names));
        }
        int& page = m_page[b];
        page = std::min(page, pageCount(board) - 1);
    }
}

int TProjectorBoard::pageCount(Board board) const
{
    return std::max(1, static_cast<int>(m_views[static_cast<std::size_t>(board)].pageStarts.size()));
}

QStringList TProjectorBoard::pageRows(Board board) const
{
    const BoardView& view = m_views[static_cast<std::size_t>(board)];
    const auto p = static_cast<std::size_t>(page(board));
    QStringList rows;
    if (p >= view.pageStarts.size())
        return rows;
    const std::size_t end = p + 1 < view.pageStarts.size() ? view.pageStarts[p + 1] : view.rows.size();
    for (std::size_t i = view.pageStarts[p]; i < end; ++i)
        rows << view.rows[i].join(QStringLiteral(" | "));
    return rows;
}

QStringList TProjectorBoard::resourceCells(int index) const
{
    if (index < 1 || index > static_cast<int>(m_shown.resources.size()))
        return {};
    const PublicResource& r = m_shown.resources[static_cast<std::size_t>(index - 1)];
    if (!r.known)
        return {r.name, QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("—")};
    return {r.name, floatToText(r.price), priceMoveText(r), floatToText(r.quota)};
}

void TProjectorBoard::turnPages()
{
    bool turned = false;
    for (Board board : {Board::Sell, Board::Buy}) {
        int& page = m_page[static_cast<std::size_t>(board)];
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
    // Only the moving text is drawn again, from its picture. (Scrolling the line in the backing store
    // instead, QWidget::scroll, costs more: Qt 6.4 moves the pixels slower than it draws the picture.)
    m_tickerOffset += m_tickerStepPixels;
    if (!m_tickerRun.isNull())
        m_tickerOffset %= std::max(1, static_cast<int>(m_tickerRun.deviceIndependentSize().width()));
    update(m_tickerBand);
}

TProjectorBoard::Layout TProjectorBoard::layout() const
{
    Layout l;
    const double w = width();
    const double h = height();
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
    const int boardsWidth = width() - pricesWidth - 3 * margin;
    const int boardWidth = (boardsWidth - margin) / 2;
    l.boards[static_cast<std::size_t>(Board::Sell)] = QRect(margin, top, boardWidth, bottom - top);
    l.boards[static_cast<std::size_t>(Board::Buy)] = QRect(2 * margin + boardWidth, top, boardWidth, bottom - top);
    l.prices = QRect(width() - pricesWidth - margin, top, pricesWidth, bottom - top);
    l.rowHeight = std::max(12.0, 34 * s);
    l.titleHeight = std::max(20.0, 50 * s);
    // The title, the column titles, then the bids.
    l.rowsPerPage = std::max(1, static_cast<int>((bottom - top - l.titleHeight - l.rowHeight) / l.rowHeight));
    return l;
}

void TProjectorBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const Layout l = layout();
    m_rowsPerPage = l.rowsPerPage;
    const int labelWidth = QFontMetrics(boardFont(26 * l.scale, true)).horizontalAdvance(QStringLiteral("СДЕЛКИ")) +
                           static_cast<int>(40 * l.scale);
    m_tickerStrip = l.ticker.adjusted(labelWidth, 0, 0, 0);
    const int lineHeight = QFontMetrics(boardFont(30 * l.scale)).height();
    m_tickerBand =
        QRect(m_tickerStrip.left(), m_tickerStrip.center().y() - lineHeight / 2, m_tickerStrip.width(), lineHeight)
            .intersected(m_tickerStrip);
    const QFontMetrics clockMetrics(boardFont(44 * l.scale, true));
    const int clockWidth = clockMetrics.horizontalAdvance(QStringLiteral("00:00:00")) + clockMetrics.averageCharWidth();
    const int clockRight = l.header.right() - static_cast<int>(220 * l.scale);
    m_clockRect = QRect(clockRight - clockWidth, l.header.top(), clockWidth, l.header.height());
    m_tickerStepPixels = std::max(1, static_cast<int>(std::lround(3 * l.scale)));
    m_tickerRun = QPixmap();
    arrangeBoards();
    const QSize button = CloseButton->sizeHint();
    CloseButton->move(width() - button.width() - 4, 4);
}

void TProjectorBoard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    guarded([this] { follow(); });
    m_clock->start();
    m_pages->start();
    m_tickerStep->start();
}

void TProjectorBoard::hideEvent(QHideEvent* event)
{
    m_clock->stop();
    m_pages->stop();
    m_tickerStep->stop();
    QWidget::hideEvent(event);
}

void TProjectorBoard::drawTickerRun(const QRect& strip)
{
    // The text is laid out here once for each new text or size; each step of the ticker moves the picture.
    const QFont tickerFont = boardFont(30 * layout().scale);
    const int run = QFontMetrics(tickerFont).horizontalAdvance(m_ticker) + static_cast<int>(200 * layout().scale);
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(QSize(run, strip.height()) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(TickerBackground);
    QPainter p(&picture);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(tickerFont);
    p.setPen(Text);
    p.drawText(QRect(0, 0, run, strip.height()), Qt::AlignLeft | Qt::AlignVCenter, m_ticker);
    p.end();
    m_tickerRun = std::move(picture);
    ++m_tickerLayouts;
}

bool TProjectorBoard::boardsAsShown() const
{
    for (Board board : {Board::Sell, Board::Buy}) {
        const auto b = static_cast<std::size_t>(board);
        const std::vector<zayavka>& shown = m_shown.boards.bids[b];
        std::size_t i = 0;
        bool same = m_shown.boards.next[b] == exchange.nextBid(board);
        exchange.forEachBid(board, [&](const zayavka& bid) {
            same = same && i < shown.size() && sameBid(shown[i], bid);
            ++i;
        });
        if (!same || i != shown.size())
            return false;
    }
    return true;
}

void TProjectorBoard::paintTickerRun(QPainter& p, const QRect& dirty)
{
    if (m_tickerRun.isNull())
        drawTickerRun(m_tickerBand);
    const qreal ratio = m_tickerRun.devicePixelRatio();
    const int run = std::max(1, static_cast<int>(m_tickerRun.deviceIndependentSize().width()));
    const QRect band = m_tickerBand;
    const QRect target = band.intersected(dirty);
    for (int x = band.left() - m_tickerOffset % run; x <= target.right(); x += run) {
        const QRect piece = QRect(x, band.top(), run, band.height()).intersected(target);
        if (piece.isEmpty())
            continue;
        const QRectF source((piece.left() - x) * ratio, (piece.top() - band.top()) * ratio, piece.width() * ratio,
                            piece.height() * ratio);
        p.drawPixmap(QRectF(piece), m_tickerRun, source);
    }
}

void TProjectorBoard::paintEvent(QPaintEvent* event)
{
    const QRect dirty = event->rect();
    QPainter p(this);
    // A step of the ticker paints its picture over its whole line: nothing beneath needs clearing, and
    // nothing else needs drawing.
    if (!m_ticker.isEmpty() && m_tickerBand.contains(dirty)) {
        paintTickerRun(p, dirty);
        return;
    }
    const Layout l = layout();
    const double s = l.scale;
    p.fillRect(dirty, Background);
    p.setRenderHint(QPainter::TextAntialiasing);

    const auto text = [&p](const QRect& r, const QString& t, int flags, const QFont& font, const QColor& colour) {
        p.setFont(font);
        p.setPen(colour);
        const QFontMetrics metrics(font);
        p.drawText(r, flags | Qt::AlignVCenter, metrics.elidedText(t, Qt::ElideRight, r.width()));
    };

    if (dirty.intersects(l.header)) {
        QRect title = l.header;
        title.setRight(m_clockRect.left() - 1);
        if (dirty.intersects(title))
            text(title, QStringLiteral("БИРЖА"), Qt::AlignLeft, boardFont(44 * s, true), Title);
        if (dirty.intersects(m_clockRect))
            text(m_clockRect, m_shown.now.time().toString(QStringLiteral("HH:mm:ss")), Qt::AlignRight,
                 boardFont(44 * s, true), Text);
    }

    // The boards.
    const QFont rowFont = boardFont(24 * s);
    const QFont headFont = boardFont(20 * s, true);
    for (Board board : {Board::Sell, Board::Buy}) {
        const auto b = static_cast<std::size_t>(board);
        const QRect area = l.boards[b];
        if (!dirty.intersects(area))
            continue;
        const BoardView& view = m_views[b];
        const QColor colour = board == Board::Sell ? SaleColour : PurchaseColour;
        const std::size_t bids = view.rows.size();
        QRect title(area.left(), area.top(), area.width(), static_cast<int>(l.titleHeight));
        text(title, board == Board::Sell ? QStringLiteral("ПРОДАЖА") : QStringLiteral("ПОКУПКА"), Qt::AlignLeft,
             boardFont(34 * s, true), colour);
        const QString count =
            pageCount(board) > 1
                ? QStringLiteral("заявок: %1   стр. %2/%3").arg(bids).arg(page(board) + 1).arg(pageCount(board))
                : QStringLiteral("заявок: %1").arg(bids);
        text(title, count, Qt::AlignRight, boardFont(22 * s), Text);

        const int gap = QFontMetrics(rowFont).averageCharWidth() / 2;
        std::array<QRect, 6> columns;
        int x = area.left();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            columns[c] = QRect(x + gap, 0, view.widths[c] - 2 * gap, static_cast<int>(l.rowHeight));
            x += view.widths[c];
        }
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
        const auto pageIndex = static_cast<std::size_t>(page(board));
        const std::size_t first = pageIndex < view.pageStarts.size() ? view.pageStarts[pageIndex] : bids;
        const std::size_t end = pageIndex + 1 < view.pageStarts.size() ? view.pageStarts[pageIndex + 1] : bids;
        int line = 1;
        for (std::size_t i = first; i < end; ++i) {
            const QStringList& cells = view.rows[i];
            int lines = 1;
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (c == static_cast<std::size_t>(BidState) || c == static_cast<std::size_t>(BidResource)) {
                    // A name too long for its column goes on over the lines beneath.
                    const QStringList& nameLines = view.names[i][c - static_cast<std::size_t>(BidState)];
                    for (qsizetype k = 0; k < nameLines.size(); ++k)
                        text(columns[c].translated(0, rowAt(line + static_cast<int>(k))), nameLines[k], Qt::AlignLeft,
                             rowFont, Text);
                    lines = std::max(lines, static_cast<int>(nameLines.size()));
                    continue;
                }
                text(columns[c].translated(0, rowAt(line)), cells.value(static_cast<qsizetype>(c)),
                     numeric(c) ? Qt::AlignRight : Qt::AlignLeft, rowFont, Text);
            }
            line += lines;
        }
        if (bids == 0)
            text(QRect(area.left(), rowAt(1), area.width(), static_cast<int>(l.rowHeight * 2)),
                 QStringLiteral("заявок нет"), Qt::AlignHCenter, rowFont, Lines.lighter(180));
    }

    // The world prices: each resource on two lines, its name above its figures.
    if (dirty.intersects(l.prices)) {
        const QRect area = l.prices;
        p.setPen(Lines);
        p.drawLine(area.left() - static_cast<int>(8 * s), area.top(), area.left() - static_cast<int>(8 * s),
                   area.bottom());
        QRect title(area.left(), area.top(), area.width(), static_cast<int>(l.titleHeight));
        text(title, QStringLiteral("МИРОВЫЕ ЦЕНЫ"), Qt::AlignLeft, boardFont(34 * s, true), Title);
        const double slot = (area.height() - l.titleHeight) / ResourceCount;
        const QFont nameFont = boardFont(std::min(22 * s, slot * 0.36), true);
        const QFont figureFont = boardFont(std::min(24 * s, slot * 0.38));
        for (int r = 1; r <= ResourceCount && r <= static_cast<int>(m_shown.resources.size()); ++r) {
            const QStringList cells = resourceCells(r);
            const PublicResource& resource = m_shown.resources[static_cast<std::size_t>(r - 1)];
            const int y = area.top() + static_cast<int>(l.titleHeight + (r - 1) * slot);
            const int half = static_cast<int>(slot / 2);
            text(QRect(area.left(), y, area.width(), half), cells[0], Qt::AlignLeft, nameFont, Text);
            const int third = area.width() / 3;
            text(QRect(area.left(), y + half, third - 8, half), cells[1], Qt::AlignRight, figureFont, Text);
            const double move = priceMove(resource);
            const QColor moveColour = move > 0 ? Up : move < 0 ? Down : Text;
            text(QRect(area.left() + third, y + half, third - 8, half), cells[2], Qt::AlignRight, figureFont,
                 moveColour);
            text(QRect(area.left() + 2 * third, y + half, third - 8, half), QStringLiteral("квота ") + cells[3],
                 Qt::AlignRight, figureFont, Lines.lighter(220));
        }
    }

    // The ticker of the latest deals, moving right to left, newest first.
    if (dirty.intersects(l.ticker)) {
        const QRect strip = m_tickerStrip;
        if (m_ticker.isEmpty()) {
            p.fillRect(strip, TickerBackground);
            text(strip, QStringLiteral("сделок пока нет"), Qt::AlignLeft, boardFont(30 * s), Lines.lighter(180));
        } else if (dirty.intersects(strip)) {
            p.fillRect(strip.intersected(dirty), TickerBackground);
            paintTickerRun(p, dirty);
        }
        const QRect label(l.ticker.left(), l.ticker.top(), strip.left() - l.ticker.left(), l.ticker.height());
        if (dirty.intersects(label)) {
            p.fillRect(label, TickerBackground);
            text(QRect(static_cast<int>(16 * s), l.ticker.top(), label.width(), l.ticker.height()),
                 QStringLiteral("СДЕЛКИ"), Qt::AlignLeft, boardFont(26 * s, true), Title);
        }
    }
}

} // namespace birzha
