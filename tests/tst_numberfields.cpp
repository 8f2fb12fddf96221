// A number typed into a window that is not one: wherever the windows convert what the operator typed,
// the message is the conversion's own, word for word, and the text beneath it names the field by the
// caption the window shows and the decimal separator in force.
#include "tests/support/TestSupport.h"

#include "core/files/DataFiles.h"
#include "ui/windows/ResourceValues.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit10.h"
#include "ui/windows/Unit12.h"
#include "ui/windows/Unit13.h"
#include "ui/windows/Unit14.h"
#include "ui/windows/Unit15.h"
#include "ui/windows/Unit16.h"
#include "ui/windows/Unit2.h"
#include "ui/windows/Unit3.h"
#include "ui/windows/Unit4.h"
#include "ui/windows/Unit5.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

// The places where a typed number is converted, each reached as the operator reaches it.
enum Place {
    LotPrice,         // bid entry: "Цена за все"
    UnitPrice,        // bid entry: "Цена за ед."
    EntryQuantity,    // bid entry: "Количество", pricing
    PreviewQuantity,  // bid entry: "Количество" of the preview, posting
    PreviewPrice,     // bid entry: "Цена" of the preview, posting
    WithdrawSale,     // withdrawal lookup on the sale board
    WithdrawPurchase, // withdrawal lookup on the purchase board
    BuyLookup,        // "Купить" lookup
    SellLookup,       // "Продать" lookup
    OrderNumber,      // the order window's lookup
    PriceEditor,      // "Изменить цены", a row
    QuotaEditor,      // "Квоты на ресурс", a row
};

// Acts at the place with the text typed into its field; returns the window, or nullptr when it did not
// come up.
TForm* act(Place place, const QString& typed)
{
    const auto open = [](const char* button, TForm* form) { return openFromMainWindow(button, form) ? form : nullptr; };
    TForm* form = nullptr;
    switch (place) {
    case LotPrice:
    case EntryQuantity:
        if (!(form = open("Button1", Form3)))
            return nullptr;
        type(form, "Edit5", place == LotPrice ? typed : u"100"_s);
        type(form, "Edit1", place == EntryQuantity ? typed : u"10"_s);
        click(form, "Button3");
        return form;
    case UnitPrice:
        if (!(form = open("Button2", Form4)))
            return nullptr;
        click(form, "RadioButton2");
        type(form, "Edit6", typed);
        type(form, "Edit1", u"10"_s);
        click(form, "Button3");
        return form;
    case PreviewQuantity:
    case PreviewPrice:
        if (!(form = open("Button2", Form4)))
            return nullptr;
        pick(form, "ComboBox1", 0);
        type(form, "Edit3", place == PreviewQuantity ? typed : u"10"_s);
        type(form, "Edit4", place == PreviewPrice ? typed : u"100"_s);
        click(form, "Button1");
        return form;
    case WithdrawSale:
    case WithdrawPurchase:
    case BuyLookup:
    case SellLookup: {
        const char* button = place == WithdrawSale       ? "Button7"
                             : place == WithdrawPurchase ? "Button8"
                             : place == BuyLookup        ? "Button6"
                                                         : "Button5";
        TForm* window = place == BuyLookup    ? static_cast<TForm*>(Form13)
                        : place == SellLookup ? static_cast<TForm*>(Form14)
                                              : static_cast<TForm*>(Form2);
        if (!(form = open(button, window)))
            return nullptr;
        type(form, "Edit1", typed);
        click(form, "Button1");
        return form;
    }
    case OrderNumber:
        if (!open("BitBtn4", Form15))
            return nullptr;
        click(Form15, "BitBtn1");
        if (!waitForActiveWindow(Form16))
            return nullptr;
        form = Form16;
        type(form, "Edit1", typed);
        click(form, "Button1");
        return form;
    case PriceEditor:
    case QuotaEditor:
        if (!(form = open(place == PriceEditor ? "Button10" : "Button11",
                          place == PriceEditor ? static_cast<TForm*>(Form12) : static_cast<TForm*>(Form10))))
            return nullptr;
        type(form, "Edit3", typed);
        click(form, "BitBtn1");
        return form;
    }
    return nullptr;
}

} // namespace

