#include "core/journal/JournalCsv.h"

#include "core/base/NumberText.h"

#include <bit>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace birzha {

namespace {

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

} // namespace

namespace journalcsv {

namespace {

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

} // namespace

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

} // namespace journalcsv

using namespace journalcsv;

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

} // namespace birzha
