#include "core/journal/Journal.h"

#include "core/base/NumberText.h"
#include "core/files/DataFiles.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace birzha {

namespace {

constexpr std::array<const char16_t*, EventKindCount> KindNames{
    u"Запуск",
    u"Завершение",
    u"Заявка выставлена",
    u"Заявка снята",
    u"Заявка принята",
    u"Заказ забронирован",
    u"Заказ завершен",
    u"Заказ удален",
    u"Цена изменена",
    u"Квота изменена",
    u"Государство добавлено",
    u"Государство удалено",
    u"Доска восстановлена",
    u"Заявка восстановлена",
    u"Доски не восстановлены",
};

constexpr std::array<const char16_t*, JournalColumnCount> ColumnTitles{
    u"Дата",       u"Время",  u"Событие", u"Доска", u"Номер", u"Время записи", u"Государство",
    u"Контрагент", u"Ресурс", u"Кол-во",  u"Цена",  u"Было",  u"Стало",        u"Платежка",
};

const QString SaleBoardName = QStringLiteral("Продажа");
const QString BuyBoardName = QStringLiteral("Покупка");

// The UTF-8 bytes of the names, compared against the file's bytes without decoding them.
const std::array<QByteArray, EventKindCount>& kindNameBytes()
{
    static const std::array<QByteArray, EventKindCount> bytes = [] {
        std::array<QByteArray, EventKindCount> result;
        for (int i = 0; i < EventKindCount; ++i)
            result[static_cast<std::size_t>(i)] = QString::fromUtf16(KindNames[static_cast<std::size_t>(i)]).toUtf8();
        return result;
    }();
    return bytes;
}

const QByteArray& saleBoardBytes()
{
    static const QByteArray bytes = SaleBoardName.toUtf8();
    return bytes;
}

const QByteArray& buyBoardBytes()
{
    static const QByteArray bytes = BuyBoardName.toUtf8();
    return bytes;
}

// Numbers are written with a '.' and the fewest digits that read back to the same value, whatever the
// operator's locale: the file is read by spreadsheets and by the console alike.
QString numberCell(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// A line break inside a field would read back as the end of its line, so it is written as a space.
void appendCsvField(QByteArray& out, const QString& text, char separator = ',')
{
    QByteArray bytes = text.toUtf8();
    if (bytes.contains('\n') || bytes.contains('\r'))
        bytes.replace('\n', ' ').replace('\r', ' ');
    const bool quote = bytes.contains(separator) || bytes.contains('"');
    if (!quote) {
        out += bytes;
        return;
    }
    out += '"';
    for (char c : bytes) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

JournalEvent stamped(EventKind kind)
{
    const QDateTime now = QDateTime::currentDateTime();
    JournalEvent event;
    event.date = now.date();
    const QTime time = now.time();
    event.time = QTime(time.hour(), time.minute(), time.second());
    event.kind = kind;
    return event;
}

// Parsing ------------------------------------------------------------------------------------------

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

// Most texts of a line (times, payment orders) are ASCII, which is widened straight into the string
// made for it; any other text is decoded as UTF-8.
QString textOf(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    if (any < 0x80) {
        for (const char c : bytes)
            *out++ = QChar(static_cast<char16_t>(c));
        return text;
    }
    // Cyrillic takes two bytes a letter in UTF-8: a lead byte C2..DF and one continuation byte always
    // make a valid character. Anything else is left to the full decoder.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            *out++ = QChar(static_cast<char16_t>(*p++));
        } else if (*p >= 0xC2 && *p <= 0xDF && p + 1 < end && (p[1] & 0xC0) == 0x80) {
            *out++ = QChar(static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F)));
            p += 2;
        } else {
            return QString::fromUtf8(bytes);
        }
    }
    text.truncate(out - text.constData());
    return text;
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
        QString made = textOf(bytes);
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

using Fields = std::array<QByteArrayView, JournalColumnCount>;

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

