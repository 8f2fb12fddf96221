#include "core/base/Encoding.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

using namespace birzha;

// The code page is built into the program; Qt's own codec, where this Qt has one, must agree with it
// on every byte, both ways.
class TestEncoding : public QObject
{
    Q_OBJECT
private slots:
    void everyByteAsQtsCodecHasIt()
    {
        QStringDecoder decoder("windows-1251");
        if (!decoder.isValid())
            QSKIP("this Qt has no Windows-1251 codec to compare with");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            QStringDecoder decode("windows-1251");
            const QString expected = decode(QByteArrayView(&byte, 1));
            QVERIFY2(!decode.hasError() && expected.size() == 1, qPrintable(QString::number(b, 16)));
            const QString got = fromCp1251(QByteArrayView(&byte, 1));
            QCOMPARE(got, expected);
            QStringEncoder encode("windows-1251");
            const QByteArray back = encode(expected);
            QCOMPARE(back, QByteArray(1, byte));
            QCOMPARE(toCp1251(got), back);
        }
    }

    // Characters the code page lacks are refused, wherever they lie.
    void charactersOutsideTheCodePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Greek") << QStringLiteral("Ελλάδα");
        QTest::newRow("Latin-1 letter") << QStringLiteral("é");
        QTest::newRow("beyond the table") << QString(QChar(0x2200));
        QTest::newRow("last character") << QString(QChar(0xFFFF));
    }
    void charactersOutsideTheCodePage()
    {
        QFETCH(QString, text);
        QVERIFY(!isStorable(text));
        char out[16];
        QVERIFY(encodeStorable(text, out) == nullptr);
        QCOMPARE(toCp1251(text), QByteArray(text.size(), '?'));
    }
};

QTEST_APPLESS_MAIN(TestEncoding)
#include "tst_core_encoding.moc"
