// Text to floating point, under both decimal separators. The first input byte picks the separator
// (',' when even, '.' when odd); the rest is the text, taken as Windows-1251 bytes (the data-file
// path), as the text they decode to, and as UTF-8.
//
// Checked against a reference written here from the rule: optional blanks around, optional sign,
// digits with at most one separator (the locale's only), an optional exponent; the accepted text
// rewritten for the C library's strtod gives the value, a value beyond the double range fails and
// one too small to hold reads as zero. Both paths agree to the bit, failures carry the exact message,
// and rounding down gives the floor or refuses a floor outside the 32-bit range.

#include "core/base/Encoding.h"
#include "core/base/NumberText.h"
#include "fuzz/FuzzSupport.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

using namespace birzha;

namespace {

bool digit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

std::optional<double> reference(const QString& text, QChar separator)
{
    qsizetype i = 0, n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    while (n > i && text[n - 1] == u' ')
        --n;
    std::string c;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        c += static_cast<char>(text[i++].unicode());
    qsizetype mantissaDigits = 0;
    while (i < n && digit(text[i])) {
        c += static_cast<char>(text[i++].unicode());
        ++mantissaDigits;
    }
    if (i < n && text[i] == separator) {
        ++i;
        c += '.';
        while (i < n && digit(text[i])) {
            c += static_cast<char>(text[i++].unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        c += 'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            c += static_cast<char>(text[i++].unicode());
        qsizetype exponentDigits = 0;
        while (i < n && digit(text[i])) {
            c += static_cast<char>(text[i++].unicode());
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(c.c_str(), &end);
    if (end != c.c_str() + c.size())
        fuzz::fail("reference rewrite not read whole", QString::fromStdString(c));
    if (std::isinf(value))
        return std::nullopt; // beyond the range of a double
    return value;            // an underflow gives the nearest subnormal or a signed zero
}

std::optional<double> viaText(const QString& text)
{
    try {
        return textToFloat(text);
    } catch (const Error& e) {
        fuzz::check(e.message() == QStringLiteral("'%1' is not a valid floating point value").arg(fuzz::quoted(text)),
                    "the floating-point message quotes the text", e.message());
        return std::nullopt;
    }
}

bool same(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value() && (!a || fuzz::sameBits(*a, *b));
}

QString show(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 17) : QStringLiteral("error");
}

void checkFloor(const QString& text, const std::optional<double>& value)
{
    std::optional<std::int32_t> floored;
    try {
        floored = textToIntFloor(text);
    } catch (const Error&) {
    }
    if (!value) {
        fuzz::check(!floored, "rounding down fails where the text is not a number");
        return;
    }
    const double f = std::floor(*value);
    const bool inRange = f >= -2147483648.0 && f <= 2147483647.0;
    fuzz::check(floored.has_value() == inRange, "rounding down refuses exactly a floor outside 32 bits", text);
    if (floored)
        fuzz::check(static_cast<double>(*floored) == f, "rounding down gives the floor", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QChar separator = data[0] % 2 ? u'.' : u',';
    setDecimalSeparator(separator);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const QString decoded = fromCp1251(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));

    std::optional<double> fromBytes;
    try {
        fromBytes = bytesToFloat(bytes);
    } catch (const Error& e) {
        fuzz::check(e.message() ==
                        QStringLiteral("'%1' is not a valid floating point value").arg(fuzz::quoted(decoded)),
                    "the byte path's message quotes the decoded text", e.message());
    }
    const auto fromText = viaText(decoded);
    const auto expected = reference(decoded, separator);
    fuzz::check(same(fromBytes, expected), "bytes to floating point follows the rule",
                decoded + QStringLiteral(" -> ") + show(fromBytes) + QStringLiteral(", expected ") + show(expected));
    fuzz::check(same(fromText, expected), "text to floating point follows the rule",
                decoded + QStringLiteral(" -> ") + show(fromText) + QStringLiteral(", expected ") + show(expected));
    checkFloor(decoded, expected);

    const QString utf8 = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const auto utf8Expected = reference(utf8, separator);
    fuzz::check(same(viaText(utf8), utf8Expected), "text to floating point follows the rule (UTF-8 text)", utf8);
    return 0;
}