// The line feeds of the data, counted sixteen bytes at a time: about the number of its lines, which the
// events read from it are reserved for (counting costs less than moving every event once the list
// outgrows a guess).
qsizetype lineEnds(QByteArrayView data)
{
    qsizetype count = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen byte counters, each taking one for a line feed in its lane, summed before they can wrap.
    const __m128i lf = _mm_set1_epi8('\n');
    while (i + 16 <= data.size()) {
        __m128i counters = _mm_setzero_si128();
        for (int round = 0; round < 255 && i + 16 <= data.size(); ++round, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data.data() + i));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, lf));
        }
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; i < data.size(); ++i)
        count += data[i] == '\n';
    return count;
}

// Finds the lines of CSV data. A line ends at its first CR or LF (CR LF, LF and CR alone all end a
// line), inside quotes or not: a quote still open at the line's end spoils that line alone. Both
// searches are memchr's, and each remembers where its next hit stands, so data of either kind of line
// end is searched once.
class CsvLines
{
public:
    explicit CsvLines(QByteArrayView data) : m_p(data.data()), m_n(data.size()) {}

    // The next complete line, [begin, end) without its line end; false at the end of the data and
    // before a torn last line (one with no line end).
    bool next(qsizetype& begin, qsizetype& end)
    {
        if (m_pos >= m_n)
            return false;
        if (m_lf < m_pos)
            m_lf = find('\n');
        if (m_cr < m_pos)
            m_cr = find('\r');
        end = std::min(m_lf, m_cr);
        if (end >= m_n)
            return false;
        begin = m_pos;
        // A CR at the very end of the data ends its line too; should its LF follow later, that reads
        // as an empty line.
        m_pos = m_p[end] == '\r' && end + 1 < m_n && m_p[end + 1] == '\n' ? end + 2 : end + 1;
        return true;
    }
    // Where the line after the last one found begins.
    qsizetype pos() const { return m_pos; }
    const char* data() const { return m_p; }

private:
    qsizetype find(char c) const
    {
        const void* hit = std::memchr(m_p + m_pos, c, static_cast<std::size_t>(m_n - m_pos));
        return hit ? static_cast<const char*>(hit) - m_p : m_n;
    }

    const char* m_p;
    qsizetype m_n;
    qsizetype m_pos = 0;
    qsizetype m_lf = -1;
    qsizetype m_cr = -1;
};

// The fields of one line.
struct CsvLine
{
    Fields fields;
    int count = 0;          // fields found
    bool malformed = false; // a quote still open at the line's end, or text after a closing quote
};

// Splits the line of p that ends at e into fields, from the field that begins at i on (the fields before
// it already in `line`), with memchr, RFC 4180 quoting: a field that begins with a quote runs to the
// closing quote, doubled quotes inside it standing for one, which is unescaped into the column's scratch
// buffer (the views then point into it until the next line). Counting stops past `limit` fields.
void splitQuoted(const char* p, qsizetype i, qsizetype e, CsvLine& line,
                 std::array<QByteArray, JournalColumnCount>& scratch, int limit)
{
    for (;;) {
        QByteArrayView field;
        qsizetype after; // the comma after the field, or the line's end
        if (i < e && p[i] == '"') {
            const qsizetype start = i + 1;
            qsizetype q = start;
            bool escaped = false;
            for (;;) {
                const void* hit = std::memchr(p + q, '"', static_cast<std::size_t>(e - q));
                if (!hit) {
                    line.malformed = true; // the field is not counted
                    return;
                }
                q = static_cast<const char*>(hit) - p;
                if (q + 1 < e && p[q + 1] == '"') {
                    escaped = true;
                    q += 2;
                    continue;
                }
                break;
            }
            field = QByteArrayView(p + start, q - start);
            after = q + 1;
            if (escaped && line.count < JournalColumnCount) {
                QByteArray& out = scratch[static_cast<std::size_t>(line.count)];
                out.resize(field.size());
                char* o = out.data();
                for (qsizetype j = 0; j < field.size(); ++j) {
                    *o++ = field[j];
                    if (field[j] == '"')
                        ++j;
                }
                out.truncate(o - out.constData());
                field = out;
            }
            if (after < e && p[after] != ',') {
                // Text after a closing quote: the line is no event.
                if (line.count < JournalColumnCount)
                    line.fields[static_cast<std::size_t>(line.count)] = field;
                ++line.count;
                line.malformed = true;
                return;
            }
        } else {
            const void* hit = std::memchr(p + i, ',', static_cast<std::size_t>(e - i));
            after = hit ? static_cast<const char*>(hit) - p : e;
            field = QByteArrayView(p + i, after - i);
        }
        if (line.count < JournalColumnCount)
            line.fields[static_cast<std::size_t>(line.count)] = field;
        ++line.count;
        if (after >= e || line.count > limit)
            return;
        i = after + 1;
    }
}

