/*
 * Keeps key=value settings in a map in memory and moves them to and from one small UTF-8 file.
 * load() replaces the map with what the file holds, setValue() changes the map alone, and nothing
 * reaches the disk until save() writes the whole map to a temporary file and renames it over the
 * target. A failed read leaves a note, and while it stands save() returns that note instead of
 * writing.
 */
#include "core/base/SettingsFile.h"

#include "core/base/Error.h"
#include "core/files/FileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace birzha {

using namespace fileio;

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

void SettingsFile::load()
{
    m_values.clear();
    m_note.clear();
    m_changed = false;
    // exists() follows links and is false for a dangling one; the second test sends such a link on
    // to the read instead of passing it off as a missing file.
    if (!QFileInfo::exists(m_path) && !QFileInfo(m_path).isSymLink())
        return;
    QByteArray bytes;
    try {
        bytes = readRegular(m_path, MaxSettingsBytes);
    } catch (const Error& e) {
        m_note = QStringLiteral("Файл настроек «%1» не прочитан и не используется: %2").arg(m_path, e.message());
        return;
    }
    const QString text = QString::fromUtf8(bytes);
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype equals = line.indexOf(u'=');
        if (line.startsWith(u'#') || equals <= 0)
            continue;
        // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c"; a repeated key
        // keeps its last value.
        m_values.insert(line.left(equals), line.mid(equals + 1));
    }
}

void SettingsFile::setValue(const QString& key, const QString& value)
{
    auto breaksLine = [](const QString& text) { return text.contains(u'\n') || text.contains(u'\r'); };
    // load() skips an empty key or one starting with "#", so neither would survive a save and
    // reload. The refusal is silent.
    if (key.isEmpty() || key.contains(u'=') || key.startsWith(u'#') || breaksLine(key) || breaksLine(value))
        return;
    const auto found = m_values.constFind(key);
    if (found != m_values.cend() && *found == value)
        return;
    m_values.insert(key, value);
    m_changed = true;
}

QString SettingsFile::save()
{
    // A file that could not be read is not the console's to replace.
    if (!m_note.isEmpty())
        return m_note;
    QByteArray bytes;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        bytes += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
    const QFileInfo target(m_path);
    if (!QDir().mkpath(target.absolutePath()))
        return QStringLiteral("Папку «%1» нельзя создать").arg(target.absolutePath());
    // Same folder as the target, because a rename cannot cross file systems; process number and
    // random part keep two consoles from sharing a name.
    const QString temporary = QStringLiteral("%1/.%2.%3-%4.tmp")
                                  .arg(target.absolutePath(), target.fileName())
                                  .arg(::getpid())
                                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray native = nativePath(temporary);
    Descriptor file(openRetrying(native, O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (file.get() < 0)
        return ioMessage(errno);
    // No flush: a setting lost to a power cut costs nothing, and the rename keeps the file whole.
    int error = writeAll(file.get(), bytes) ? 0 : errno;
    // Closing can report a write failure too. The first error is the one kept.
    if (file.close() != 0 && !error)
        error = errno;
    // Reached with the text fully written and closed, so a failure before this leaves the old file
    // as it was.
    if (!error && ::rename(native.constData(), nativePath(m_path).constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(native.constData());
        return ioMessage(error);
    }
    m_changed = false;
    return {};
}

namespace {

QString xdgHome(const char* variable, const QString& underHome)
{
    const QString set = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(set))
        return QDir::cleanPath(set);
    return QDir::homePath() + u'/' + underHome;
}

} // namespace

SettingsFile& consoleSettings()
{
    // Built once, on the first call; later calls return the same object without reading the file
    // again.
    static SettingsFile settings = [] {
        SettingsFile file(userConfigHome() + QStringLiteral("/birzha/windows.conf"));
        file.load();
        return file;
    }();
    return settings;
}

QString userConfigHome()
{
    return xdgHome("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString userDataHome()
{
    return xdgHome("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

} // namespace birzha
