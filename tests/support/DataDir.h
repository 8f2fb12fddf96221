#pragma once

#include "core/base/Error.h"
#include "core/journal/Journal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// The message an action threw, or "" when it returned.
template <class F> QString messageOf(F&& action)
{
    try {
        action();
    } catch (const birzha::Error& e) {
        return e.message();
    }
    return {};
}

// The error an action threw, or an error with an empty message when it returned.
template <class F> birzha::Error errorOf(F&& action)
{
    try {
        action();
    } catch (const birzha::Error& e) {
        return e;
    }
    return birzha::Error(QString());
}

// Windows-1251 bytes of a text.
QByteArray cp1251(const QString& text);
// Values joined as a data file holds them: Windows-1251, CR LF after every value.
QByteArray fileLines(const QStringList& values);
// The eleven lines of a resource table holding step, 2·step, … 11·step (prices 10..110 for 10).
QStringList resourceLines(int step);
// Every entry of a folder, hidden ones included, sorted by name.
QStringList folderEntries(const QString& path);

// The boards a journal gives back, as one text for compact comparison: each board's next number, then
// its bids with every field (prices to the last digit).
QString describeBoards(const birzha::BoardsState& boards);

// A fresh temporary folder made the current directory for the life of the object; the previous
// current directory comes back when it ends.
class DataDir
{
public:
    DataDir();
    ~DataDir();
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    QString path() const { return m_dir.path(); }
    void write(const QString& name, const QByteArray& bytes) const;
    void writeLines(const QString& name, const QStringList& values) const { write(name, fileLines(values)); }
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;
    void remove(const QString& name) const;
    // Puts a folder in the place of the data file: it can still be looked for, but no one, root
    // included, can replace it by a file. False when the folder could not be made.
    bool putFolderInPlaceOf(const QString& name) const;
    // The five files of a small working exchange: three states, prices 10..110, quotas 100..1100,
    // koef 0 and an empty order file.
    void writeSampleFiles() const;

private:
    QString m_previous;
    QTemporaryDir m_dir;
};

} // namespace testsupport