// Cuts the line of the data p (n bytes) that begins at b into fields and returns where it ends: its
// first CR or LF, or -1 when the data ends before one (a torn last line). Line ends, commas and quotes
// are found sixteen bytes at a time, in one pass over the line; quotes stand only around texts with a
// comma or a quote in them, which few lines hold, and from the field of the line's first quote on,
// splitQuoted takes over. Counting stops past `limit` fields.
qsizetype splitNextLine(const char* p, qsizetype b, qsizetype n, CsvLine& line,
                        std::array<QByteArray, JournalColumnCount>& scratch, int limit)
{
    line.count = 0;
    line.malformed = false;
    enum class Cut : std::uint8_t {
        Commas, // cutting at commas
        Quoted, // a quote met: splitQuoted cuts the rest once the line's end is known
        Done,   // past the limit
    };
    Cut cut = Cut::Commas;
    qsizetype start = b; // where the field being cut begins
    // Takes the fields whose commas are the bits of `commas` (bit k: the byte at `at` + k) below the
    // first bit of `quotes`.
    auto take = [&](qsizetype at, unsigned commas, unsigned quotes) {
        if (quotes != 0)
            commas &= (quotes & -quotes) - 1;
        for (; commas != 0; commas &= commas - 1) {
            const qsizetype comma = at + std::countr_zero(commas);
            if (line.count < JournalColumnCount)
                line.fields[static_cast<std::size_t>(line.count)] = QByteArrayView(p + start, comma - start);
            ++line.count;
            start = comma + 1;
            if (line.count > limit) {
                cut = Cut::Done;
                return;
            }
        }
        if (quotes != 0)
            cut = Cut::Quoted;
    };
    auto finish = [&](qsizetype e) {
        if (cut == Cut::Quoted) {
            splitQuoted(p, start, e, line, scratch, limit);
        } else if (cut == Cut::Commas) {
            if (line.count < JournalColumnCount)
                line.fields[static_cast<std::size_t>(line.count)] = QByteArrayView(p + start, e - start);
            ++line.count;
        }
        return e;
    };
    qsizetype i = b;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto ends = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
        if (cut == Cut::Commas) {
            const unsigned before = ends != 0 ? (ends & -ends) - 1 : 0xFFFFu;
            take(i, static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma))) & before,
                 static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote))) & before);
        }
        if (ends != 0)
            return finish(i + std::countr_zero(ends));
    }
#endif
    for (; i < n; ++i) {
        const char c = p[i];
        if (c == '\n' || c == '\r')
            return finish(i);
        if (cut == Cut::Commas && (c == ',' || c == '"'))
            take(i, c == ',' ? 1U : 0U, c == '"' ? 1U : 0U);
    }
    return -1;
}

JournalFailureSink& failureSink()
{
    static JournalFailureSink sink;
    return sink;
}

bool s_failing = false;

