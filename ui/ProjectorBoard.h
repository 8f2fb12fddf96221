#pragma once

#include "core/JournalFollower.h"
#include "core/PublicBoard.h"
#include "ui/Forms.h"

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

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
    // boards), its page and the number of its pages.
    QStringList pageRows(Board board) const;
    int page(Board board) const { return m_page[static_cast<std::size_t>(board)]; }
    int pageCount(Board board) const;
    int rowsPerPage() const { return m_rowsPerPage; }
    // A resource's line: name, price, move since the start, quota.
    QStringList resourceCells(int index) const; // 1..11
    QString tickerText() const { return m_ticker; }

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

    PublicBoardTracker m_tracker;
    JournalPosition m_taken;           // the events of the console's journal taken so far
    std::unique_ptr<Exchange> m_files; // the prices and quotas as last read from their files
    PublicBoardSnapshot m_shown;
    QByteArray m_shownJson; // what is on show, to tell a change from a repeat
    QString m_ticker;
    std::array<int, 2> m_page{0, 0};
    int m_rowsPerPage = 1;
    int m_tickerOffset = 0;
    QTimer* m_followSoon;
    QTimer* m_clock;
    QTimer* m_pages;
    QTimer* m_tickerStep;
};

} // namespace birzha

using birzha::TProjectorBoard;

// The console's projector board, made at its first use.
extern birzha::LazyForm<TProjectorBoard> FormBoard;
