#pragma once

// What the network board's suites and its benchmark do beside the board: append to the journal it
// follows, start the birzha-board program. Header-only: the benchmark links no test library.
#include "core/journal/Journal.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

namespace testsupport {

// Appends events to a journal as the console does, the header first when the journal is new.
inline void appendJournal(const QString& path, const std::vector<birzha::JournalEvent>& events)
{
    QFile file(path);
    if (!file.open(QIODevice::Append))
        qFatal("cannot append to %s", qPrintable(path));
    if (file.size() == 0)
        file.write(birzha::journalHeader());
    file.write(birzha::journalLines(events));
}

// The page's address a board started with --parent-pipe says on its standard error (its standard
// output is the channel's); an empty address when it says none within the time.
inline QUrl boardAddress(QProcess& process, int timeoutMs)
{
    process.setReadChannel(QProcess::StandardError);
    QUrl page;
    waitFor(
        [&] {
            while (page.isEmpty() && process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine().trimmed());
                if (line.startsWith(QStringLiteral("http://")))
                    page = QUrl(line);
            }
            return !page.isEmpty();
        },
        timeoutMs);
    process.setReadChannel(QProcess::StandardOutput);
    return page;
}

// Starts the program on the folder, listening on a free loopback port, and returns the page's address;
// an empty address when it did not start.
inline QUrl startBoard(QProcess& process, const QString& program, const QString& folder, const QStringList& more = {})
{
    process.start(program, QStringList{folder, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                       QStringLiteral("--parent-pipe")} +
                               more);
    if (!process.waitForStarted(5000))
        return {};
    return boardAddress(process, 5000);
}

// The live stream's address on the board's port.
inline QUrl liveAddress(int port)
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/live").arg(port));
}

} // namespace testsupport
