#pragma once

#include "core/files/ReadOnlyData.h"
#include "core/journal/JournalFollower.h"
#include "core/journal/PublicBoard.h"
#include "ui/framework/Forms.h"

#include <QPixmap>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QPainter;
class QPushButton;
class QScreen;
class QTimer;

namespace birzha {

// The widths of a board's six columns (№, time, state, resource, quantity, price) in `width` pixels: the
// number, time, quantity and price columns as wide as their widest text (a title in the titles' font, a
// cell in the cells'), the state and resource columns sharing what is left, the resource a little more.
// When those four leave the names less than a third of the width, every column shrinks in proportion.
std::array<int, 6> bidColumnWidths(int width, const QFont& titleFont, const QFont& cellFont, const QStringList& titles,
                                   const std::vector<QStringList>& rows);

// The public board on a projector or a second screen ("Табло"): both boards, the world prices with
// their move since the start of the game, the quotas, the time and a ticker of the latest deals, in
// large type on black. It is no operator window: it never takes the keyboard focus, never becomes the
// active window, and follows the console by itself after every action.
class TProjectorBoard : public QWidget
{
    Q_OBJECT
public:
    TProjectorBoard();
    ~TProjectorBoard() override;

    QPushButton* CloseButton; // "Закрыть табло"

    // Shows the board full-screen on the screen; when the console has a single screen, as an ordinary
    // window the operator can place. Never activates it.
    void showOn(QScreen* screen);

    // Takes the journal's new events and rereads the prices and quotas; repaints when what it shows
    // changed. Runs after every journal append, every second while shown, and when shown.
    void follow();

    // What the board shows now.
    const PublicBoardSnapshot& shown() const { return m_shown; }
    // The rows of a board's page on show ("№ | time | state | ...", the cells as on the console's
    // boards), its page and the number of its pages. A page holds rowsPerPage lines: a bid whose names
    // wrap takes a line for each line of its longer name.
    QStringList pageRows(Board board) const;
    int page(Board board) const { return m_page[static_cast<std::size_t>(board)]; }
    int pageCount(Board board) const;
    int rowsPerPage() const { return m_rowsPerPage; }
    // A resource's line: name, price, move since the start, quota.
    QStringList resourceCells(int index) const; // 1..11
    QString tickerText() const { return m_ticker; }
    // How many times the ticker's text has been laid out (once for each new text or size).
    int tickerLayouts() const { return m_tickerLayouts; }

    // Turns every board to its next page (the page timer's step).
    void turnPages();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Layout;
    Layout layout() const;
    void scrollTicker();
    // Sizes the columns, wraps the names and makes the pages of both boards for the window's size.
    void arrangeBoards();
    void drawTickerRun(const QRect& strip);
    // Paints the ticker's picture, at its offset, into the part of its line that needs it.
    void paintTickerRun(QPainter& painter, const QRect& dirty);
    // Whether the console's boards hold exactly the bids on show.
    bool boardsAsShown() const;

    // A board as it is drawn: its cells, the columns' widths, each name's lines, the first bid of each page.
    struct BoardView
    {
        std::vector<QStringList> rows;
        std::array<int, 6> widths{};
        std::vector<std::array<QStringList, 2>> names; // the state's and the resource's lines
        std::vector<std::size_t> pageStarts{0};
    };

    PublicBoardTracker m_tracker;
    JournalPosition m_taken;                // the events of the console's journal taken so far
    std::unique_ptr<Exchange> m_files;      // the prices and quotas as last read from their files
    FileStamp m_pricesStamp, m_quotasStamp; // the files as they were when last read
    bool m_pricesKnown = false, m_quotasKnown = false;
    PublicBoardSnapshot m_shown;
    std::array<BoardView, 2> m_views;
    QString m_ticker;
    QPixmap m_tickerRun;        // the ticker's text drawn once with the gap after it, scrolled as a picture
    int m_tickerStepPixels = 3; // how far a step moves it, for the window's size
    int m_tickerLayouts = 0;
    std::array<int, 2> m_page{0, 0};
    int m_rowsPerPage = 1;
    int m_tickerOffset = 0;
    QRect m_tickerStrip; // where the ticker's text moves, right of its label
    QRect m_tickerBand;  // the line of the strip the text takes: what a step paints
    QRect m_clockRect;   // the clock in the header: what a second paints
    QTimer* m_followSoon;
    QTimer* m_clock;
    QTimer* m_pages;
    QTimer* m_tickerStep;
};

} // namespace birzha

using birzha::TProjectorBoard;

// The console's projector board, made at its first use.
extern birzha::LazyForm<TProjectorBoard> FormBoard;
