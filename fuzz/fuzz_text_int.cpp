// Text to integer. The input is a text: as Windows-1251 bytes (the data-file path), as the text those
// bytes decode to, and as UTF-8 (what an edit may hold). An input of exactly four bytes is also taken
// as an integer to write and read back.
//
// Checked against a reference written here from the rule: optional leading blanks, optional sign,
// decimal digits in the 32-bit range or "$", "x", "X", "0x", "0X" and one to eight hexadecimal
// digits as a two's-complement pattern, nothing after. Failures carry the exact message.

#include "core/base/Encoding.h"
#include "core/base/NumberText.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>
#include <optional>

using namespace birzha;

namespace {

std::optional<std::int32_t> reference(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const QStringView rest = QStringView(text).mid(i);
    int prefix = 0;
    if (rest.startsWith(u'$') || rest.startsWith(u'x') || rest.startsWith(u'X'))
        prefix = 1;
    else if (rest.startsWith(u"0x") || rest.startsWith(u"0X"))
        prefix = 2;
    if (prefix) {
        const QStringView digits = rest.mid(prefix);
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        std::uint64_t pattern = 0;
        for (const QChar c : digits) {
            const char16_t u = c.unicode();
            int v = -1;
            if (u >= '0' && u <= '9')
                v = u - '0';
            else if (u >= 'a' && u <= 'f')
                v = u - 'a' + 10;
            else if (u >= 'A' && u <= 'F')
                v = u - 'A' + 10;
            if (v < 0)
                return std::nullopt;
            pattern = pattern * 16 + static_cast<std::uint64_t>(v);
        }
        std::int64_t value = pattern >= 0x80000000u ? static_cast<std::int64_t>(pattern) - 0x100000000LL
                                                    : static_cast<std::int64_t>(pattern);
        if (negative)
            value = -value;
        // -(-2^31) wraps to itself in 32 bits.
        if (value == 0x80000000LL)
            value = -value;
        return static_cast<std::int32_t>(value);
    }
    if (rest.isEmpty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const QChar c : rest) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        if (value > 0x80000000LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 0x7fffffffLL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> viaText(const QString& text)
{
    try {
        return textToInt(text);
    } catch (const Error& e) {
        fuzz::check(e.message() == QStringLiteral("'%1' is not a valid integer value").arg(fuzz::quoted(text)),
                    "the integer message quotes the text", e.message());
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString decoded = fromCp1251(QByteArrayView(bytes.data(), static_cast<qsizetype>(size)));

    std::optional<std::int32_t> fromBytes;
    try {
        fromBytes = bytesToInt(bytes);
    } catch (const Error& e) {
        fuzz::check(e.message() == QStringLiteral("'%1' is not a valid integer value").arg(fuzz::quoted(decoded)),
                    "the byte path's message quotes the decoded text", e.message());
    }
    const auto fromText = viaText(decoded);
    const auto expected = reference(decoded);
    fuzz::check(fromBytes == expected, "bytes to integer follows the rule", decoded);
    fuzz::check(fromText == expected, "text to integer follows the rule", decoded);

    const QString utf8 = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(size));
    fuzz::check(viaText(utf8) == reference(utf8), "text to integer follows the rule (UTF-8 text)", utf8);

    if (size == 4) {
        std::int32_t value;
        std::memcpy(&value, data, 4);
        const QString text = intToText(value);
        fuzz::check(text == QString::number(value), "integer text is plain decimal", text);
        fuzz::check(viaText(text) == value, "integer text reads back", text);
    }
    return 0;
}
