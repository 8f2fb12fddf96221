/*
 * Turns a list of file replacements into the bytes of an intent record and reads them back.
 * Writing yields version 2 alone, while parsing takes the version, and with it the layout of the
 * entry lines, from the first line. One malformed line or field rejects the whole record, so a
 * caller never gets a partial list.
 */
#include "core/files/IntentRecord.h"

#include <charconv>

namespace birzha {

namespace {

constexpr QByteArrayView Version1 = "birzha-intent 1";
constexpr QByteArrayView Version2 = "birzha-intent 2";
constexpr QByteArrayView End = "end";

std::optional<quint64> decimal(QByteArrayView text)
{
    // The largest quint64, 18446744073709551615, has twenty digits. A larger twenty-digit number
    // passes this check and is refused below, where from_chars reports it out of range.
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    quint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool isDigest(QByteArrayView text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::optional<QByteArray> path(QByteArrayView encoded)
{
    if (encoded.isEmpty())
        return std::nullopt;
    QByteArray decoded = QByteArray::fromPercentEncoding(encoded.toByteArray());
    // Checked after decoding, because %00 becomes a NUL only then, and a system call would end the
    // path there.
    if (decoded.isEmpty() || decoded.contains('\0'))
        return std::nullopt;
    return decoded;
}

} // namespace

QByteArray intentRecordBytes(const QList<IntentEntry>& entries)
{
    QByteArray out = Version2.toByteArray() + '\n';
    // Percent-encoding writes a space as %20 and a line feed as %0A, so no path can add a field or
    // a line; the parser's plain splits depend on this.
    for (const IntentEntry& e : entries)
        out += QByteArray::number(e.device) + ' ' + QByteArray::number(e.inode) + ' ' + e.file.toPercentEncoding() +
               ' ' + e.prepared.toPercentEncoding() + '\n';
    out += End.toByteArray() + '\n';
    return out;
}

std::optional<IntentRecord> parseIntentRecord(QByteArrayView bytes)
{
    // Every line ends with LF, the last one included.
    if (!bytes.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = bytes.chopped(1).toByteArray().split('\n');
    // Three lines mean at least one entry, so the two-line output for an empty list does not
    // parse.
    if (lines.size() < 3 || lines.constLast() != End)
        return std::nullopt;
    IntentRecord record;
    if (lines.constFirst() == Version1)
        record.version = 1;
    else if (lines.constFirst() == Version2)
        record.version = 2;
    else
        return std::nullopt;
    const qsizetype fields = record.version == 1 ? 3 : 4;
    for (qsizetype i = 1; i < lines.size() - 1; ++i) {
        const QList<QByteArray> parts = lines[i].split(' ');
        if (parts.size() != fields)
            return std::nullopt;
        IntentEntry entry;
        if (record.version == 1) {
            if (!isDigest(parts[0]))
                return std::nullopt;
            entry.digest = parts[0];
        } else {
            const std::optional<quint64> device = decimal(parts[0]);
            const std::optional<quint64> inode = decimal(parts[1]);
            if (!device || !inode)
                return std::nullopt;
            entry.device = *device;
            entry.inode = *inode;
        }
        // The paths are the last two fields in both versions: indexes 1 and 2 of three, or 2 and 3
        // of four.
        const std::optional<QByteArray> file = path(parts[fields - 2]);
        const std::optional<QByteArray> prepared = path(parts[fields - 1]);
        if (!file || !prepared)
            return std::nullopt;
        entry.file = *file;
        entry.prepared = *prepared;
        record.entries.append(entry);
    }
    return record;
}

} // namespace birzha
