// The fixed-length readers: the input is the whole world-price file, and the same bytes serve as the
// quota file and the coefficient file.
//
// Checked: world prices and quotas read the same values and fail at the same line with the same
// message; each stored value equals the text reader's line converted by the text form of the
// floating-point rule (bytes and text paths agree); entries after a failing line are untouched;
// the coefficient is the first line; a table read successfully is written and read back to the
// values rounded to 15 digits, and a second write gives the same bytes.

#include "core/base/Encoding.h"
#include "core/base/NumberText.h"
#include "core/files/DataFiles.h"
#include "fuzz/FuzzSupport.h"

#include <optional>

using namespace birzha;

namespace {

constexpr double Untouched = -12345.25;

template <class F> std::optional<QString> errorOf(F&& action)
{
    try {
        action();
    } catch (const Error& e) {
        return e.message();
    }
    return std::nullopt;
}

void fill(ResourceTable& table)
{
    for (int k = 1; k <= ResourceCount; ++k)
        table[k] = Untouched;
}

// The line where the reference conversion of the texts fails first (0 for none) and its message.
std::pair<int, QString> firstBadLine(const QStringList& texts, std::array<double, ResourceCount + 1>& values)
{
    for (int k = 1; k <= ResourceCount; ++k) {
        if (const auto message = errorOf([&] { values[k] = textToFloat(texts[k - 1]); }))
            return {k, *message};
    }
    return {0, {}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::enterScratchFolder();
    setDecimalSeparator(size % 2 ? u'.' : u',');
    fuzz::writeFile("cena", data, size);
    fuzz::writeFile("kvota", data, size);
    fuzz::writeFile("koef", data, size);

    QStringList texts;
    const auto textsError = errorOf([&] { texts = readValueTexts(QStringLiteral("Cena")); });
    fuzz::check(!textsError && texts.size() == ResourceCount, "eleven texts, never an error");
    const auto lines = fuzz::referenceLines(fuzz::dataPart(data, size));
    for (int k = 0; k < ResourceCount; ++k) {
        const QString expected =
            static_cast<std::size_t>(k) < lines.size() ? fromCp1251(lines[static_cast<std::size_t>(k)]) : QString();
        fuzz::check(texts[k] == expected, "text of a line as the reading rule gives it", QString::number(k + 1));
    }

    std::array<double, ResourceCount + 1> values{};
    const auto [bad, message] = firstBadLine(texts, values);

    static Exchange* state = new Exchange;
    fill(state->worldPrices);
    fill(state->quotas);
    const auto pricesError = errorOf([&] { loadWorldPrices(*state); });
    const auto quotasError = errorOf([&] { loadQuotas(*state); });
    fuzz::check(pricesError == quotasError, "world prices and quotas read alike");
    fuzz::check(pricesError.has_value() == (bad != 0), "the readers fail exactly when a line is not a number");
    if (pricesError)
        fuzz::check(*pricesError == message, "the message names the first bad line", *pricesError);
    for (int k = 1; k <= ResourceCount; ++k) {
        const double expected = bad == 0 || k < bad ? values[k] : Untouched;
        fuzz::check(fuzz::sameBits(state->worldPrices[k], expected) && fuzz::sameBits(state->quotas[k], expected),
                    "each entry is the converted line, entries from the bad line on untouched", QString::number(k));
    }

    double coefficient = 0;
    const auto coefficientError = errorOf([&] { coefficient = readCoefficient(); });
    const auto firstError = errorOf([&] { values[0] = textToFloat(texts[0]); });
    fuzz::check(coefficientError == firstError, "the coefficient is the first line");
    if (!coefficientError)
        fuzz::check(fuzz::sameBits(coefficient, values[0]), "the coefficient's value");

    if (pricesError)
        return 0;
    QByteArray bytes;
    const auto writeError = errorOf([&] { bytes = tableBytes(state->worldPrices); });
    fuzz::check(!writeError, "a table read from a file can be written", writeError.value_or(QString()));
    fuzz::writeFile("cena", bytes);
    fill(state->worldPrices);
    const auto againError = errorOf([&] { loadWorldPrices(*state); });
    fuzz::check(!againError, "a written table reads back", againError.value_or(QString()));
    for (int k = 1; k <= ResourceCount; ++k)
        fuzz::check(
            fuzz::sameReadBack(state->worldPrices[k], fuzz::round15(values[k])), "value rounded to 15 digits",
            QStringLiteral("%1: %2 -> %3").arg(k).arg(values[k], 0, 'g', 17).arg(state->worldPrices[k], 0, 'g', 17));
    fuzz::check(tableBytes(state->worldPrices) == bytes, "a second write gives the same bytes");
    return 0;
}