int openRetrying(const QByteArray& path, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// What appendToJournal returns besides an errno (no errno is negative).
constexpr int NotRegularFile = -1;
constexpr int IsFolder = -2;
constexpr int DanglingLink = -3;

QString appendFailure(int error)
{
    switch (error) {
    case NotRegularFile:
        return QStringLiteral("это не обычный файл");
    case IsFolder:
        return QStringLiteral("это папка, а не файл");
    case DanglingLink:
        return QStringLiteral("это ссылка на несуществующий файл");
    default:
        return ioMessage(error);
    }
}

// The journal as this process left it after its last append. A file that still matches needs no
// check before the next one.
struct KnownJournal
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
};
KnownJournal s_known;

bool readFully(int fd, char* into, off_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, static_cast<std::size_t>(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Where the file's last line end of any kind (CR LF, LF or CR) is: the length of its complete lines.
// Read backwards from the end, so only the tail is looked at. Returns 0 or the error.
int completeLength(int fd, off_t size, off_t& complete)
{
    constexpr off_t Block = 4096;
    char block[Block];
    off_t end = size;
    while (end > 0) {
        const off_t start = std::max<off_t>(0, end - Block);
        if (!readFully(fd, block, end - start, start))
            return errno ? errno : EIO;
        for (off_t i = end - start; i-- > 0;)
            if (block[i] == '\n' || block[i] == '\r') {
                complete = start + i + 1;
                return 0;
            }
        end = start;
    }
    complete = 0;
    return 0;
}

// Opens the journal for appending, creating it when it is not there. A link is followed to the file it
// names, but a link naming nothing is refused rather than made to create its target elsewhere.
int openJournalForAppend(const QByteArray& path, int& fd)
{
    // O_NONBLOCK: a journal name that is a FIFO or a device does not hold the console up; it is refused.
    constexpr int Flags = O_RDWR | O_APPEND | O_NONBLOCK | O_NOCTTY;
    fd = openRetrying(path, Flags, 0);
    if (fd >= 0)
        return 0;
    if (errno == EISDIR)
        return IsFolder;
    if (errno != ENOENT)
        return errno;
    // O_EXCL never follows a link: a name that is there now (a dangling link) is not created through.
    fd = openRetrying(path, Flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0)
        return 0;
    if (errno == EEXIST) {
        struct stat info = {};
        if (::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode))
            return DanglingLink;
    }
    return errno;
}

// Appends the bytes; returns 0 or the error. A journal this process did not just write is checked
// first: one whose last line was torn by a crash is cut back to its last line end, so that the new
// lines start on a line of their own. Only the unterminated tail is ever cut, never a complete line.
int appendToJournal(const QByteArray& lines, JournalFlush flush)
{
    const QByteArray path = QFile::encodeName(dataFilePath(JournalFile));
    int fd = -1;
    if (const int opened = openJournalForAppend(path, fd))
        return opened;
    int error = 0;
    struct stat info = {};
    QByteArray bytes;
    off_t complete = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = IsFolder;
    else if (!S_ISREG(info.st_mode))
        error = NotRegularFile;
    else if (info.st_size == 0)
        bytes = journalHeader();
    else if (info.st_dev != s_known.device || info.st_ino != s_known.inode || info.st_size != s_known.size) {
        if ((error = completeLength(fd, info.st_size, complete)) == 0 && complete != info.st_size) {
            if (::ftruncate(fd, complete) != 0)
                error = errno;
            else if (complete == 0)
                bytes = journalHeader();
        }
    }
    bytes += lines;
    const char* p = bytes.constData();
    qsizetype left = error ? 0 : bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, p, static_cast<std::size_t>(left));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        p += done;
        left -= done;
    }
    if (!error && flush == JournalFlush::Now && ::fdatasync(fd) != 0 && errno != EINVAL)
        error = errno;
    s_known = {};
    if (!error && ::fstat(fd, &info) == 0)
        s_known = {info.st_dev, info.st_ino, info.st_size};
    if (::close(fd) != 0 && !error) {
        error = errno;
        s_known = {};
    }
    return error;
}

} // namespace