class NumberFieldsTest : public QObject
{
    Q_OBJECT
private slots:
    void typedTextThatIsNoNumberNamesItsField_data();
    void typedTextThatIsNoNumberNamesItsField();
};

void NumberFieldsTest::typedTextThatIsNoNumberNamesItsField_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    const QChar comma(u','), point(u'.');
    const QString invalid = u"'%1' is not a valid floating point value"_s;
    const QString notInteger = u"'%1' is not a valid integer value"_s;
    const QString fraction = u"Поле «%1». Десятичный разделитель: «%2»."_s;
    const QString whole = u"Поле «%1». Нужно целое число."_s;
    const auto row = [&](const char* name, Place place, QChar separator, const QString& typed, const QString& message,
                         const QString& caption, bool fractionAllowed) {
        QTest::newRow(name) << int(place) << separator << typed << message.arg(typed)
                            << (fractionAllowed ? fraction.arg(caption, separator) : whole.arg(caption));
    };
    row("price of the lot", LotPrice, comma, u"125.5"_s, invalid, u"Цена за все"_s, true);
    row("price of the lot, '.' in force", LotPrice, point, u"125,5"_s, invalid, u"Цена за все"_s, true);
    row("price of one unit", UnitPrice, comma, u"125.5"_s, invalid, u"Цена за ед."_s, true);
    row("quantity", EntryQuantity, comma, u"12.5"_s, invalid, u"Количество"_s, true);
    // The preview's quantity is checked as it is typed: its reason stands beside it, "Принять" is off and
    // no box comes up (the detail is then empty).
    QTest::newRow("quantity of the preview")
        << int(PreviewQuantity) << point << u"12,5"_s << u"Количество: «12,5» — не число"_s << QString();
    row("price of the preview", PreviewPrice, comma, u"125.5"_s, invalid, u"Цена"_s, true);
    QTest::newRow("quantity of the preview beyond 32 bits")
        << int(PreviewQuantity) << comma << u"3E10"_s << u"Количество: «3E10» — вне допустимого диапазона"_s
        << QString();
    row("withdrawal, sale board", WithdrawSale, comma, u"1.5"_s, invalid, u"Номер заявки на продажу"_s, true);
    row("withdrawal, purchase board", WithdrawPurchase, point, u"1,5"_s, invalid, u"Номер заявки на покупку"_s, true);
    row("Купить", BuyLookup, comma, u"1.5"_s, invalid, u"Номер заявки на продажу"_s, true);
    row("Продать", SellLookup, comma, u"1.5"_s, invalid, u"Номер заявки на покупку"_s, true);
    row("order number", OrderNumber, comma, u"1.5"_s, notInteger, u"Номер заказа"_s, false);
    row("world price", PriceEditor, comma, u"125.5"_s, invalid, resourceName(3), true);
    row("quota", QuotaEditor, point, u"125,5"_s, invalid, resourceName(3), true);
}

void NumberFieldsTest::typedTextThatIsNoNumberNamesItsField()
{
    QFETCH(int, place);
    QFETCH(QChar, separator);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    Program program(separator);
    program.dir.writeSampleFiles();
    const QStringList files{u"cena"_s, u"kvota"_s, u"zakaz"_s};
    QList<QByteArray> before;
    for (const QString& file : files)
        before << program.dir.read(file);

    TForm* form = act(Place(place), typed);
    QVERIFY(form);
    if (place == PreviewQuantity) {
        QCOMPARE(program.errors.messages, QStringList());
        QCOMPARE(control<QLabel>(form, "Edit3Reason")->text(), message);
        QVERIFY(!control<QPushButton>(form, "Button1")->isEnabled());
    } else {
        QCOMPARE(program.errors.messages, QStringList{message});
        QCOMPARE(program.errors.details, QStringList{detail});
    }
    QVERIFY(form->isVisible()); // the operator stays where the number was typed
    // Nothing was posted, booked or written.
    QCOMPARE(exchange.nextSellBid, 1);
    QCOMPARE(exchange.nextBuyBid, 1);
    QCOMPARE(exchange.nextOrder, 1);
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(program.dir.read(files[i]), before[i]);
}

QTEST_MAIN(NumberFieldsTest)
#include "tst_numberfields.moc"
