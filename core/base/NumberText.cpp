#include "core/base/NumberText.h"

#include "core/base/Encoding.h"
#include "core/base/Error.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace birzha {

namespace {

struct Separator
{
    QChar character;
    int byte = -1; // the separator in Windows-1251, -1 when the code page lacks it
};

Separator makeSeparator(QChar c)
{
    Separator s{c, -1};
    if (isStorable(QStringView(&c, 1)))
        s.byte = static_cast<unsigned char>(toCp1251(QStringView(&c, 1)).at(0));
    return s;
}

Separator& separator()
{
    static Separator s = [] {
        const QString point = QLocale::system().decimalPoint();
        return makeSeparator(point.size() == 1 ? point.at(0) : QChar(u'.'));
    }();
    return s;
}

// A message quotes at most this many characters of the text, then "…": a line of megabytes would
// take the message box seconds to lay out.
constexpr qsizetype QuotedLength = 60;

QString shortened(const QString& text)
{
    return text.size() > QuotedLength ? text.left(QuotedLength) + u'…' : text;
}

QString integerMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(shortened(text));
}

QString floatMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(shortened(text));
}

// The text of a failed line, decoded no further than a message quotes it.
QString quotedBytes(std::string_view bytes)
{
    const auto length = static_cast<qsizetype>(std::min<std::size_t>(bytes.size(), QuotedLength + 1));
    return fromCp1251(QByteArrayView(bytes.data(), length));
}

bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

// The integer rule over code units of either kind: UTF-16 units of a QString or Windows-1251
// bytes. Everything the rule looks at is ASCII, which both share.
template <class Unit> std::optional<std::int32_t> parseInt(const Unit* p, const Unit* end)
{
    while (p != end && *p == ' ')
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    bool hex = false;
    if (p != end && (*p == '$' || *p == 'x' || *p == 'X')) {
        hex = true;
        ++p;
    } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        hex = true;
        p += 2;
    }
    if (p == end)
        return std::nullopt;
    if (hex) {
        if (end - p > 8)
            return std::nullopt;
        std::uint32_t pattern = 0;
        for (; p != end; ++p) {
            const int v = hexValue(static_cast<char32_t>(*p));
            if (v < 0)
                return std::nullopt;
            pattern = pattern << 4 | static_cast<std::uint32_t>(v);
        }
        // The digits are a 32-bit pattern; a '-' negates it in the same 32 bits.
        if (negative)
            pattern = 0u - pattern;
        return static_cast<std::int32_t>(pattern);
    }
    const std::int64_t limit = negative ? std::int64_t(1) << 31 : (std::int64_t(1) << 31) - 1;
    std::int64_t value = 0;
    for (; p != end; ++p) {
        if (!isDigit(static_cast<char32_t>(*p)))
            return std::nullopt;
        value = value * 10 + (*p - '0');
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Whether a number in the normalized form "-123.45e-6" that does not fit a double is too large
// (rather than too small): the power of ten of its first significant digit is positive.
bool isHuge(const char* p, const char* end)
{
    if (p != end && *p == '-')
        ++p;
    std::int64_t magnitude = -1;
    bool seenPoint = false;
    bool found = false;
    for (; p != end && *p != 'e'; ++p) {
        if (*p == '.') {
            seenPoint = true;
        } else if (!found && *p == '0') {
            if (seenPoint)
                --magnitude;
        } else if (!found) {
            found = true;
            if (!seenPoint)
                magnitude = 0;
        } else if (!seenPoint) {
            ++magnitude;
        }
    }
    std::int64_t exponent = 0;
    if (p != end && *p == 'e') {
        ++p;
        const bool negative = p != end && *p == '-';
        if (negative)
            ++p;
        for (; p != end; ++p)
            exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), 1'000'000'000);
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent > 0;
}

// The floating-point rule. The accepted text is rewritten into a small buffer in the form that
// std::from_chars reads ("-123.45e-6"), so the locale never takes part.
template <class Unit> std::optional<double> parseFloat(const Unit* p, const Unit* end, int sep)
{
    while (p != end && *p == ' ')
        ++p;
    while (end != p && end[-1] == ' ')
        --end;

    char small[96];
    std::string large;
    char* out = small;
    if (end - p + 4 > qsizetype(sizeof small)) {
        large.resize(static_cast<std::size_t>(end - p + 4));
        out = large.data();
    }
    char* const begin = out;

    if (p != end && (*p == '+' || *p == '-')) {
        if (*p == '-')
            *out++ = '-';
        ++p;
    }
    const Unit* intStart = p;
    while (p != end && isDigit(static_cast<char32_t>(*p)))
        *out++ = static_cast<char>(*p++);
    const qsizetype intDigits = p - intStart;
    qsizetype fracDigits = 0;
    if (p != end && sep >= 0 && static_cast<int>(*p) == sep) {
        ++p;
        if (intDigits == 0)
            *out++ = '0';
        *out++ = '.';
        const Unit* fracStart = p;
        while (p != end && isDigit(static_cast<char32_t>(*p)))
            *out++ = static_cast<char>(*p++);
        fracDigits = p - fracStart;
        if (fracDigits == 0)
            --out; // "5," reads as "5"
    }
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        *out++ = 'e';
        if (p != end && (*p == '+' || *p == '-')) {
            if (*p == '-')
                *out++ = '-';
            ++p;
        }
        if (p == end)
            return std::nullopt;
        while (p != end && isDigit(static_cast<char32_t>(*p)))
            *out++ = static_cast<char>(*p++);
    }
    if (p != end)
        return std::nullopt;

    double value = 0;
    const auto result = std::from_chars(begin, out, value);
    if (result.ec == std::errc::result_out_of_range && !isHuge(begin, out))
        return *begin == '-' ? -0.0 : 0.0; // too small to hold reads as zero
    if (result.ec != std::errc() || result.ptr != out)
        return std::nullopt;
    return value;
}

} // namespace

