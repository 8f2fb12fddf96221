/*
 * Checks the conversions between text and numbers, the zero rules of division and the clock text.
 * Most tests come in pairs: a slot ending in _data fills a table, and the slot of the same name
 * runs once per row, fetching the cells by column name. The decimal separator is shared state
 * outside the test class, so tests that depend on it set it before converting, and cleanup() puts
 * the comma back after a row. Conversions that exist for both QString and Windows-1251 bytes are
 * run on the same input and must agree on the value or on the error message.
 */
#include "core/base/Error.h"
#include "core/base/NumberText.h"
#include "core/base/TimeText.h"
#include "tests/support/DataDir.h"

#include <QDateTime>
#include <QTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace birzha;
using testsupport::messageOf;

namespace {

// Both ends of the 32-bit range, used for the last accepted rows; the first refused ones lie one
// step further out, such as 2147483648.
constexpr std::int32_t IntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t IntMax = std::numeric_limits<std::int32_t>::max();

// The same case under the other separator: ',' and '.' change places.
QString swapSeparators(QString text)
{
    // Both exchanges happen in one pass over the characters, so "1,2.3" becomes "1.2,3". Two
    // replacements run one after the other would turn the first result back and leave a single
    // kind of separator.
    for (QChar& c : text)
        c = c == u',' ? u'.' : c == u'.' ? u',' : c;
    return text;
}

// Borrows the array's storage without copying, so the array must outlive the view; callers pass a
// named local, not a temporary.
std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

// The slots share their names with the functions under test. Inside the class an unqualified
// floatToText would find the slot, which is why those calls are written with birzha::.
class TestNumberText : public QObject
{
    Q_OBJECT

private:
    // Adds a row as written (with ',') and the same row under '.'.
    template <class... Values> void addBoth(const char* name, const QString& text, Values... values)
    {
        // The first two cells are the separator and the text, so a table filled this way must
        // declare its columns in that order. The fold streams the remaining values left to right,
        // and Qt Test demands the exact column type: a double column needs 2.0, not 2.
        QTestData& comma = QTest::addRow("%s ,", name) << QChar(u',') << text;
        (comma << ... << values);
        // Only the text is swapped; the other values go in unchanged. A text that is wrong under
        // ',' stays wrong here: "1.5" becomes "1,5" and meets '.' as the separator.
        QTestData& point = QTest::addRow("%s .", name) << QChar(u'.') << swapSeparators(text);
        (point << ... << values);
    }

private slots:
    // Qt Test calls this after each run of a test function, which means after each data row, and
    // also when the row failed. Without it a row run under '.' would leave that separator to tests
    // that set none.
    void cleanup() { setDecimalSeparator(u','); }