QString eventKindName(EventKind kind)
{
    return QString::fromUtf16(KindNames[static_cast<std::size_t>(kind)]);
}

std::optional<EventKind> eventKindFromName(QStringView name)
{
    for (int i = 0; i < EventKindCount; ++i)
        if (name == QStringView(KindNames[static_cast<std::size_t>(i)]))
            return static_cast<EventKind>(i);
    return std::nullopt;
}

QString journalColumnTitle(JournalColumn column)
{
    return QString::fromUtf16(ColumnTitles[static_cast<std::size_t>(column)]);
}

JournalText::JournalText(const QString& text)
{
    *this = fromUtf8(text.toUtf8());
}

JournalText JournalText::fromUtf8(QByteArrayView bytes)
{
    JournalText text;
    if (bytes.isEmpty())
        return text; // its bytes may be no pointer at all
    if (static_cast<std::size_t>(bytes.size()) <= Inline) {
        std::memcpy(text.m_bytes.data(), bytes.data(), static_cast<std::size_t>(bytes.size()));
        text.m_size = static_cast<std::uint8_t>(bytes.size());
    } else {
        text.m_long = textOf(bytes);
    }
    return text;
}

QString JournalText::toString() const
{
    return m_size > 0 ? QString::fromUtf8(m_bytes.data(), m_size) : m_long;
}

qsizetype JournalText::size() const
{
    if (m_size == 0)
        return m_long.size();
    // Every byte but a continuation byte (10xxxxxx) begins a character, and one that begins four bytes
    // (11110xxx) makes two units: both counted eight bytes at a time. The bytes past the text are zero,
    // so they do not count.
    static_assert(Inline <= 16);
    std::array<std::uint64_t, 2> words{};
    std::memcpy(words.data(), m_bytes.data(), Inline);
    constexpr std::uint64_t Tops = 0x8080808080808080ULL;
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    // The flags, one a byte, summed by a multiplication into the top byte.
    auto count = [](std::uint64_t flags) { return static_cast<qsizetype>(((flags >> 7) * Ones) >> 56); };
    qsizetype units = m_size;
    for (const std::uint64_t w : words)
        units += count(w & (w << 1) & (w << 2) & (w << 3) & Tops) - count(w & ~(w << 1) & Tops);
    return units;
}

QString JournalEvent::cell(JournalColumn column) const
{
    switch (column) {
    case JournalColumn::Date:
        return date.toString(Qt::ISODate);
    case JournalColumn::Time:
        return time.toString(QStringLiteral("HH:mm:ss"));
    case JournalColumn::Kind:
        return eventKindName(kind);
    case JournalColumn::Board:
        return !board ? QString() : *board == Board::Sell ? SaleBoardName : BuyBoardName;
    case JournalColumn::Number:
        return number == 0 ? QString() : QString::number(number);
    case JournalColumn::RecordTime:
        return recordTime.toString();
    case JournalColumn::State:
        return state;
    case JournalColumn::Counterparty:
        return counterparty;
    case JournalColumn::Resource:
        return resource;
    case JournalColumn::Quantity:
        return quantity == 0 && price == 0 ? QString() : QString::number(quantity);
    case JournalColumn::Price:
        return quantity == 0 && price == 0 ? QString() : numberCell(price);
    case JournalColumn::OldValue:
        return oldValue ? numberCell(*oldValue) : QString();
    case JournalColumn::NewValue:
        return newValue ? numberCell(*newValue) : QString();
    case JournalColumn::PaymentOrder:
        return paymentOrder.toString();
    }
    return {};
}

JournalEvent consoleEvent(EventKind kind)
{
    return stamped(kind);
}

JournalEvent bidEvent(EventKind kind, Board board, const zayavka& bid, const QString& counterparty)
{
    JournalEvent event = stamped(kind);
    event.board = board;
    event.number = bid.number;
    event.recordTime = bid.time;
    event.state = bid.state;
    event.counterparty = counterparty;
    event.resource = bid.resource;
    event.quantity = bid.quantity;
    event.price = bid.price;
    return event;
}

