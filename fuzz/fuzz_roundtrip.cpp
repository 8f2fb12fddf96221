// Floating point to text and back. The input's first eight bytes are a double (any bit pattern),
// the ninth, when present, picks the separator (',' when even, '.' when odd).
//
// Checked for every finite value: the text has the general format (sign, digits, at most one
// separator, "E" and exponent only outside 0.0001 <= |v| < 1e15 of the rounded value, no trailing
// zeros in the fraction), a data file can hold it, it reads back to the value rounded to 15
// significant digits (rounded by the C library, not by the core), and writing that again gives
// the same text.

#include "core/base/Encoding.h"
#include "core/base/NumberText.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>
#include <cstring>

using namespace birzha;

namespace {

void checkFormat(const QString& text, double rounded, QChar separator)
{
    const QString where = text;
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'-')
        ++i;
    fuzz::check((i == 1) == std::signbit(rounded) || rounded == 0, "a leading '-' exactly for a negative value", where);
    const qsizetype mantissaStart = i;
    while (i < text.size() && text[i].isDigit())
        ++i;
    const qsizetype intDigits = i - mantissaStart;
    fuzz::check(intDigits >= 1, "integer digits first", where);
    qsizetype fracDigits = 0;
    if (i < text.size() && text[i] == separator) {
        ++i;
        const qsizetype start = i;
        while (i < text.size() && text[i].isDigit())
            ++i;
        fracDigits = i - start;
        fuzz::check(fracDigits >= 1 && text[i - 1] != u'0', "fraction digits without trailing zeros", where);
    }
    const bool scientific = i < text.size() && text[i] == u'E';
    const double magnitude = std::fabs(rounded);
    const bool fixedRange = magnitude >= 0.0001 && magnitude < 1e15;
    fuzz::check(scientific == (!fixedRange && rounded != 0), "scientific notation exactly outside the fixed range",
                where);
    if (scientific) {
        fuzz::check(intDigits == 1 && text[mantissaStart] != u'0', "one non-zero digit before the separator", where);
        ++i;
        if (i < text.size() && text[i] == u'-')
            ++i;
        const qsizetype start = i;
        while (i < text.size() && text[i].isDigit())
            ++i;
        fuzz::check(i > start && text[start] != u'0', "exponent digits without leading zeros", where);
    } else if (intDigits > 1) {
        fuzz::check(text[mantissaStart] != u'0', "no leading zeros", where);
    }
    fuzz::check(i == text.size(), "nothing else in the text", where);
    QString digits;
    for (qsizetype j = mantissaStart; j < text.size() && text[j] != u'E'; ++j)
        if (text[j].isDigit())
            digits += text[j];
    while (digits.startsWith(u'0'))
        digits.remove(0, 1);
    while (digits.endsWith(u'0'))
        digits.chop(1);
    fuzz::check(digits.size() <= 15, "at most 15 significant digits", where);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    if (!std::isfinite(value))
        return 0;
    const QChar separator = size > 8 && data[8] % 2 ? u'.' : u',';
    setDecimalSeparator(separator);

    const double rounded = fuzz::round15(value);
    const QString text = floatToText(value);
    const QString detail = QStringLiteral("%1 -> %2").arg(value, 0, 'g', 17).arg(text);
    fuzz::check(std::isfinite(rounded), "the value rounded to 15 digits is a double", detail);
    checkFormat(text, rounded, separator);
    fuzz::check(isStorable(text), "a data file can hold the text", detail);

    double back = 0;
    try {
        back = textToFloat(text);
    } catch (const Error& e) {
        fuzz::fail("the text reads back", detail + QStringLiteral(": ") + e.message());
    }
    fuzz::check(fuzz::sameReadBack(back, rounded), "reads back rounded to 15 digits",
                detail + QStringLiteral(" -> %1, expected %2").arg(back, 0, 'g', 17).arg(rounded, 0, 'g', 17));
    fuzz::check(floatToText(back) == text, "writing the value read back gives the same text", detail);
    return 0;
}
