/*
 * Both functions share one settings key: saving a file stores its folder there, and the next
 * dialog starts from it.
 */
#include "ui/framework/SaveFolder.h"

#include "core/base/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace birzha {

QString saveDialogPath(const QString& key, const QString& fileName)
{
    QString folder = consoleSettings().value(key).trimmed();
    // A relative path would depend on the current folder, which start-up may change; a folder
    // deleted since fails isDir().
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
    }
    return QDir(folder).filePath(fileName);
}

void rememberSaveFolder(const QString& key, const QString& savedFile)
{
    SettingsFile& file = consoleSettings();
    // Drops the file name: "/home/u/a.csv" is kept as "/home/u".
    file.setValue(key, QFileInfo(savedFile).absolutePath());
    if (file.changed())
        file.save();
}

} // namespace birzha