void setDecimalSeparator(QChar separatorChar)
{
    separator() = makeSeparator(separatorChar);
}

QChar decimalSeparator()
{
    return separator().character;
}

} // namespace birzha

namespace birzha {

QString intToText(std::int32_t value)
{
    return QString::number(value);
}

namespace {

// The general format in ASCII with '.' standing for the decimal separator; returns the end. At most
// FloatBytesMax characters.
char* formatFloat(double value, char* out)
{
    const auto put = [&out](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    };
    if (std::isnan(value)) {
        put("NAN");
        return out;
    }
    if (std::isinf(value)) {
        put(value < 0 ? "-INF" : "INF");
        return out;
    }
    if (value == 0) {
        put("0");
        return out;
    }

    // Fifteen significant digits, correctly rounded. For a normal double the shortest text that
    // reads back as the value is that rounding whenever it has at most fifteen digits (the value's
    // own precision is finer than a fifteen-digit step), and it is cheaper to find; otherwise the
    // digits are rounded to fifteen: "d.dddddddddddddde±x".
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const char* e = std::find(static_cast<const char*>(buffer), static_cast<const char*>(result.ptr), 'e');
    const bool shortest = std::fabs(value) >= std::numeric_limits<double>::min() && e - buffer <= 16;
    if (!shortest) {
        result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
        e = std::find(static_cast<const char*>(buffer), static_cast<const char*>(result.ptr), 'e');
    }
    char digits[24];
    int ndigits = 0;
    digits[ndigits++] = buffer[0];
    if (buffer[1] == '.')
        for (const char* p = buffer + 2; p != e; ++p)
            digits[ndigits++] = *p;
    while (ndigits > 1 && digits[ndigits - 1] == '0')
        --ndigits;
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), result.ptr, exponent);
    // The few largest doubles round to 1.79769313486232E308, which lies beyond the double range and
    // would make the file unreadable; they are written as the largest 15-digit value below instead.
    if (exponent == 308 && std::string_view(digits, std::size_t(ndigits)) == "179769313486232")
        digits[14] = '1';

    const std::string_view all(digits, std::size_t(ndigits));
    if (value < 0)
        put("-");
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            put("0.");
            for (int i = 0; i < -exponent - 1; ++i)
                put("0");
            put(all);
        } else {
            const int intDigits = exponent + 1;
            put(all.substr(0, std::size_t(std::min(intDigits, ndigits))));
            for (int i = ndigits; i < intDigits; ++i)
                put("0");
            if (ndigits > intDigits) {
                put(".");
                put(all.substr(std::size_t(intDigits)));
            }
        }
    } else {
        put(all.substr(0, 1));
        if (ndigits > 1) {
            put(".");
            put(all.substr(1));
        }
        put("E");
        out = std::to_chars(out, out + 8, exponent).ptr;
    }
    return out;
}

} // namespace

QString floatToText(double value)
{
    char ascii[FloatBytesMax];
    const char* end = formatFloat(value, ascii);
    const auto size = static_cast<qsizetype>(end - ascii);
    const char16_t sep = decimalSeparator().unicode();
    QString text(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < size; ++i)
        out[i] = ascii[i] == '.' ? sep : char16_t(ascii[i]);
    return text;
}

char* intToBytes(std::int32_t value, char* out)
{
    return std::to_chars(out, out + IntBytesMax, value).ptr;
}

