#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string_view>

namespace birzha {

// The decimal separator of number text. Set once at start-up from QLocale::system(); tests set ',' or '.'.
void setDecimalSeparator(QChar separatorChar);
QChar decimalSeparator();

// Integer to text: decimal digits, a leading '-' for negatives.
QString intToText(std::int32_t value);

// Floating point to text, general format: at most 15 significant digits, fixed notation for
// 0.0001 <= |v| < 1e15, otherwise scientific ("1E-5", "1,5E20"). Zero is "0".
QString floatToText(double value);

// The number texts written straight into a buffer, in Windows-1251, for the data-file writers:
// intToBytes needs IntBytesMax bytes of room, floatToBytes FloatBytesMax; both return the end of what
// they wrote. floatToBytes returns nullptr when the text needs the decimal separator and Windows-1251
// lacks it.
constexpr int IntBytesMax = 11;
constexpr int FloatBytesMax = 32;
char* intToBytes(std::int32_t value, char* out);
char* floatToBytes(double value, char* out);

// Text to integer: optional leading blanks, optional sign, decimal digits in the 32-bit range or a
// hexadecimal number after "$", "x", "X", "0x", "0X" (1 to 8 digits, two's complement).
// Throws Error("'<text>' is not a valid integer value").
std::int32_t textToInt(QStringView text);

// Text to floating point with the current decimal separator; optional leading and trailing spaces,
// optional sign, optional exponent. Throws Error("'<text>' is not a valid floating point value").
double textToFloat(QStringView text);

// Floating-point rule, then the largest integer not greater than the value (2.7 -> 2, -0.5 -> -1).
// A floor outside the 32-bit range is refused with a message naming the text.
std::int32_t textToIntFloor(QStringView text);

// A number the operator typed into a field of a window, with the field's caption as the window shows
// it. A text that is not a number keeps the conversion's exact message; the detail beneath it names
// the field and, where a fraction is allowed, the decimal separator in force (typedNumberDetail).
struct TypedNumber
{
    QString text;
    QString caption;
};
double typedFloat(const TypedNumber& number);
std::int32_t typedInt(const TypedNumber& number);
std::int32_t typedIntFloor(const TypedNumber& number);
// A field that takes a whole number written with or without a zero fraction ("12", "12,0"): the reason
// it refuses the text as the operator types, in the operator's words and naming the field by its
// caption ("Количество: «12,5» — не целое число"); empty for a whole number of the 32-bit range.
QString wholeNumberProblem(const QString& text, const QString& caption);
// The whole number such a field holds. A text that is no number keeps the conversion's message and
// detail (typedFloat); a fraction or a number out of range is refused with wholeNumberProblem's reason.
std::int32_t typedWhole(const TypedNumber& number);
// A field that takes an integer as textToInt reads it (no fraction at all): the reason it refuses the
// text as the operator types, in the operator's words; empty for an integer.
QString integerProblem(const QString& text, const QString& caption);
// "Поле «Цена». Десятичный разделитель: «,»." (fraction false: the field takes whole numbers only).
QString typedNumberDetail(const QString& caption, bool fraction);
// "Десятичный разделитель: «,»." with the separator in force.
QString separatorNote();

// Byte-level forms of the two conversions for the data-file readers (ASCII digits need no decoding).
// On failure they throw the same messages, with the text decoded from Windows-1251.
std::int32_t bytesToInt(std::string_view bytes);
double bytesToFloat(std::string_view bytes);

// Division as the bid-entry windows do it: x / 0 with x != 0 throws "Floating point division by zero",
// 0 / 0 throws "Invalid floating point operation".
double divide(double dividend, double divisor);

} // namespace birzha
