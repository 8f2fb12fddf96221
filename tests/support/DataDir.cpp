/*
 * Gives a test its own current directory and the means to fill and inspect it. The constructor
 * moves the whole process there, so relative file names resolve inside the folder, and objects
 * whose lives overlap must end in reverse order. Lines of text pass through fileLines and cp1251
 * on their way to write, which stores bytes as given.
 */
#include "tests/support/DataDir.h"

#include "core/exchange/Exchange.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTest>

namespace testsupport {

QByteArray cp1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    // Encoding happens in this conversion to QByteArray, not in the call, so hasError has an
    // answer only after it.
    QByteArray bytes = encoder(text);
    if (encoder.hasError())
        qFatal("test text has a character outside Windows-1251");
    return bytes;
}

QByteArray fileLines(const QStringList& values)
{
    QByteArray bytes;
    for (const QString& value : values)
        bytes += cp1251(value) + "\r\n";
    return bytes;
}

DataDir::DataDir() : m_previous(QDir::currentPath())
{
    if (!m_dir.isValid() || !QDir::setCurrent(m_dir.path()))
        qFatal("cannot make a temporary current directory");
}

DataDir::~DataDir()
{
    // Leaves the folder before m_dir, destroyed after this body, deletes it.
    QDir::setCurrent(m_previous);
}

void DataDir::write(const QString& name, const QByteArray& bytes) const
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
}

QByteArray DataDir::read(const QString& name) const
{
    QFile file(m_dir.filePath(name));
    // A file that cannot be opened reads like an empty one; exists tells them apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool DataDir::exists(const QString& name) const
{
    return QFile::exists(m_dir.filePath(name));
}

void DataDir::remove(const QString& name) const
{
    QFile::remove(m_dir.filePath(name));
}

bool DataDir::putFolderInPlaceOf(const QString& name) const
{
    // mkdir fails while the name is taken, so the file goes first; if it could not be removed, the
    // result is false.
    remove(name);
    return QDir(m_dir.path()).mkdir(name);
}

QStringList resourceLines(int step)
{
    QStringList lines;
    for (int k = 1; k <= birzha::ResourceCount; ++k)
        lines << QString::number(step * k);
    return lines;
}

QStringList folderEntries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString describeBoards(const birzha::BoardsState& boards)
{
    QStringList parts;
    for (std::size_t b = 0; b < 2; ++b) {
        parts << QStringLiteral("next %1").arg(boards.next[b]);
        // Seventeen significant digits keep different doubles different in the text, where fewer
        // could hide a price changed in its last bit.
        for (const birzha::zayavka& z : boards.bids[b])
            parts << QStringList{QString::number(z.number),
                                 z.time,
                                 z.state,
                                 z.resource,
                                 QString::number(z.quantity),
                                 QString::number(z.price, 'g', 17)}
                         .join(u'|');
    }
    return parts.join(u'\n');
}

void DataDir::writeSampleFiles() const
{
    writeLines(QStringLiteral("spisok"),
               {QStringLiteral("Альбия"), QStringLiteral("Борея"), QStringLiteral("Вельтания")});
    writeLines(QStringLiteral("cena"), resourceLines(10));
    writeLines(QStringLiteral("kvota"), resourceLines(100));
    writeLines(QStringLiteral("koef"), {QStringLiteral("0")});
    write(QStringLiteral("zakaz"), {});
}

} // namespace testsupport
