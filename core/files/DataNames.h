#pragma once

// The five data files by name: the one list of their names, and which file in the current directory
// a name means.

#include <QString>
#include <QStringList>

namespace birzha {

// File names as the windows use them. Names are matched without regard to letter case in the
// current directory: an existing "Cena" serves "cena".
inline const QString SpisokFile = QStringLiteral("spisok");
inline const QString CenaFile = QStringLiteral("cena");
inline const QString KvotaFile = QStringLiteral("kvota");
inline const QString KoefFile = QStringLiteral("koef");
inline const QString ZakazFile = QStringLiteral("zakaz");

// The five data names: the one list that the start-up, its help text, the run script and the
// installation test take them from.
QStringList dataFileNames();

// Where a data name lives in the current directory. Every spelling of a name leads to the same one
// file: the all-lower-case name when it exists (one look-up, whatever the size of the folder), else
// the first existing spelling in name order (found by listing the folder), else the lower-case name.
struct DataFileLookup
{
    QString path; // the name to open, in the current directory
    bool exists = false;
    int listError = 0; // the folder had to be listed and could not be (errno), so another spelling may exist
};
DataFileLookup lookUpDataFile(const QString& name);
QString dataFilePath(const QString& name);
// True when the data file is there (under any spelling).
bool dataFileExists(const QString& name);

// For every data name written in more than one spelling: which file is used and which are not.
// Also says when the folder cannot be listed.
QStringList spellingNotes();

} // namespace birzha