    void floatToText_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        addBoth("fraction", u"12,5"_s, 12.5);
        addBoth("integer", u"2"_s, 2.0);
        addBoth("negative", u"-3"_s, -3.0);
        addBoth("small fixed", u"0,001"_s, 0.001);
        // The last value written without an exponent on the small side. The next row, 0.00009999,
        // is below 0.0001 and comes out as 9,999E-5.
        addBoth("smallest fixed", u"0,0001"_s, 0.0001);
        addBoth("just below fixed", u"9,999E-5"_s, 0.00009999);
        addBoth("tiny", u"1E-5"_s, 0.00001);
        addBoth("negative tiny", u"-1,5E-7"_s, -1.5e-7);
        addBoth("largest fixed", u"999999999999999"_s, 999999999999999.0);
        // The notation depends on the rounded value. Sixteen digits are cut to fifteen,
        // 999999999999999.9 rounds up to a one with fifteen zeros, and that is already past the
        // largest fixed form in the row above.
        addBoth("rounds up to 1E15", u"1E15"_s, 999999999999999.9);
        addBoth("ten to the fifteenth", u"1E15"_s, 1e15);
        addBoth("large", u"1,5E20"_s, 1.5e20);
        addBoth("fifteen digits", u"333,333333333333"_s, 1000.0 / 3);
        // In binary the sum is about 0.30000000000000004. The stray digit lies beyond the
        // fifteenth significant one, so the text is plain 0,3.
        addBoth("binary noise rounded away", u"0,3"_s, 0.1 + 0.2);
        // Fifteen significant digits are 1,23456789012345 and the rest begins with 678, so the
        // last kept digit goes up from 5 to 6.
        addBoth("round half at 15th digit", u"1,23456789012346E17"_s, 123456789012345678.0);
        addBoth("trailing integer zeros", u"120000"_s, 120000.0);
        addBoth("zero", u"0"_s, 0.0);
        // The sign of a negative zero is dropped; a text of "-0" would fail this row.
        addBoth("negative zero", u"0"_s, -0.0);
        addBoth("near the largest double", u"1,7976931348623E308"_s, 1.7976931348623e308);
        // The largest double is about 1.7976931348623157E308, which ordinary rounding to fifteen
        // digits would turn into 1,79769313486232E308. That exceeds the range and textToFloat()
        // refuses it, so the last digit stays 1 and the text can be read back. The next row holds
        // the same for the negative end.
        addBoth("largest double rounds down", u"1,79769313486231E308"_s, std::numeric_limits<double>::max());
        addBoth("lowest double rounds up", u"-1,79769313486231E308"_s, std::numeric_limits<double>::lowest());
        addBoth("smallest denormal", u"4,94065645841247E-324"_s, std::numeric_limits<double>::denorm_min());
        addBoth("huge exponent", u"1E100"_s, 1e100);
    }
    void floatToText()
    {
        QFETCH(QChar, separator);
        QFETCH(QString, text);
        QFETCH(double, value);
        setDecimalSeparator(separator);
        // Texts are compared here, so the digits must match exactly, unlike a comparison of two
        // doubles, where QCOMPARE allows a small relative difference.
        QCOMPARE(birzha::floatToText(value), text);
        // What is written reads back as the value it shows.
        QCOMPARE(birzha::floatToText(birzha::textToFloat(text)), text);
    }