JournalEvent orderEvent(EventKind kind, const zak& order)
{
    JournalEvent event = stamped(kind);
    event.number = order.number;
    event.recordTime = order.time;
    event.state = order.state;
    const int k = resourceOfOperation(order.operation);
    event.resource = k != 0 ? resourceName(k) : order.operation;
    event.quantity = order.quantity;
    event.price = order.price;
    event.paymentOrder = order.paymentOrder;
    return event;
}

JournalEvent valueEvent(EventKind kind, int resource, double oldValue, double newValue)
{
    JournalEvent event = stamped(kind);
    event.resource = resourceName(resource);
    event.oldValue = oldValue;
    event.newValue = newValue;
    return event;
}

JournalEvent stateEvent(EventKind kind, const QString& state)
{
    JournalEvent event = stamped(kind);
    event.state = state;
    return event;
}

QByteArray journalHeader()
{
    QByteArray out;
    for (int c = 0; c < JournalColumnCount; ++c) {
        if (c > 0)
            out += ',';
        appendCsvField(out, journalColumnTitle(static_cast<JournalColumn>(c)));
    }
    out += "\r\n";
    return out;
}

QByteArray journalLines(const std::vector<JournalEvent>& events)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(events.size()) * 128);
    for (const JournalEvent& event : events) {
        for (int c = 0; c < JournalColumnCount; ++c) {
            if (c > 0)
                out += ',';
            appendCsvField(out, event.cell(static_cast<JournalColumn>(c)));
        }
        out += "\r\n";
    }
    return out;
}

QByteArray spreadsheetCsv(const std::vector<JournalEvent>& events)
{
    constexpr char Separator = ';';
    const QString point = QStringLiteral(".");
    const QString separator = decimalSeparator();
    QByteArray out("\xEF\xBB\xBF");
    out.reserve(static_cast<qsizetype>(events.size()) * 128 + 256);
    for (int c = 0; c < JournalColumnCount; ++c) {
        if (c > 0)
            out += Separator;
        appendCsvField(out, journalColumnTitle(static_cast<JournalColumn>(c)), Separator);
    }
    out += "\r\n";
    for (const JournalEvent& event : events) {
        for (int c = 0; c < JournalColumnCount; ++c) {
            const auto column = static_cast<JournalColumn>(c);
            if (c > 0)
                out += Separator;
            QString cell = event.cell(column);
            if (column == JournalColumn::Price || column == JournalColumn::OldValue ||
                column == JournalColumn::NewValue)
                cell.replace(point, separator);
            appendCsvField(out, cell, Separator);
        }
        out += "\r\n";
    }
    return out;
}

namespace {

JournalAppendHook& appendHook()
{
    static JournalAppendHook hook;
    return hook;
}

// Tells the append hook when the append is over, however it ended.
struct AppendNotice
{
    AppendNotice() = default;
    AppendNotice(const AppendNotice&) = delete;
    AppendNotice& operator=(const AppendNotice&) = delete;
    ~AppendNotice()
    {
        if (appendHook())
            appendHook()();
    }
};

bool s_writable = true;
} // namespace

void setJournalWritable(bool writable)
{
    s_writable = writable;
}

void journal(const std::vector<JournalEvent>& events, JournalFlush flush)
{
    if (events.empty() || !s_writable)
        return;
    const AppendNotice notice;
    const int error = appendToJournal(journalLines(events), flush);
    if (!error) {
        s_failing = false;
        return;
    }
    if (std::exchange(s_failing, true))
        return;
    if (failureSink())
        failureSink()(QStringLiteral("Журнал операций «%1» не записан: %2. Действие выполнено.")
                          .arg(JournalFile, appendFailure(error)),
                      QStringLiteral("Следующие записи журнал примет, когда запись снова станет возможной; об "
                                     "ошибках до тех пор сообщения не будет."));
}

