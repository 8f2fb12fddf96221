/*
 * Reads one flat JSON object straight from the bytes into a ProposalRequest. parseProposalRequest
 * settles size and UTF-8 first, because Reader relies on valid UTF-8 when it cuts strings out of
 * the body. Reader then makes a single forward pass, filling an array of Values indexed by
 * KeyIndex and refusing bad syntax, unknown or repeated keys and wrong types. Only afterwards does
 * the kind decide which keys must be there and which must not. Every refusal is a thrown Error, so
 * a caller never gets a half-filled request.
 */
#include "core/proposals/ProposalRequest.h"

#include "core/base/Error.h"

#include <QStringDecoder>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace birzha {

namespace {

enum class ValueType { Text, Number };

struct Key
{
    const char* name;
    ValueType type;
};

// Every key a request may hold; which of them a kind needs is said below.
enum KeyIndex { KindKey, BoardKey, ResourceKey, QuantityKey, PriceKey, PriceOfKey, NumberKey, KeyCount };
// Indexed by KeyIndex, so the entries must stand in the enumerators' order; a new key needs both
// an enumerator before KeyCount and an entry at the same place.
constexpr std::array<Key, KeyCount> Keys{{
    {"kind", ValueType::Text},
    {"board", ValueType::Text},
    {"resource", ValueType::Text},
    {"quantity", ValueType::Number},
    {"price", ValueType::Number},
    {"priceOf", ValueType::Text},
    {"number", ValueType::Number},
}};

// What was read for one key. present tells a missing key from one given as 0 or as an empty
// string.
struct Value
{
    bool present = false;
    QString text;
    double number = 0;
};

// A key or a value quoted in a message: plain text, cut short.
QString quoted(const QString& text)
{
    constexpr qsizetype Shown = 40;
    return text.size() > Shown ? text.left(Shown) + u'…' : text;
}

QString keyName(int k)
{
    return QString::fromLatin1(Keys[std::size_t(k)].name);
}

// Being noreturn lets choice and the Reader methods end in a refusal without a return value after
// it.
[[noreturn]] void refuse(const QString& why)
{
    throw Error(why);
}

// Offsets count from 0 and are shown from 1, in bytes and not characters: a Cyrillic letter before
// the fault counts as two.
[[noreturn]] void refuseAt(qsizetype at, const QString& what)
{
    refuse(QStringLiteral("Запрос: %1 (байт %2)").arg(what).arg(at + 1));
}

// One flat JSON object over bytes already known to be UTF-8.
class Reader
{
public:
    explicit Reader(QByteArrayView body) : m_data(body) {}