    void textToFloat_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Filler in the refused rows: the test looks at the value only when valid is true.
        QTest::addColumn<double>("value");
        addBoth("fraction", u"12,5"_s, true, 12.5);
        addBoth("plus", u"+12,5"_s, true, 12.5);
        addBoth("minus", u"-12,5"_s, true, -12.5);
        addBoth("blanks around", u"   12,5  "_s, true, 12.5);
        addBoth("leading zeros", u"007"_s, true, 7.0);
        addBoth("separator last", u"5,"_s, true, 5.0);
        addBoth("separator first", u",5"_s, true, 0.5);
        // Digits on one side of the separator are enough, also after a sign: -0.5 times ten gives
        // -5. A separator with no digit at all is refused further down.
        addBoth("signed separator first", u"-,5e1"_s, true, -5.0);
        addBoth("exponent", u"1E3"_s, true, 1000.0);
        addBoth("small e and plus", u"2e+3"_s, true, 2000.0);
        addBoth("negative exponent", u"1,5E-3"_s, true, 0.0015);
        addBoth("largest", u"1,7976931348623157E308"_s, true, std::numeric_limits<double>::max());
        // Too small a number is accepted and becomes zero, while too large a number, such as 1E309
        // below, is an error.
        addBoth("underflow is zero", u"1E-400"_s, true, 0.0);
        // The text is 123 characters long, a one, 120 zeros and ",0", so a conversion through a
        // short fixed buffer would fail here.
        addBoth("long text", u"1"_s + QString(120, u'0') + u",0"_s, true, 1e120);
        addBoth("empty", u""_s, false, 0.0);
        addBoth("blanks only", u"   "_s, false, 0.0);
        addBoth("separator alone", u","_s, false, 0.0);
        addBoth("sign alone", u"-"_s, false, 0.0);
        addBoth("exponent without digits before", u"E5"_s, false, 0.0);
        addBoth("exponent without digits", u"5E"_s, false, 0.0);
        addBoth("exponent sign only", u"5E+"_s, false, 0.0);
        addBoth("other separator", u"1.5"_s, false, 0.0);
        addBoth("two separators", u"1,2,3"_s, false, 0.0);
        addBoth("fraction in exponent", u"1E3,5"_s, false, 0.0);
        addBoth("group blank", u"1 000"_s, false, 0.0);
        addBoth("blank inside exponent", u"1,5 E3"_s, false, 0.0);
        addBoth("blank after sign", u"- 5"_s, false, 0.0);
        addBoth("two signs", u"+-5"_s, false, 0.0);
        // Only the blank counts as padding. A tab before or after the digits makes the text
        // invalid, although many library parsers skip it as white space.
        addBoth("tab is no blank", u"\t5"_s, false, 0.0);
        addBoth("trailing tab", u"5\t"_s, false, 0.0);
        addBoth("trailing letter", u"12,5a"_s, false, 0.0);
        // The last character is the Cyrillic letter, not a Latin p. It exists in Windows-1251, so
        // the byte conversion receives it as one byte and must still show it as the same letter in
        // its message.
        addBoth("cyrillic", u"12,5р"_s, false, 0.0);
        addBoth("overflow", u"1E309"_s, false, 0.0);
        addBoth("negative overflow", u"-2E308"_s, false, 0.0);
        // One unit more in the fifteenth digit than the largest double allows. The nearest result
        // would be infinity, so this is refused as an overflow.
        addBoth("largest double rounded up", u"1,79769313486232E308"_s, false, 0.0);
        // The C library's strtod() takes "inf", "nan" and hexadecimal input; here these three rows
        // must fail.
        addBoth("infinity", u"inf"_s, false, 0.0);
        addBoth("not a number", u"nan"_s, false, 0.0);
        addBoth("hexadecimal", u"0x10"_s, false, 0.0);
    }
    void textToFloat()
    {
        QFETCH(QChar, separator);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        setDecimalSeparator(separator);
        const QByteArray bytes = testsupport::cp1251(text);
        if (valid) {
            QCOMPARE(birzha::textToFloat(text), value);
            QCOMPARE(bytesToFloat(view(bytes)), value);
        } else {
            // The message quotes the text exactly as given, padding included, so three blanks
            // appear as three blanks between the quotes.
            const QString expected = QStringLiteral("'%1' is not a valid floating point value").arg(text);
            QCOMPARE(messageOf([&] { birzha::textToFloat(text); }), expected);
            QCOMPARE(messageOf([&] { bytesToFloat(view(bytes)); }), expected);
        }
    }

    void textToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        // The text doubles as the row's name, so a text should appear once in the table, or a
        // failure could not be traced to its row.
        const auto ok = [](const char* text, int value) {
            QTest::newRow(text) << QString::fromUtf8(text) << true << value;
        };
        const auto bad = [](const char* text) { QTest::newRow(text) << QString::fromUtf8(text) << false << 0; };
        ok("0", 0);
        ok("42", 42);
        ok("-42", -42);
        ok("+42", 42);
        // Blanks are allowed in front only. "42 " is refused below, whereas textToFloat() takes
        // blanks on both sides.
        ok("   42", 42);
        ok("007", 7);
        ok("-0", 0);
        ok("2147483647", IntMax);
        ok("-2147483648", IntMin);
        ok("$10", 16);
        ok("x1f", 31);
        ok("X1F", 31);
        ok("0x7FFFFFFF", IntMax);
        // Hexadecimal digits fill the 32 bits directly, with no range check against the positive
        // limit: all bits set reads as -1, and $80000000 as the lowest integer.
        ok("0XFFFFFFFF", -1);
        ok("$80000000", IntMin);
        ok("$0", 0);
        ok("-$10", -16);
        ok("+$10", 16);
        ok("-0x1", -1);
        // The sign is applied after the digits are read: FFFFFFFF is -1, and its negation is 1.
        ok("-$FFFFFFFF", 1);
        ok("-$80000000", IntMin); // negated in 32 bits
        ok("$00000001", 1);
        bad("");
        bad("   ");
        bad("-");
        bad("2147483648");
        bad("-2147483649");
        // Too long even for a 64-bit integer, so this also catches an accumulator that wraps
        // around before the range is tested.
        bad("99999999999999999999");
        bad("42 ");
        bad("4 2");
        bad("1.5");
        bad("1,5");
        bad("1e3");
        bad("- 1");
        bad("+-1");
        bad("\t1");
        bad("$");
        bad("0x");
        bad("x");
        // Nine hexadecimal digits do not fit in 32 bits.
        bad("$123456789");
        bad("$G");
        bad("$-1");
        bad("0x 1");
        bad("12р");
    }
    void textToInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        const QByteArray bytes = testsupport::cp1251(text);
        if (valid) {
            QCOMPARE(birzha::textToInt(text), value);
            QCOMPARE(bytesToInt(view(bytes)), value);
        } else {
            const QString expected = QStringLiteral("'%1' is not a valid integer value").arg(text);
            QCOMPARE(messageOf([&] { birzha::textToInt(text); }), expected);
            QCOMPARE(messageOf([&] { bytesToInt(view(bytes)); }), expected);
        }
    }

    void intToText()
    {
        QCOMPARE(birzha::intToText(0), QStringLiteral("0"));
        QCOMPARE(birzha::intToText(-5), QStringLiteral("-5"));
        // The lowest integer has no positive counterpart in 32 bits, so writing it by negating
        // first and then adding a minus would overflow.
        QCOMPARE(birzha::intToText(IntMin), QStringLiteral("-2147483648"));
        QCOMPARE(birzha::intToText(1234567), QStringLiteral("1234567"));
    }

    void textToIntFloor_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("message"); // %1 stands for the text
        // The placeholder is filled in the test with the row's own text. A finished message would
        // be wrong in the '.' rows, because addBoth() swaps separators in the text but not in the
        // values that follow it.
        const QString range = QStringLiteral("Число '%1' вне допустимого диапазона");
        const QString invalid = QStringLiteral("'%1' is not a valid floating point value");
        addBoth("down", u"2,7"_s, 2, QString());
        // Rounding goes towards minus infinity: -0,5 gives -1, where cutting off the fraction
        // would give 0.
        addBoth("negative down", u"-0,5"_s, -1, QString());
        addBoth("whole", u"-3"_s, -3, QString());
        addBoth("exponent", u"1,5E2"_s, 150, QString());
        // The range applies to the floored result. 2147483647,9 floors to the largest integer and
        // passes, while -2147483648,5 floors to -2147483649 and is refused.
        addBoth("top of range", u"2147483647,9"_s, IntMax, QString());
        addBoth("bottom of range", u"-2147483648"_s, IntMin, QString());
        addBoth("below range", u"-2147483648,5"_s, 0, range);
        addBoth("above range", u"2147483648"_s, 0, range);
        addBoth("far above", u"1E300"_s, 0, range);
        addBoth("not a number", u"abc"_s, 0, invalid);
        addBoth("other separator", u"2.7"_s, 0, invalid);
    }
    void textToIntFloor()
    {
        QFETCH(QChar, separator);
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(QString, message);
        setDecimalSeparator(separator);
        if (message.isEmpty())
            QCOMPARE(birzha::textToIntFloor(text), value);
        else
            QCOMPARE(messageOf([&] { birzha::textToIntFloor(text); }), message.arg(text));
    }

    // A typed text keeps the conversion's message and value; only a failure gains the field as detail,
    // with the separator in force where a fraction is allowed.
    void typedNumbers_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("kind"); // float, int or floor
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        const QChar comma(u','), point(u'.');
        QTest::newRow("float, other separator") << comma << "float"
                                                << "125.5" << 0.0 << "'125.5' is not a valid floating point value"
                                                << "Поле «Цена». Десятичный разделитель: «,».";
        QTest::newRow("float, under '.'") << point << "float"
                                          << "125,5" << 0.0 << "'125,5' is not a valid floating point value"
                                          << "Поле «Цена». Десятичный разделитель: «.».";
        QTest::newRow("float read") << point << "float"
                                    << "125.5" << 125.5 << ""
                                    << "";
        QTest::newRow("floor, not a number") << comma << "floor"
                                             << "x" << 0.0 << "'x' is not a valid floating point value"
                                             << "Поле «Цена». Десятичный разделитель: «,».";
        QTest::newRow("floor, out of range") << comma << "floor"
                                             << "3E10" << 0.0 << "Число '3E10' вне допустимого диапазона"
                                             << "Поле «Цена». Десятичный разделитель: «,».";
        QTest::newRow("floor read") << comma << "floor"
                                    << "2,7" << 2.0 << ""
                                    << "";
        QTest::newRow("int, a fraction") << comma << "int"
                                         << "2,5" << 0.0 << "'2,5' is not a valid integer value"
                                         << "Поле «Цена». Нужно целое число.";
        QTest::newRow("int read") << comma << "int"
                                  << "$A" << 10.0 << ""
                                  << "";
        // This kind takes a fraction as long as it is zero, written with the separator in force,
        // so "12,0" gives 12.
        QTest::newRow("whole, a zero fraction") << comma << "whole"
                                                << "12,0" << 12.0 << ""
                                                << "";
        QTest::newRow("whole, a zero fraction, '.'") << QChar(u'.') << "whole"
                                                     << "-12.00" << -12.0 << ""
                                                     << "";
        QTest::newRow("whole, a fraction") << comma << "whole"
                                           << "12,5" << 0.0 << "Цена: «12,5» — не целое число"
                                           << "Поле «Цена». Нужно целое число.";
        // The wrong separator fails as a number before wholeness is considered, so the detail
        // names the separator and not the need for a whole number.
        QTest::newRow("whole, the other separator") << comma << "whole"
                                                    << "12.5" << 0.0 << "'12.5' is not a valid floating point value"
                                                    << "Поле «Цена». Десятичный разделитель: «,».";
        // The same text as in the floor row above, but here the message itself names the field and
        // the detail asks for a whole number.
        QTest::newRow("whole, out of range") << comma << "whole"
                                             << "3E10" << 0.0 << "Цена: «3E10» — вне допустимого диапазона"
                                             << "Поле «Цена». Нужно целое число.";
    }
    void typedNumbers()
    {
        QFETCH(QChar, separator);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        setDecimalSeparator(separator);
        const TypedNumber typed{text, QStringLiteral("Цена")};
        // Stays 0 when the conversion throws, which is why the failing rows list 0.0 as their
        // value.
        double got = 0;
        const Error e = testsupport::errorOf([&] {
            // Any kind other than the three named ones is taken as floor. The integer results
            // widen to double, which holds every 32-bit integer exactly.
            got = kind == u"float"_s   ? typedFloat(typed)
                  : kind == u"int"_s   ? typedInt(typed)
                  : kind == u"whole"_s ? typedWhole(typed)
                                       : typedIntFloor(typed);
        });
        QCOMPARE(e.message(), message);
        QCOMPARE(e.detail(), detail);
        QCOMPARE(got, value);
    }

    void divide_data()
    {
        QTest::addColumn<double>("dividend");
        QTest::addColumn<double>("divisor");
        QTest::addColumn<double>("quotient");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << 7.5 << 2.5 << 3.0 << QString();
        QTest::newRow("zero dividend") << 0.0 << 5.0 << 0.0 << QString();
        // A zero divisor raises an error where IEEE arithmetic would return an infinity. Negative
        // zero compares equal to zero and is treated the same, and zero by zero has a message of
        // its own.
        QTest::newRow("by zero") << 6.0 << 0.0 << 0.0 << QStringLiteral("Floating point division by zero");
        QTest::newRow("negative by zero") << -6.0 << 0.0 << 0.0 << QStringLiteral("Floating point division by zero");
        QTest::newRow("by negative zero") << 6.0 << -0.0 << 0.0 << QStringLiteral("Floating point division by zero");
        QTest::newRow("zero by zero") << 0.0 << 0.0 << 0.0 << QStringLiteral("Invalid floating point operation");
    }
    void divide()
    {
        QFETCH(double, dividend);
        QFETCH(double, divisor);
        QFETCH(double, quotient);
        QFETCH(QString, message);
        if (message.isEmpty())
            QCOMPARE(birzha::divide(dividend, divisor), quotient);
        else
            QCOMPARE(messageOf([&] { birzha::divide(dividend, divisor); }), message);
    }

    void timeFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("withoutZone");
        QTest::newRow("zone last") << "HH:mm:ss t"
                                   << "HH:mm:ss";
        QTest::newRow("zone first") << "t HH:mm:ss"
                                    << "HH:mm:ss";
        QTest::newRow("long zone") << "HH:mm:ss tttt"
                                   << "HH:mm:ss";
        QTest::newRow("after AM/PM") << "h:mm:ss AP t"
                                     << "h:mm:ss AP";
        // Whatever only served to set the zone off goes with it: the brackets and the blank here,
        // the comma in the next row. In the middle of a format one blank must remain between the
        // neighbours.
        QTest::newRow("in brackets") << "H:mm:ss (t)"
                                     << "H:mm:ss";
        QTest::newRow("after comma") << "h:mm:ss AP, t"
                                     << "h:mm:ss AP";
        QTest::newRow("in the middle") << "HH:mm t ss"
                                       << "HH:mm ss";
        // In Qt's time formats a text in single quotes is literal, so a t inside quotes is not a
        // zone and has to survive.
        QTest::newRow("quoted t stays") << "HH 'h' mm 'min' ss 's' t"
                                        << "HH 'h' mm 'min' ss 's'";
        QTest::newRow("quoted word with t") << "'at' H:mm:ss t"
                                            << "'at' H:mm:ss";
        QTest::newRow("no zone") << "H.mm.ss"
                                 << "H.mm.ss";
    }
    void timeFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, withoutZone);
        QCOMPARE(timeFormatWithoutZone(format), withoutZone);
    }

    void timeText()
    {
        const QTime time(21, 5, 7);
        QCOMPARE(birzha::timeText(time, QLocale(QLocale::German, QLocale::Germany)), u"21:05:07"_s);
        QCOMPARE(birzha::timeText(time, QLocale(QLocale::Russian, QLocale::Russia)), u"21:05:07"_s);
        // A morning hour in a twelve-hour locale shows both the AM mark and the hour without a
        // leading zero; naming the locale keeps the result independent of the machine.
        QCOMPARE(birzha::timeText(QTime(9, 5, 7), QLocale(QLocale::English, QLocale::UnitedStates)), u"9:05:07 AM"_s);
        QCOMPARE(birzha::timeText(time, QLocale(QLocale::Spanish, QLocale::Spain)), u"21:05:07"_s);

        // The stamp is the time of the call in the system locale's form, without the zone.
        const QTime before = QTime::currentTime();
        // The call lies between two clock readings, so the stamp may match either one if the
        // second changes in between.
        const QString now = timeTextNow();
        const QTime after = QTime::currentTime();
        QVERIFY2(now == birzha::timeText(before) || now == birzha::timeText(after), qPrintable(now));
        const QString zone = QDateTime::currentDateTime().timeZoneAbbreviation();
        // An empty abbreviation has to be let through first, because contains() is true for an
        // empty string and the check would then fail.
        QVERIFY2(zone.isEmpty() || !now.contains(zone), qPrintable(now));
    }
};

// Runs the tests without creating an application object, so nothing added here may rely on one,
// such as an event loop.
QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_core_numbertext.moc"
