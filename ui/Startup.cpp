#include "ui/Startup.h"

#include "core/DataFiles.h"
#include "core/DataFolder.h"
#include "core/NumberText.h"
#include "ui/FormRegistry.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <cstdio>

namespace birzha {

namespace {

DataFolderLock& folderLock()
{
    static DataFolderLock lock;
    return lock;
}

QStringList& startNotes()
{
    static QStringList notes;
    return notes;
}

// A platform that shows nothing (a headless run) would leave a message box waiting for ever.
bool screenShowsBoxes()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void toErrorOutput(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void refuseStart(const QString& reason)
{
    toErrorOutput(reason);
    if (screenShowsBoxes())
        QMessageBox::critical(nullptr, QStringLiteral("БИРЖА"), reason);
}

void note(const QString& text)
{
    toErrorOutput(text);
    startNotes() << text;
}

} // namespace

void prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("БИРЖА"));
    // Number text follows the system's decimal separator, read once here and never changed.
    setDecimalSeparator(QLocale::system().decimalPoint().at(0));
}

bool lockDataFolder()
{
    QString reason;
    switch (folderLock().take(&reason)) {
    case DataFolderLock::Result::Taken:
        return true;
    case DataFolderLock::Result::HeldByOther:
        refuseStart(reason);
        return false;
    case DataFolderLock::Result::NotPossible:
        // Nothing can be written in such a folder, so no second console can spoil it: this one
        // starts to show the data.
        note(reason);
        return true;
    }
    return true;
}

void finishInterruptedCompletion()
{
    if (!folderLock().held())
        return;
    const Recovery recovery = finishInterruptedReplacement();
    if (!recovery.found)
        return;
    if (recovery.problem.isEmpty())
        note(QStringLiteral("Изменение файлов, прерванное при прошлой работе программы, доведено до конца: %1")
                 .arg(recovery.files.join(QStringLiteral(", "))));
    else
        note(recovery.problem);
}

void removeLeftoverFiles()
{
    if (folderLock().held())
        removeLeftoverTemporaries();
}

void noteFileSpellings()
{
    for (const QString& text : spellingNotes())
        note(text);
}

void startConsole()
{
    createForms();
    Form1->makeVisible();
    if (startNotes().isEmpty() || !screenShowsBoxes())
        return;
    // Shown once the event loop runs, over the main window.
    QTimer::singleShot(0, [] {
        const QString text = startNotes().join(QStringLiteral("\n\n"));
        startNotes().clear();
        QMessageBox::information(Form1, QStringLiteral("БИРЖА"), text);
    });
}

void finishConsole()
{
    destroyForms();
    folderLock().release();
}

} // namespace birzha