    void object(std::array<Value, KeyCount>& values)
    {
        blanks();
        if (!take('{'))
            refuse(QStringLiteral("Запрос — не объект JSON"));
        blanks();
        // An empty object passes as syntax; it is refused later, when the kind is found missing.
        if (take('}'))
            return end();
        for (;;) {
            blanks();
            // Also refuses a trailing comma: after "," the loop comes back here and finds "}"
            // where a name must start.
            if (peek() != '"')
                refuseAt(m_at, QStringLiteral("ожидается имя поля"));
            const QString name = string();
            int k = 0;
            while (k < KeyCount && name != keyName(k))
                ++k;
            if (k == KeyCount)
                refuse(QStringLiteral("Поле «%1» не предусмотрено").arg(quoted(name)));
            if (values[std::size_t(k)].present)
                refuse(QStringLiteral("Поле «%1» повторяется").arg(name));
            blanks();
            if (!take(':'))
                refuseAt(m_at, QStringLiteral("ожидается «:»"));
            blanks();
            Value& value = values[std::size_t(k)];
            value.present = true;
            if (Keys[std::size_t(k)].type == ValueType::Text) {
                // Anything but a quote is the wrong type here: a number, true, null, or the start
                // of a nested object or array.
                if (peek() != '"')
                    refuse(QStringLiteral("Поле «%1»: нужна строка").arg(name));
                value.text = string();
            } else {
                const char c = peek();
                if (c != '-' && !(c >= '0' && c <= '9'))
                    refuse(QStringLiteral("Поле «%1»: нужно число").arg(name));
                value.number = number(name);
            }
            blanks();
            if (take(','))
                continue;
            if (take('}'))
                return end();
            refuseAt(m_at, QStringLiteral("ожидается «,» или «}»"));
        }
    }

private:
    // At the end of the body this gives '\0', which matches nothing the callers look for, so they
    // need no bounds check of their own.
    char peek() const { return m_at < m_data.size() ? m_data[m_at] : '\0'; }
    bool take(char c)
    {
        if (m_at < m_data.size() && m_data[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    void blanks()
    {
        while (m_at < m_data.size() &&
               (m_data[m_at] == ' ' || m_data[m_at] == '\t' || m_data[m_at] == '\n' || m_data[m_at] == '\r'))
            ++m_at;
    }
    // Only blanks may follow the closing brace; a second object, for instance, is refused.
    void end()
    {
        blanks();
        if (m_at != m_data.size())
            refuseAt(m_at, QStringLiteral("лишнее после объекта"));
    }

    // Reads exactly four hex digits, in either case, one at a time: 0416 goes through 4 and 65 to
    // 1046, which is U+0416.
    unsigned hex4()
    {
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = peek();
            unsigned d = 0;
            if (c >= '0' && c <= '9')
                d = unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = unsigned(c - 'A' + 10);
            else
                refuseAt(m_at, QStringLiteral("неверная последовательность \\u"));
            v = v * 16 + d;
            ++m_at;
        }
        return v;
    }

    // A string; the code points it names, none of them a control character or a lone surrogate.
    QString string()
    {
        // Kept so that an unclosed string is reported at its opening quote and not at the end of
        // the body. Callers have already seen that quote, so it can be stepped over unchecked.
        const qsizetype start = m_at;
        ++m_at; // the opening quote
        QString out;
        for (;;) {
            if (m_at >= m_data.size())
                refuseAt(start, QStringLiteral("строка не закрыта"));
            const auto c = static_cast<unsigned char>(m_data[m_at]);
            if (c == '"') {
                ++m_at;
                return out;
            }
            if (c < 0x20)
                refuseAt(m_at, QStringLiteral("управляющий символ в строке"));
            if (c != '\\') {
                // A run of plain bytes, valid UTF-8 already.
                qsizetype runEnd = m_at;
                // The run takes in at least the byte just examined, so the outer loop always moves
                // on. It stops only at ASCII bytes, which never occur inside a multi-byte UTF-8
                // sequence, so no character is split.
                while (runEnd < m_data.size() && m_data[runEnd] != '"' && m_data[runEnd] != '\\' &&
                       static_cast<unsigned char>(m_data[runEnd]) >= 0x20)
                    ++runEnd;
                const QString run = QString::fromUtf8(m_data.sliced(m_at, runEnd - m_at));
                // U+0080 to U+009F take two bytes in UTF-8, neither below 0x20, so the byte test
                // above misses them and they are looked for after decoding. The position reported
                // is the start of the run.
                for (const QChar ch : run)
                    if (ch.unicode() >= 0x7F && ch.unicode() <= 0x9F)
                        refuseAt(m_at, QStringLiteral("управляющий символ в строке"));
                out += run;
                m_at = runEnd;
                continue;
            }
            ++m_at;
            const char e = peek();
            // If the body ends right after the backslash, this steps past the end, but e is then
            // '\0' and the default branch refuses before anything more is read.
            ++m_at;
            switch (e) {
            case '"':
                out += u'"';
                continue;
            case '\\':
                out += u'\\';
                continue;
            case '/':
                out += u'/';
                continue;
            case 'u':
                break;
            default: // \b \f \n \r \t name control characters, refused as such
                refuseAt(m_at - 2, QStringLiteral("недопустимая последовательность в строке"));
            }
            // The position of the backslash, kept for the messages below because hex4 moves m_at
            // on.
            const qsizetype at = m_at - 2;
            char32_t cp = hex4();
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (!(take('\\') && take('u')))
                    refuseAt(at, QStringLiteral("одиночный суррогат"));
                const unsigned low = hex4();
                if (low < 0xDC00 || low > 0xDFFF)
                    refuseAt(at, QStringLiteral("одиночный суррогат"));
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                refuseAt(at, QStringLiteral("одиночный суррогат"));
            }
            if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
                refuseAt(at, QStringLiteral("управляющий символ в строке"));
            out += QString::fromUcs4(&cp, 1);
        }
    }

    // A JSON number, by its grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    double number(const QString& name)
    {
        const qsizetype start = m_at;
        // Steps over a run of digits and tells whether there was at least one.
        const auto digits = [&] {
            const qsizetype from = m_at;
            while (peek() >= '0' && peek() <= '9')
                ++m_at;
            return m_at > from;
        };
        take('-');
        if (take('0')) {
            // A leading zero must stand alone before the point or exponent: 0.5 passes, 007 is
            // refused.
            if (peek() >= '0' && peek() <= '9')
                refuseAt(start, QStringLiteral("поле «%1»: число с ведущим нулём").arg(name));
        } else if (!digits()) {
            refuse(QStringLiteral("Поле «%1»: нужно число").arg(name));
        }
        // digits runs only if a point was taken, so 5 passes and "5." is refused. The exponent
        // below works the same way, with an optional sign.
        if (take('.') && !digits())
            refuseAt(start, QStringLiteral("поле «%1»: нет цифр после точки").arg(name));
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (!digits())
                refuseAt(start, QStringLiteral("поле «%1»: нет цифр порядка").arg(name));
        }
        const char* first = m_data.data() + start;
        const char* last = m_data.data() + m_at;
        double value = 0;
        // The grammar has already fixed the span, and from_chars must consume all of it. It
        // ignores the locale, so the decimal separator is a point everywhere.
        const auto [stop, error] = std::from_chars(first, last, value);
        // A number can be well formed and still not fit a double, such as 1e400.
        if (error != std::errc() || stop != last || !std::isfinite(value))
            refuse(QStringLiteral("Поле «%1»: «%2» — вне допустимого диапазона")
                       .arg(name, quoted(QString::fromLatin1(QByteArrayView(first, last - first)))));
        return value;
    }