JournalAppendHook setJournalAppendHook(JournalAppendHook hook)
{
    return std::exchange(appendHook(), std::move(hook));
}

JournalFailureSink setJournalFailureSink(JournalFailureSink sink)
{
    s_failing = false;
    return std::exchange(failureSink(), std::move(sink));
}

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
    std::array<QByteArray, JournalColumnCount> scratch;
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
    if (!QFileInfo::exists(path))
        return {};
    QByteArray data;
    try {
        data = readWholeFile(path);
    } catch (const Error& e) {
        throw Error(QStringLiteral("Журнал операций «%1» не прочитан: %2").arg(JournalFile, e.message()), e.detail());
    }
    return parseJournal(data);
}

qsizetype splitCsv(QByteArrayView data)
{
    CsvLines lines(data);
    CsvLine line;
    std::array<QByteArray, JournalColumnCount> scratch;
    qsizetype fields = 0;
    qsizetype begin = 0;
    qsizetype end = 0;
    while (lines.next(begin, end)) {
        line.count = 0;
        line.malformed = false;
        splitQuoted(lines.data(), begin, end, line, scratch, std::numeric_limits<int>::max());
        fields += line.count;
    }
    return fields;
}

LastRun lastRun(const std::vector<JournalEvent>& events)
{
    std::size_t start = 0;
    for (std::size_t i = events.size(); i-- > 0;)
        if (events[i].kind == EventKind::Started) {
            start = i;
            break;
        }
    RunReplay replay;
    for (std::size_t i = start; i < events.size(); ++i)
        replay.take(events[i]);
    return replay.run();
}

void RunReplay::take(const JournalEvent& e)
{
    // A journal that does not begin with a start holds a run that never said it ended.
    if (!m_taken)
        m_endedNormally = false;
    m_taken = true;
    if (e.kind == EventKind::Started) {
        *this = RunReplay{};
        m_taken = true;
        m_endedNormally = false;
        return;
    }
    if (e.kind == EventKind::Ended) {
        m_endedNormally = true;
        return;
    }
    // A full board's counter stands one past its last slot.
    if (e.kind == EventKind::BoardRestored && e.board && e.number >= 1 && e.number <= BidBook::size + 1) {
        m_next[static_cast<std::size_t>(*e.board)] = e.number;
        return;
    }
    if (!e.board || !BidBook::inRange(e.number))
        return;
    const auto b = static_cast<std::size_t>(*e.board);
    switch (e.kind) {
    case EventKind::BidPosted:
    case EventKind::BidRestored: {
        zayavka& bid = m_bids[b][e.number];
        bid.number = e.number;
        bid.time = e.recordTime.toString();
        bid.state = e.state;
        bid.resource = e.resource;
        bid.quantity = e.quantity;
        bid.price = e.price;
        if (e.kind == EventKind::BidPosted)
            m_next[b] = std::max(m_next[b], e.number + 1);
        break;
    }
    case EventKind::BidWithdrawn:
    case EventKind::BidTaken:
        m_bids[b].erase(e.number);
        break;
    default:
        break;
    }
}

LastRun RunReplay::run() const
{
    LastRun run;
    run.endedNormally = m_endedNormally;
    run.boards.next = m_next;
    // Whatever counter was recorded, the next bid never takes the number of one still on the board.
    for (std::size_t b = 0; b < 2; ++b) {
        run.boards.bids[b].reserve(m_bids[b].size());
        for (const auto& [number, bid] : m_bids[b])
            run.boards.bids[b].push_back(bid);
        if (!m_bids[b].empty())
            run.boards.next[b] = std::max(run.boards.next[b], m_bids[b].rbegin()->first + 1);
    }
    return run;
}

LastRun readLastRun()
{
    return readLastRun(dataFilePath(JournalFile));
}

