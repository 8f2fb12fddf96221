#include "core/journal/JournalReader.h"

#include "core/files/DataFiles.h"
#include "core/journal/JournalCsv.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

namespace birzha {

using namespace journalcsv;

namespace {

// The UTF-8 bytes of the names, compared against the file's bytes without decoding them.
const std::array<QByteArray, EventKindCount>& kindNameBytes()
{
    static const std::array<QByteArray, EventKindCount> bytes = [] {
        std::array<QByteArray, EventKindCount> result;
        for (int i = 0; i < EventKindCount; ++i)
            result[static_cast<std::size_t>(i)] = eventKindName(static_cast<EventKind>(i)).toUtf8();
        return result;
    }();
    return bytes;
}

const QByteArray& saleBoardBytes()
{
    static const QByteArray bytes = journalBoardName(Board::Sell).toUtf8();
    return bytes;
}

const QByteArray& buyBoardBytes()
{
    static const QByteArray bytes = journalBoardName(Board::Buy).toUtf8();
    return bytes;
}

bool parseDigits(QByteArrayView text, int& value)
{
    if (text.isEmpty())
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool parseDate(QByteArrayView text, QDate& date)
{
    int y = 0, m = 0, d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !parseDigits(text.sliced(0, 4), y) ||
        !parseDigits(text.sliced(5, 2), m) || !parseDigits(text.sliced(8, 2), d))
        return false;
    date = QDate(y, m, d);
    return date.isValid();
}

bool parseTime(QByteArrayView text, QTime& time)
{
    int h = 0, m = 0, s = 0;
    if (text.size() != 8 || text[2] != ':' || text[5] != ':' || !parseDigits(text.sliced(0, 2), h) ||
        !parseDigits(text.sliced(3, 2), m) || !parseDigits(text.sliced(6, 2), s))
        return false;
    if (h > 23 || m > 59 || s > 59)
        return false;
    time = QTime::fromMSecsSinceStartOfDay(((h * 60 + m) * 60 + s) * 1000);
    return true;
}

// An optional minus and up to ten digits that fit in 32 bits.
bool parseInt(QByteArrayView text, std::int32_t& value)
{
    value = 0;
    if (text.isEmpty())
        return true;
    const char* p = text.data();
    const char* end = p + text.size();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    if (p == end || end - p > 10)
        return false;
    std::int64_t v = 0;
    for (; p < end; ++p) {
        const auto digit = static_cast<unsigned>(*p - '0');
        if (digit > 9)
            return false;
        v = v * 10 + digit;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// Most cells are short decimals: up to 15 significant digits are read as an integer divided by a
// power of ten, both exact in a double, and the division rounds correctly, so the value is the one
// from_chars gives. Anything else (more digits, an exponent, "inf") goes to from_chars.
bool parseDouble(QByteArrayView text, double& value)
{
    value = 0;
    if (text.isEmpty())
        return true;
    static constexpr std::array<double, 16> Tens{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text.data();
    const char* end = p + text.size();
    auto exact = [p, end, &value] {
        const auto result = std::from_chars(p, end, value);
        return result.ec == std::errc() && result.ptr == end;
    };
    if (text.size() > 17) // longer than a sign, 15 digits and a point
        return exact();
    const bool negative = *p == '-';
    const char* q = negative ? p + 1 : p;
    // At most seventeen digits (the text is no longer): they fit in 64 bits; more than fifteen go to
    // from_chars below.
    std::uint64_t digits = 0;
    const char* whole = q;
    for (; q < end; ++q) {
        const auto digit = static_cast<unsigned>(*q - '0');
        if (digit > 9)
            break;
        digits = digits * 10 + digit;
    }
    const auto wholeCount = q - whole;
    std::ptrdiff_t fraction = 0;
    if (q < end && *q == '.') {
        const char* first = ++q;
        for (; q < end; ++q) {
            const auto digit = static_cast<unsigned>(*q - '0');
            if (digit > 9)
                break;
            digits = digits * 10 + digit;
        }
        fraction = q - first;
        if (fraction == 0)
            return exact(); // a point with no digits after it
    }
    if (q == end && wholeCount > 0 && wholeCount + fraction <= 15) {
        value = static_cast<double>(digits);
        if (fraction > 0)
            value /= Tens[static_cast<std::size_t>(fraction)];
        if (negative)
            value = -value;
        return true;
    }
    return exact();
}

bool parseOptional(QByteArrayView text, std::optional<double>& value)
{
    if (text.isEmpty()) {
        value.reset();
        return true;
    }
    double v = 0;
    if (!parseDouble(text, v))
        return false;
    value = v;
    return true;
}

// Compares the lengths before the bytes, without a call for texts of other lengths (most of those a
// reader compares).
inline bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() &&
           (a.isEmpty() || std::memcmp(a.data(), b.data(), static_cast<std::size_t>(a.size())) == 0);
}

// The few names a journal repeats on nearly every line (states, resources) are converted once and then
// shared by every event that names them, instead of each event holding a copy of its own.
class TextPool
{
public:
    QString text(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return {};
        const std::uint64_t hash = hashOf(bytes);
        std::size_t i = slotOf(hash);
        for (; m_slots[i].used; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot& slot = m_slots[i];
            if (slot.hash == hash && sameBytes(bytes, slot.key))
                return slot.text;
        }
        QString made = textFromUtf8(bytes);
        // A journal of many distinct names (not a game's) gains nothing from the pool past its size.
        if (m_count < MaxTexts) {
            m_slots[i] = {hash, QByteArray(bytes.data(), bytes.size()), made, true};
            if (++m_count * 2 > m_slots.size())
                grow();
        }
        return made;
    }

private:
    // A text's first and last eight bytes and its length, mixed: enough to tell a game's texts apart
    // (others that share them are told apart by comparing).
    static std::uint64_t hashOf(QByteArrayView bytes)
    {
        const auto n = static_cast<std::size_t>(bytes.size());
        const char* p = bytes.data();
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        if (n >= 8) {
            std::memcpy(&head, p, 8);
            std::memcpy(&tail, p + n - 8, 8); // overlaps the head when shorter than sixteen bytes
        } else {
            for (std::size_t i = 0; i < n; ++i)
                head = head << 8 | static_cast<unsigned char>(p[i]);
        }
        std::uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15ULL) ^ n) * 0xBF58476D1CE4E5B9ULL;
        return h ^ (h >> 31);
    }
    std::size_t slotOf(std::uint64_t hash) const { return hash & (m_slots.size() - 1); }
    // Doubles the slots, keeping them at most half full.
    void grow()
    {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(m_slots.size() * 2));
        for (Slot& slot : old) {
            if (!slot.used)
                continue;
            std::size_t i = slotOf(slot.hash);
            while (m_slots[i].used)
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = std::move(slot);
        }
    }