    // A view, not a copy: the body must outlive the Reader.
    QByteArrayView m_data;
    qsizetype m_at = 0;
};

// The value of an enumerated text field: its index among the names, or a refusal naming the field.
int choice(const Value& value, int k, std::initializer_list<const char*> names)
{
    // The result is the position in names, and callers turn it into an enum value, so the order of
    // the names they pass carries meaning.
    int i = 0;
    QStringList shown;
    for (const char* name : names) {
        if (value.text == QLatin1StringView(name))
            return i;
        shown.append(QString::fromLatin1(name));
        ++i;
    }
    refuse(QStringLiteral("Поле «%1»: «%2» — ожидается %3")
               .arg(keyName(k), quoted(value.text), shown.join(QStringLiteral(" или "))));
}

} // namespace

ProposalRequest parseProposalRequest(QByteArrayView body)
{
    if (body.size() > MaxRequestBytes)
        refuse(QStringLiteral("Запрос длиннее %1 байт").arg(MaxRequestBytes));
    if (body.isEmpty())
        refuse(QStringLiteral("Запрос пуст"));
    {
        // Stateless makes a sequence cut off at the end of the body an error, instead of being
        // held back for a next call.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder does its work only when its result is converted to a QString. Without this
        // variable hasError would have nothing to report.
        [[maybe_unused]] const QString decoded = decode(body);
        if (decode.hasError())
            refuse(QStringLiteral("Запрос — не текст UTF-8"));
    }

    std::array<Value, KeyCount> values{};
    Reader(body).object(values);

    const auto need = [&](int k) -> const Value& {
        if (!values[std::size_t(k)].present)
            refuse(QStringLiteral("Нет поля «%1»").arg(keyName(k)));
        return values[std::size_t(k)];
    };
    ProposalRequest request;
    // The names follow the order of ProposalKind, since the index is cast directly: "withdraw" is
    // 1, Withdrawal.
    request.kind = ProposalKind(choice(need(KindKey), KindKey, {"bid", "withdraw", "take"}));
    request.board = choice(need(BoardKey), BoardKey, {"sale", "purchase"}) == 0 ? Board::Sell : Board::Buy;

    const bool bid = request.kind == ProposalKind::Bid;
    for (int k : {ResourceKey, QuantityKey, PriceKey, PriceOfKey, NumberKey}) {
        const bool ofBid = k != NumberKey;
        // True when the key belongs to the other group: a price in a withdrawal, or a number in a
        // bid. This runs before the required keys are fetched, so a misplaced key is reported
        // ahead of a missing one.
        if (ofBid != bid && values[std::size_t(k)].present)
            refuse(QStringLiteral("Поле «%1» не предусмотрено для «%2»").arg(keyName(k), values[KindKey].text));
    }
    if (bid) {
        request.resource = need(ResourceKey).text;
        request.quantity = need(QuantityKey).number;
        request.price = need(PriceKey).number;
        request.priceOf = choice(need(PriceOfKey), PriceOfKey, {"lot", "unit"}) == 0 ? PriceOf::Lot : PriceOf::Unit;
    } else {
        // Kept as a double, so that 3.5 reaches the console's check as it was sent and is refused
        // there, not silently cut to 3.
        request.number = need(NumberKey).number;
    }
    return request;
}

} // namespace birzha