char* floatToBytes(double value, char* out)
{
    char* end = formatFloat(value, out);
    const int sep = separator().byte;
    for (char* p = out; p != end; ++p) {
        if (*p != '.')
            continue;
        if (sep < 0)
            return nullptr;
        *p = static_cast<char>(sep);
    }
    return end;
}

std::int32_t textToInt(QStringView text)
{
    const char16_t* p = text.utf16();
    if (const auto value = parseInt(p, p + text.size()))
        return *value;
    throw Error(integerMessage(text.left(QuotedLength + 1).toString()));
}

double textToFloat(QStringView text)
{
    const char16_t* p = text.utf16();
    if (const auto value = parseFloat(p, p + text.size(), separator().character.unicode()))
        return *value;
    throw Error(floatMessage(text.left(QuotedLength + 1).toString()));
}

std::int32_t textToIntFloor(QStringView text)
{
    const double value = std::floor(textToFloat(text));
    if (!(value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()))
        throw Error(QStringLiteral("Число '%1' вне допустимого диапазона").arg(text));
    return static_cast<std::int32_t>(value);
}

namespace {

// Runs the conversion of a typed text; a failure keeps its message and gains the field as detail.
template <class Convert> auto typed(const TypedNumber& number, bool fraction, Convert convert)
{
    try {
        return convert(QStringView(number.text));
    } catch (const Error& e) {
        throw Error(e.message(), typedNumberDetail(number.caption, fraction));
    }
}

} // namespace

double typedFloat(const TypedNumber& number)
{
    return typed(number, true, textToFloat);
}

std::int32_t typedInt(const TypedNumber& number)
{
    return typed(number, false, textToInt);
}

std::int32_t typedIntFloor(const TypedNumber& number)
{
    return typed(number, true, textToIntFloor);
}

namespace {

enum class Whole { Yes, NotANumber, Fraction, OutOfRange };

Whole wholeKind(QStringView text)
{
    double value = 0;
    try {
        value = textToFloat(text);
    } catch (const Error&) {
        return Whole::NotANumber;
    }
    if (!std::isfinite(value) || value != std::floor(value))
        return std::isfinite(value) ? Whole::Fraction : Whole::OutOfRange;
    if (!(value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()))
        return Whole::OutOfRange;
    return Whole::Yes;
}

QString wholeReason(Whole kind, const QString& text, const QString& caption)
{
    switch (kind) {
    case Whole::Yes:
        break;
    case Whole::NotANumber:
        return QStringLiteral("%1: «%2» — не число").arg(caption, text);
    case Whole::Fraction:
        return QStringLiteral("%1: «%2» — не целое число").arg(caption, text);
    case Whole::OutOfRange:
        return QStringLiteral("%1: «%2» — вне допустимого диапазона").arg(caption, text);
    }
    return {};
}

} // namespace

QString wholeNumberProblem(const QString& text, const QString& caption)
{
    return wholeReason(wholeKind(text), text, caption);
}

std::int32_t typedWhole(const TypedNumber& number)
{
    typedFloat(number); // a text that is no number is refused with the conversion's own message
    const Whole kind = wholeKind(number.text);
    if (kind != Whole::Yes)
        throw Error(wholeReason(kind, number.text, number.caption), typedNumberDetail(number.caption, false));
    return static_cast<std::int32_t>(textToFloat(number.text));
}

QString integerProblem(const QString& text, const QString& caption)
{
    try {
        textToInt(text);
        return {};
    } catch (const Error&) {
    }
    const Whole kind = wholeKind(text);
    if (kind == Whole::Yes) // "12,0": whole, but this field takes it without a fraction
        return QStringLiteral("%1: «%2» — целое число пишется без дробной части").arg(caption, text);
    return wholeReason(kind, text, caption);
}

QString separatorNote()
{
    return QStringLiteral("Десятичный разделитель: «%1».").arg(decimalSeparator());
}

QString typedNumberDetail(const QString& caption, bool fraction)
{
    const QString field = QStringLiteral("Поле «%1».").arg(caption);
    return fraction ? field + u' ' + separatorNote() : field + QStringLiteral(" Нужно целое число.");
}

std::int32_t bytesToInt(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (const auto value = parseInt(p, p + bytes.size()))
        return *value;
    throw Error(integerMessage(quotedBytes(bytes)));
}

double bytesToFloat(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (const auto value = parseFloat(p, p + bytes.size(), separator().byte))
        return *value;
    throw Error(floatMessage(quotedBytes(bytes)));
}

double divide(double dividend, double divisor)
{
    if (divisor == 0) {
        if (dividend == 0 || std::isnan(dividend))
            throw Error(QStringLiteral("Invalid floating point operation"));
        throw Error(QStringLiteral("Floating point division by zero"));
    }
    return dividend / divisor;
}

} // namespace birzha
