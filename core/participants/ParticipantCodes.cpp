/*
 * Makes, checks, stores and looks up the codes that stand for states. load() fills the map from
 * the file or marks the file refused; dropAbsent(), follow() and renew() then change the map in
 * memory and set m_changed, and the codes reach the disk only when save() writes the whole map. A
 * refusal lasts until the next load() and makes save() throw, so load() has to come before the
 * rest. A code keeps to one state: load() skips a repeated code and renew() draws again.
 */
#include "core/participants/ParticipantCodes.h"

#include "core/base/Error.h"
#include "core/base/SettingsFile.h"
#include "core/files/FileAccess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <array>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace birzha {

using namespace fileio;

namespace {

constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
// 16 bytes are 128 bits: 25 letters of 5 bits carry 125 of them and a 26th carries the last 3,
// which gives CodeLength.
constexpr int CodeBytes = 16;

int letterValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z')
        return u - u'a';
    if (u >= u'2' && u <= u'7')
        return 26 + (u - u'2');
    // Capital letters end here too: a code is not folded to lower case.
    return -1;
}

QString refusal(const QString& path, const QString& why)
{
    return QStringLiteral("Файл кодов участников «%1» не прочитан и не заменяется: %2. Удалите его, и коды будут "
                          "выданы заново")
        .arg(path, why);
}

// The temporary files a write left behind when the console died before its rename: one console works
// on a data folder at a time, so any but this process's own is left over.
void removeLeftovers(const QString& path)
{
    const QFileInfo target(path);
    const QString prefix = u'.' + target.fileName() + u'.';
    const QDir folder(target.absolutePath());
    // The leading dot makes these names hidden on Unix, so the listing needs QDir::Hidden to see
    // them.
    const QStringList names =
        folder.entryList({prefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
    // The dash closes the number: without it process 12 would also take the files of process 123
    // for its own.
    const QString own = prefix + QString::number(::getpid()) + u'-';
    for (const QString& name : names)
        if (!name.startsWith(own))
            ::unlink(nativePath(folder.filePath(name)).constData());
}

} // namespace

QString newParticipantCode()
{
    std::array<quint32, CodeBytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<quint8, CodeBytes> bytes{};
    // Each word gives its lowest byte first: byte 5 is bits 8 to 15 of word 1.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<quint8>(words[i / 4] >> (8 * (i % 4)));
    QString code;
    code.reserve(CodeLength);
    quint32 buffer = 0;
    int bits = 0;
    for (const quint8 byte : bytes) {
        // Only the lowest `bits` bits are still to be written. Those already written move up and
        // fall off the unsigned buffer, and the mask 31 keeps them out of a letter. The first byte
        // gives one letter and leaves 3 bits; the second makes 11, which give two letters and
        // leave 1.
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            code += QLatin1Char(Alphabet[(buffer >> bits) & 31]);
        }
    }
    // Last bits 101 become 10100, which is 20, the letter u.
    if (bits > 0) // the last 3 bits, followed by two zeros
        code += QLatin1Char(Alphabet[(buffer << (5 - bits)) & 31]);
    return code;
}

bool isParticipantCode(QStringView text)
{
    if (text.size() != CodeLength)
        return false;
    for (const QChar c : text)
        if (letterValue(c) < 0)
            return false;
    // The two low bits of the last letter are the added zeros, so a code can end only in a, e, i,
    // m, q, u, y or 4, and each 128-bit value has one spelling.
    return (letterValue(text.back()) & 3) == 0;
}

bool sameCode(QStringView given, QStringView expected)
{
    // Every character of the expected code is looked at, whatever differs first.
    unsigned difference = given.size() == expected.size() ? 0U : 1U;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // A zero stands in past the end of a short text, so the loop still runs the whole length;
        // the unequal sizes were counted above.
        const char16_t g = i < given.size() ? given[i].unicode() : char16_t(0);
        difference |= static_cast<unsigned>(g ^ expected[i].unicode());
    }
    return difference == 0;
}

QString participantCodesPath(const QString& configFolder, const QString& dataFolder)
{
    const QFileInfo folder(dataFolder);
    // The canonical path resolves links, so a folder reached through a link and directly gets the
    // same file. It is empty for a folder that does not exist.
    QString canonical = folder.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(folder.absoluteFilePath());
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(configFolder).filePath(QStringLiteral("participants-%1.codes").arg(QString::fromLatin1(digest)));
}

QString consoleParticipantCodesPath()
{
    return participantCodesPath(userConfigHome() + QStringLiteral("/birzha"), QDir::currentPath());
}

