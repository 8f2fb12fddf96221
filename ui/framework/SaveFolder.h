#pragma once

#include <QString>

namespace birzha {

// The remembered folders: the journal's export and the game's report.
inline const QString ExportFolderKey = QStringLiteral("export.folder");
inline const QString ReportFolderKey = QStringLiteral("report.folder");

// Where a save dialog of the console opens. Files the operator saves (the journal's export, the game's
// report) belong with the operator's own documents, never in the hidden data folder the console works
// in: the first dialog opens in the user's documents folder (the home folder when there is none), a
// later one in the folder where the operator last saved such a file, remembered from run to run in the
// console's settings file (consoleSettings()) under a key of its own ("export.folder").
QString saveDialogPath(const QString& key, const QString& fileName);
// Remembers the folder of a file just saved under the key and writes the settings file. A folder that
// cannot be remembered costs only the default next time, so a failure is not reported.
void rememberSaveFolder(const QString& key, const QString& savedFile);

} // namespace birzha
