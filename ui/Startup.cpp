#include "ui/Startup.h"

#include "core/Journal.h"
#include "core/NumberText.h"
#include "ui/FormRegistry.h"
#include "ui/Forms.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QLocale>

namespace birzha {

void prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("БИРЖА"));
    // Number text follows the system's decimal separator, read once here and never changed.
    setDecimalSeparator(QLocale::system().decimalPoint().at(0));
}

void startConsole()
{
    createForms();
    Form1->makeVisible();
}

void offerBoardsBack()
{
    BoardsState restored;
    guarded([&] {
        const LastRun run = lastRun(readJournal().events);
        if (!run.endedNormally && !run.boards.empty() && askYesNo(QString::fromUtf16(RestoreBoardsQuestion)))
            restored = run.boards;
    });
    // The start is recorded only once the question is answered: a run killed while it waits still
    // leaves the crashed run last in the journal, to be offered again.
    std::vector<JournalEvent> events{consoleEvent(EventKind::Started)};
    if (!restored.empty()) {
        restoreBoards(exchange, restored);
        const std::vector<JournalEvent> restoration = restorationEvents(restored);
        events.insert(events.end(), restoration.begin(), restoration.end());
        Form1->redrawBoards();
    }
    journal(events);
}

void finishConsole()
{
    destroyForms();
}

} // namespace birzha