ParticipantCodes::ParticipantCodes(QString path) : m_path(std::move(path)) {}

void ParticipantCodes::load()
{
    m_codes.clear();
    m_note.clear();
    m_refused = false;
    m_changed = false;
    const QByteArray native = nativePath(m_path);
    struct stat info = {};
    // lstat() looks at a link itself, so a link to nothing is not taken for a missing file.
    if (::lstat(native.constData(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT) {
            m_refused = true;
            m_note = refusal(m_path, ioMessage(error));
        }
        return;
    }
    QByteArray bytes;
    try {
        bytes = readPrivate(m_path, MaxCodesBytes);
    } catch (const Error& e) {
        m_refused = true;
        m_note = refusal(m_path, e.message());
        return;
    }
    // Reached only once the file was read: a missing or refused file leaves the folder untouched.
    removeLeftovers(m_path);

    QSet<QString> seenCodes;
    int skipped = 0;
    const QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QString text = QString::fromUtf8(line);
        const QString code = text.left(CodeLength);
        const QString name = text.mid(CodeLength + 1);
        // The size test stands first because at() needs an index within the text: 26 letters, a
        // space and a name make at least 28 characters. Of two lines with one name or one code the
        // first is kept.
        if (text.size() <= CodeLength + 1 || text.at(CodeLength) != u' ' || !isParticipantCode(code) ||
            name.trimmed().isEmpty() || m_codes.contains(name) || seenCodes.contains(code)) {
            ++skipped;
            continue;
        }
        m_codes.insert(name, code);
        seenCodes.insert(code);
    }
    if (skipped > 0)
        m_note = QStringLiteral("В файле кодов участников «%1» пропущено строк, которые не читаются как код и "
                                "государство: %2")
                     .arg(m_path)
                     .arg(skipped);
}

QString ParticipantCodes::stateOfCode(QStringView given) const
{
    QString found;
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it)
        if (sameCode(given, it.value()))
            found = it.key();
    return found;
}

bool ParticipantCodes::dropAbsent(const QStringList& states)
{
    const QSet<QString> listed(states.cbegin(), states.cend());
    bool dropped = false;
    for (auto it = m_codes.begin(); it != m_codes.end();) {
        if (listed.contains(it.key())) {
            ++it;
        } else {
            it = m_codes.erase(it);
            dropped = true;
        }
    }
    // A change made earlier and not yet saved stays marked when nothing is dropped now.
    m_changed = m_changed || dropped;
    return dropped;
}

bool ParticipantCodes::follow(const QStringList& states)
{
    bool changed = dropAbsent(states);
    for (const QString& state : states) {
        if (state.trimmed().isEmpty() || m_codes.contains(state))
            continue;
        renew(state);
        changed = true;
    }
    return changed;
}

void ParticipantCodes::renew(const QString& state)
{
    // The old code is still in the map while a new one is drawn, so the new one differs from it
    // too.
    QString code;
    // 128 random bits never repeat in practice; a repeat would give one code two states.
    do
        code = newParticipantCode();
    while (!stateOfCode(code).isEmpty());
    m_codes.insert(state, code);
    m_changed = true;
}

void ParticipantCodes::save()
{
    if (m_refused)
        throw Error(m_note);
    QByteArray bytes = "# Коды участников: код, пробел, государство. Храните в тайне.\n";
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it)
        bytes += it.value().toLatin1() + ' ' + it.key().toUtf8() + '\n';
    // load() reads with the same limit, so a larger file could not be read back.
    if (bytes.size() > MaxCodesBytes)
        throw Error(
            QStringLiteral("Коды участников не записаны: имена государств занимают больше %1 байт").arg(MaxCodesBytes));
    const QFileInfo target(m_path);
    const QString folder = target.absolutePath();
    // The settings folder of a first start is made for the operator alone.
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        if (::mkdir(nativePath(folder).constData(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            throw Error(QStringLiteral("Папку «%1» нельзя создать: %2").arg(folder, ioMessage(error)));
        }
    }
    replacePrivateFile(m_path, bytes);
    // Not reached when the write throws: the changes then still count as unsaved.
    m_changed = false;
}

QString dropCodesOfRemovedStates(const QString& path, const QStringList& states)
{
    ParticipantCodes codes(path);
    codes.load();
    if (codes.refused())
        return codes.note();
    // A missing file loads as an empty map, so nothing is dropped and no file is made.
    if (!codes.dropAbsent(states))
        return {};
    try {
        codes.save();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

} // namespace birzha