LastRun readLastRun(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    auto refuse = [&path](const QString& reason) {
        return Error(QStringLiteral("Журнал операций «%1» не прочитан: %2").arg(JournalFile, reason), fileDetail(path));
    };
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        throw refuse(ioMessage(errno));
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        throw refuse(ioMessage(errno));
    if (S_ISDIR(info.st_mode))
        throw refuse(QStringLiteral("это папка, а не файл"));
    if (!S_ISREG(info.st_mode))
        throw refuse(QStringLiteral("это не обычный файл"));

    // Every line end starts a line (a quote never spans one), so a piece read from any byte on is
    // read from the first line start in it. The piece doubles until it holds the last run's start.
    const off_t size = info.st_size;
    off_t piece = 4096;
    for (;;) {
        const off_t from = std::max<off_t>(0, size - piece);
        QByteArray bytes(static_cast<qsizetype>(size - from), Qt::Uninitialized);
        if (!readFully(fd, bytes.data(), size - from, from))
            throw refuse(ioMessage(errno ? errno : EIO));
        qsizetype start = 0;
        if (from > 0) {
            while (start < bytes.size() && bytes[start] != '\n' && bytes[start] != '\r')
                ++start;
            ++start;
        }
        JournalReading reading = parseJournal(QByteArrayView(bytes).sliced(std::min(start, bytes.size())), from == 0);
        const auto& events = reading.events;
        const bool endsNormally = !events.empty() && events.back().kind == EventKind::Ended;
        const bool hasStart = std::any_of(events.begin(), events.end(),
                                          [](const JournalEvent& e) { return e.kind == EventKind::Started; });
        if (from == 0 || hasStart || endsNormally)
            return endsNormally && !hasStart ? LastRun{} : lastRun(events);
        piece *= 2;
    }
}

void restoreBoards(Exchange& exchange, const BoardsState& boards)
{
    for (Board board : {Board::Sell, Board::Buy}) {
        const auto b = static_cast<std::size_t>(board);
        for (const zayavka& bid : boards.bids[b])
            exchange.bids(board).at(bid.number) = bid;
        exchange.nextBid(board) = boards.next[b];
    }
}

std::vector<JournalEvent> restorationEvents(const BoardsState& boards)
{
    std::vector<JournalEvent> events;
    for (Board board : {Board::Sell, Board::Buy}) {
        const auto b = static_cast<std::size_t>(board);
        JournalEvent counter = stamped(EventKind::BoardRestored);
        counter.board = board;
        counter.number = boards.next[b];
        events.push_back(counter);
        for (const zayavka& bid : boards.bids[b])
            events.push_back(bidEvent(EventKind::BidRestored, board, bid));
    }
    return events;
}

std::vector<JournalEvent> declinedEvents(const BoardsState& boards)
{
    std::vector<JournalEvent> events;
    for (Board board : {Board::Sell, Board::Buy}) {
        const auto b = static_cast<std::size_t>(board);
        if (boards.bids[b].empty())
            continue;
        JournalEvent declined = stamped(EventKind::BoardsDeclined);
        declined.board = board;
        declined.number = boards.next[b];
        declined.quantity = static_cast<std::int32_t>(boards.bids[b].size());
        events.push_back(declined);
    }
    return events;
}

std::vector<PricePoint> priceHistory(const std::vector<JournalEvent>& events, const QString& resource)
{
    std::vector<PricePoint> points;
    appendPriceHistory(points, events, resource);
    return points;
}

void appendPriceHistory(std::vector<PricePoint>& points, std::span<const JournalEvent> events, const QString& resource)
{
    for (const JournalEvent& e : events) {
        if ((e.kind != EventKind::OrderCompleted && e.kind != EventKind::PriceChanged) || !e.oldValue || !e.newValue ||
            e.resource != resource)
            continue;
        const QDateTime when(e.date, e.time);
        if (points.empty())
            points.push_back({when, *e.oldValue});
        points.push_back({when, *e.newValue});
    }
}

} // namespace birzha