    static constexpr std::size_t MaxTexts = 1024;
    struct Slot
    {
        std::uint64_t hash = 0;
        QByteArray key;
        QString text;
        bool used = false;
    };
    std::vector<Slot> m_slots = std::vector<Slot>(64); // a power of two
    std::size_t m_count = 0;
};

// What reading keeps from one line to the next: the names converted so far, and the last date read
// (a journal's lines share their date by the thousand).
struct LineContext
{
    TextPool names; // states and resources
    char dateBytes[10] = {};
    QDate date;
};

bool parseDate(QByteArrayView text, QDate& date, LineContext& context)
{
    if (text.size() == 10 && context.date.isValid() && std::memcmp(text.data(), context.dateBytes, 10) == 0) {
        date = context.date;
        return true;
    }
    if (!parseDate(text, date))
        return false;
    std::memcpy(context.dateBytes, text.data(), 10);
    context.date = date;
    return true;
}

bool toEvent(const Fields& f, JournalEvent& event, LineContext& context)
{
    auto at = [&f](JournalColumn c) { return f[static_cast<std::size_t>(c)]; };
    if (!parseDate(at(JournalColumn::Date), event.date, context) || !parseTime(at(JournalColumn::Time), event.time))
        return false;
    const QByteArrayView kind = at(JournalColumn::Kind);
    const auto& kinds = kindNameBytes();
    int k = 0;
    while (k < EventKindCount && !sameBytes(kind, kinds[static_cast<std::size_t>(k)]))
        ++k;
    if (k == EventKindCount)
        return false;
    event.kind = static_cast<EventKind>(k);

    const QByteArrayView board = at(JournalColumn::Board);
    if (board.isEmpty())
        event.board.reset();
    else if (sameBytes(board, saleBoardBytes()))
        event.board = Board::Sell;
    else if (sameBytes(board, buyBoardBytes()))
        event.board = Board::Buy;
    else
        return false;

    if (!parseInt(at(JournalColumn::Number), event.number) || !parseInt(at(JournalColumn::Quantity), event.quantity) ||
        !parseDouble(at(JournalColumn::Price), event.price) ||
        !parseOptional(at(JournalColumn::OldValue), event.oldValue) ||
        !parseOptional(at(JournalColumn::NewValue), event.newValue))
        return false;
    event.recordTime = JournalText::fromUtf8(at(JournalColumn::RecordTime));
    event.state = context.names.text(at(JournalColumn::State));
    event.counterparty = context.names.text(at(JournalColumn::Counterparty));
    event.resource = context.names.text(at(JournalColumn::Resource));
    event.paymentOrder = JournalText::fromUtf8(at(JournalColumn::PaymentOrder));
    return true;
}

} // namespace

void appendParsed(QByteArrayView data, bool fileStart, JournalReading& reading)
{
    static const QByteArray headerStart = journalColumnTitle(JournalColumn::Date).toUtf8();
    // About a line a line feed: room for them all now costs less than moving every event once the list
    // outgrows a guess; a list that grows again grows at least twofold.
    const std::size_t room = reading.events.size() + static_cast<std::size_t>(lineEnds(data)) + 1;
    if (room > reading.events.capacity())
        reading.events.reserve(std::max(room, 2 * reading.events.capacity()));
    reading.completeBytes = 0;
    CsvLine line;
    Scratch scratch;
    LineContext context;
    bool first = fileStart;
    const char* p = data.data();
    const qsizetype n = data.size();
    for (qsizetype begin = 0; begin < n;) {
        // A line of more fields than the columns is no event, however many it has.
        const qsizetype end = splitNextLine(p, begin, n, line, scratch, JournalColumnCount);
        if (end < 0)
            break; // a torn last line
        // A CR at the very end of the data ends its line too; should its LF follow later, that reads as
        // an empty line.
        begin = p[end] == '\r' && end + 1 < n && p[end + 1] == '\n' ? end + 2 : end + 1;
        reading.completeBytes = begin;
        const bool header = first && line.count == JournalColumnCount && line.fields[0] == headerStart;
        first = false;
        if (header || (line.count == 1 && line.fields[0].isEmpty() && !line.malformed))
            continue; // the header, or an empty line
        if (line.count == JournalColumnCount && !line.malformed) {
            JournalEvent& event = reading.events.emplace_back();
            if (toEvent(line.fields, event, context)) {
                for (std::size_t c = 0; c < reading.longest.size(); ++c)
                    reading.longest[c] = std::max(reading.longest[c], line.fields[c].size());
                continue;
            }
            reading.events.pop_back();
        }
        ++reading.skipped;
    }
}

JournalReading parseJournal(QByteArrayView data, bool fileStart)
{
    JournalReading reading;
    appendParsed(data, fileStart, reading);
    return reading;
}

JournalReading readJournal()
{
    return readJournal(dataFilePath(JournalFile));
}

JournalReading readJournal(const QString& path)
{
    JournalReading reading;
    struct stat info = {};
    const fileio::Descriptor file = openJournalToRead(path, info);
    if (file.get() < 0)
        return reading;
    QByteArray tail;
    reading.completeBytes = readJournalPieces(file.get(), 0, info.st_size, reading, tail, path);
    return reading;
}

qint64 readJournalPieces(int fd, qint64 from, qint64 to, JournalReading& reading, QByteArray& tail, const QString& path,
                         const std::atomic<bool>* stop, const JournalPieceSink& handOver)
{
    const std::size_t room =
        reading.events.size() +
        static_cast<std::size_t>((handOver ? std::min(to - from, 2 * JournalPieceBytes) : to - from) / 64) + 1;
    if (room > reading.events.capacity())
        reading.events.reserve(std::max(room, 2 * reading.events.capacity()));
    qint64 taken = 0;
    QByteArray piece; // the line cut by the last piece's end, then the bytes read after it
    qsizetype carried = 0;
    for (qint64 offset = from; offset < to && !(stop && stop->load(std::memory_order_relaxed));) {
        const auto wanted = static_cast<qsizetype>(std::min<qint64>(JournalPieceBytes, to - offset));
        piece.resize(carried + wanted);
        const qsizetype read = fileio::readAt(fd, piece.data() + carried, offset, wanted);
        if (read < 0)
            refuseJournal(ioMessage(errno), path);
        if (read == 0)
            break; // the file became shorter since it was looked at
        piece.truncate(carried + read);
        offset += read;
        appendParsed(piece, from + taken == 0, reading);
        const qsizetype done = reading.completeBytes;
        taken += done;
        tail = done >= JournalTailBytes ? piece.sliced(done - JournalTailBytes, JournalTailBytes)
                                        : (tail + piece.first(done)).right(JournalTailBytes);
        carried = piece.size() - done;
        std::memmove(piece.data(), piece.constData() + done, static_cast<std::size_t>(carried));
        if (handOver) {
            handOver(reading, from + taken, tail);
            reading.events.clear();
        }
    }
    return taken;
}

void refuseJournal(const QString& reason, const QString& path)
{
    throw Error(QStringLiteral("Журнал операций «%1» не прочитан: %2").arg(JournalFile, reason), fileDetail(path));
}

fileio::Descriptor openJournalToRead(const QString& path, struct stat& info)
{
    fileio::Descriptor file(fileio::openToRead(fileio::nativePath(path)));
    if (file.get() < 0) {
        if (errno == ENOENT)
            return file;
        refuseJournal(errno == ELOOP ? QStringLiteral("ссылки замкнуты в круг") : ioMessage(errno), path);
    }
    info = {};
    if (::fstat(file.get(), &info) != 0)
        refuseJournal(ioMessage(errno), path);
    if (S_ISDIR(info.st_mode))
        refuseJournal(QStringLiteral("это папка, а не файл"), path);
    if (!S_ISREG(info.st_mode))
        refuseJournal(QStringLiteral("это не обычный файл"), path);
    return file;
}

} // namespace birzha
