#include "tests/support/Builders.h"
#include "tests/support/TestSupport.h"

#include "core/base/Encoding.h"
#include "core/base/NumberText.h"
#include "core/files/DataFiles.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Mnemonics.h"
#include "ui/windows/ExchangeDeal.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit15.h"
#include "ui/windows/Unit16.h"
#include "ui/windows/Unit5.h"
#include "ui/windows/Unit6.h"

#include <QAbstractItemView>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

ExchangeDealForm* dealForm(int n)
{
    return n == 5 ? static_cast<ExchangeDealForm*>(Form5) : static_cast<ExchangeDealForm*>(Form6);
}

// Leaves for the main window and comes back, so that the window's activation runs again.
bool comeBack(QWidget* form)
{
    return activate(Form1) && activate(form);
}

void setLine(const DataDir& dir, const QString& file, int line, const QString& text)
{
    QStringList lines = QString::fromLatin1(dir.read(file)).split(u"\r\n"_s);
    lines.removeLast();
    lines[line - 1] = text;
    dir.writeLines(file, lines);
}

// Types as the operator does; texts beyond ASCII, which the test keyboard cannot type, are pasted.
void enter(QWidget* form, const char* edit, const QString& text)
{
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        type(form, edit, text);
    else
        control<QLineEdit>(form, edit)->setText(text);
}

} // namespace

class DealsTest : public QObject
{
    Q_OBJECT
private slots:
    void dealWindowsStartAsBuilt_data();
    void dealWindowsStartAsBuilt();
    void activationRefillsTheStatePicker();
    void resourcePickerDropsDownWhole_data();
    void resourcePickerDropsDownWhole();
    void pickingAResourceShowsItsQuotaAndPriceAsWritten();
    void quantityCheck_data();
    void quantityCheck();
    void quantityWithNoResourcePicked();
    void activationRereadsThePickedResourcesFigures();
    void quotaTestFollowsTyping();
    void aPaymentOrderAlreadyBookedIsNoted();
    void bookingFillsTheOrder_data();
    void bookingFillsTheOrder();
    void bookingsAreNumberedInTurnAndNothingIsReset();
    void refusedBookingChangesNothing_data();
    void refusedBookingChangesNothing();

    void listShowsOpenOrdersPacked();
    void listKeepsItsRowsWhenTheFileIsBad();
    void orderWindowModes_data();
    void orderWindowModes();
    void anOpenOrderWindowSwitchesMode();
    void theOrderActedOnIsTheOneShown();
    void lookupShowsTheSlot_data();
    void lookupShowsTheSlot();
    void actingWithoutAnOpenOrderIsRefused();
    void theSelectedOrderIsTheOneTheOrderWindowStartsWith_data();
    void theSelectedOrderIsTheOneTheOrderWindowStartsWith();
    void failedCompletionKeepsTheWindowOpen();

    void bookCompleteAndDeleteEndToEnd();
};

void DealsTest::dealWindowsStartAsBuilt_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QStringList>("texts"); // Label1, Label2, BitBtn1
    QTest::addColumn<QString>("priceCaption");
    QTest::addColumn<QString>("paymentCaption");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QStringList>("values"); // RzLabel1..3: nothing until a resource is picked
    QTest::newRow("Form5") << 5 << QStringList{u"Покупка ресурса у биржи"_s, u"Государство-покупатель"_s, u"Купить "_s}
                           << "Label7"
                           << "Label9"
                           << "Номер платежки" << QStringList{u""_s, u""_s, u""_s};
    QTest::newRow("Form6") << 6 << QStringList{u"Продажа ресурса бирже"_s, u"Государство-продавец"_s, u"Продать"_s}
                           << "Label8"
                           << "Label7"
                           << "Номер платежного поручения" << QStringList{u""_s, u""_s, u""_s};
}

void DealsTest::dealWindowsStartAsBuilt()
{
    QFETCH(int, form);
    QFETCH(QStringList, texts);
    QFETCH(QString, priceCaption);
    QFETCH(QString, paymentCaption);
    QFETCH(QString, payment);
    QFETCH(QStringList, values);
    Program program;
    ExchangeDealForm* f = dealForm(form);

    QCOMPARE(f->Label1->text(), texts[0]);
    QCOMPARE(f->Label2->text(), texts[1]);
    QCOMPARE(plainCaption(f->BitBtn1), texts[2]);
    QCOMPARE(plainCaption(f->BitBtn2), u"Отмена"_s);
    QCOMPARE(control<QLabel>(f, qPrintable(priceCaption))->text(), u"мир.цена"_s);
    QCOMPARE(control<QLabel>(f, qPrintable(paymentCaption))->text(), payment);
    QCOMPARE(control<QGroupBox>(f, "GroupBox1")->title(), u"Информация о ресурсе"_s);
    const QStringList captions{f->Label3->text(), f->Label4->text(), f->Label6->text(), f->Label5->text()};
    QCOMPARE(captions, QStringList({u"Тип ресурса"_s, u"Кол-во"_s, u"Квота"_s, u"Цена"_s}));
    QCOMPARE(QStringList({f->RzLabel1->text(), f->RzLabel2->text(), f->RzLabel3->text()}), values);
    QCOMPARE(f->ComboBox2->count(), 11);
    QCOMPARE(f->ComboBox2->itemText(4), u"Технологии"_s);
    QCOMPARE(f->ComboBox2->currentIndex(), -1);
    QCOMPARE(f->ComboBox1->currentIndex(), -1);
    QVERIFY(f->Edit3->text().isEmpty() && f->Edit4->text().isEmpty());
    QVERIFY(f->BitBtn1->isEnabled());
    QVERIFY(!hasAlarm(f->Edit3));

    QCOMPARE(textColour(f->Label1), Navy);
    QVERIFY(f->Label1->font().bold());
    QCOMPARE(textColour(f->RzLabel2), Blue);
    QCOMPARE(f->BitBtn1->palette().color(QPalette::ButtonText), Green);
    QCOMPARE(f->BitBtn2->palette().color(QPalette::ButtonText), Red);
}

// The state picker follows "spisok" at every activation, and only a file read in full replaces it.
void DealsTest::activationRefillsTheStatePicker()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(openFromMainWindow("BitBtn3", Form6));
    QComboBox* states = Form6->ComboBox1;
    QCOMPARE(states->count(), 3);
    QCOMPARE(states->itemText(1), u"Борея"_s);
    pick(Form6, "ComboBox1", 1);

    program.dir.writeLines(u"spisok"_s, {u"Гардария"_s, u"Дельта"_s});
    QVERIFY(comeBack(Form6));
    QCOMPARE(states->count(), 2);
    QCOMPARE(states->currentIndex(), -1);
    QCOMPARE(states->currentText(), QString()); // no longer picked, so no longer shown
    QCOMPARE(selectedText(states), QString());

    program.dir.remove(u"spisok"_s);
    QVERIFY(comeBack(Form6));
    QCOMPARE(program.errors.take(), QStringList{u"File not found"_s});
    QCOMPARE(states->count(), 2);
    QCOMPARE(states->itemText(1), u"Дельта"_s);
}

void DealsTest::resourcePickerDropsDownWhole_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("Купить у биржи") << 5;
    QTest::newRow("Продать бирже") << 6;
}

// The eleven resources show at once when the picker drops down: no scrolling to reach the last.
void DealsTest::resourcePickerDropsDownWhole()
{
    QFETCH(int, form);
    Program program;
    program.dir.writeSampleFiles();
    ExchangeDealForm* f = dealForm(form);
    QVERIFY(openFromMainWindow(form == 5 ? "BitBtn2" : "BitBtn3", f));
    QComboBox* picker = f->ComboBox2;
    QCOMPARE(picker->count(), ResourceCount);
    QVERIFY(picker->maxVisibleItems() >= ResourceCount);
    picker->showPopup();
    QAbstractItemView* list = picker->view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    QCOMPARE(list->verticalScrollBar()->maximum(), 0);
    const QRect last = list->visualRect(list->model()->index(ResourceCount - 1, 0));
    QVERIFY(list->viewport()->rect().contains(last));
    picker->hidePopup();
}

void DealsTest::pickingAResourceShowsItsQuotaAndPriceAsWritten()
{
    Program program;
    program.dir.writeSampleFiles();
    setLine(program.dir, u"cena"_s, 3, u"030,50"_s); // read as "Cena" and "Kvota": the same files
    setLine(program.dir, u"kvota"_s, 3, u"300,0"_s);
    QVERIFY(openFromMainWindow("BitBtn2", Form5));
    TForm5* f = Form5;

    pick(f, "ComboBox2", 0);
    f->Edit3->setText(u"5"_s);
    QCOMPARE(f->RzLabel2->text(), u"50"_s);
    pick(f, "ComboBox2", 2);
    QCOMPARE(f->RzLabel1->text(), u"300,0"_s);
    QCOMPARE(f->RzLabel3->text(), u"030,50"_s);
    QCOMPARE(f->Edit3->text(), QString());
    QCOMPARE(f->RzLabel2->text(), QString());

    // A catalogue name typed in full counts as picked; any other text shows no quota and no price.
    f->ComboBox2->setEditText(u"Жилье"_s);
    QCOMPARE(f->RzLabel1->text(), u"900"_s);
    QCOMPARE(f->RzLabel3->text(), u"90"_s);
    f->Edit3->setText(u"2"_s);
    QTest::keyClick(f->ComboBox2->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(f->ComboBox2->currentText(), u"Жиль"_s);
    QCOMPARE(f->RzLabel1->text(), QString());
    QCOMPARE(f->RzLabel3->text(), QString());
    QCOMPARE(f->Edit3->text(), QString());
    QVERIFY(program.errors.messages.isEmpty());

    // The quota file is missing: the quantity, the sum and both figures are emptied, so that no other
    // resource's price shows, and a quantity typed now cannot be booked.
    pick(f, "ComboBox2", 1);
    f->Edit3->setText(u"3"_s);
    program.dir.remove(u"kvota"_s);
    pick(f, "ComboBox2", 3);
    QCOMPARE(program.errors.take(), QStringList{u"File not found"_s});
    QCOMPARE(f->Edit3->text(), QString());
    QCOMPARE(f->RzLabel2->text(), QString());
    QCOMPARE(f->RzLabel1->text(), QString());
    QCOMPARE(f->RzLabel3->text(), QString());
    type(f, "Edit3", u"3"_s);
    QVERIFY(program.errors.messages.isEmpty());
    QVERIFY(hasAlarm(f->Edit3));
    QVERIFY(!f->BitBtn1->isEnabled());
    QCOMPARE(f->Edit3->toolTip(), u"Квота и мир.цена не прочитаны: File not found"_s);
}

void DealsTest::quantityCheck_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quota");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("reason"); // empty: the field is white and the button usable
    QTest::newRow("at the quota") << 5 << u"10"_s << u"100"_s << u"100"_s << u"1000"_s << u""_s;
    QTest::newRow("above the quota") << 6 << u"10"_s << u"100"_s << u"101"_s << u"1010"_s
                                     << u"Кол-во 101 больше квоты 100"_s;
    QTest::newRow("negative") << 6 << u"10"_s << u"100"_s << u"-5"_s << u"-50"_s << u""_s;
    QTest::newRow("fraction within") << 5 << u"10"_s << u"100"_s << u"2,5"_s << u""_s
                                     << u"Кол-во: «2,5» — не целое число"_s;
    QTest::newRow("fraction above") << 5 << u"10"_s << u"100"_s << u"100,5"_s << u""_s
                                    << u"Кол-во: «100,5» — не целое число"_s;
    QTest::newRow("sum in number text") << 5 << u"0,1"_s << u"100"_s << u"3"_s << u"0,3"_s << u""_s;
    QTest::newRow("empty keeps the sum") << 5 << u"10"_s << u"100"_s << u""_s << u"7"_s << u""_s;
    QTest::newRow("not a number") << 6 << u"10"_s << u"100"_s << u"45x"_s << u""_s << u"Кол-во: «45x» — не число"_s;
    QTest::newRow("lone minus") << 5 << u"10"_s << u"100"_s << u"-"_s << u""_s << u"Кол-во: «-» — не число"_s;
    QTest::newRow("price not a number") << 5 << u"abc"_s << u"100"_s << u"200"_s << u""_s
                                        << u"мир.цена: «abc» — не число"_s;
    QTest::newRow("quota not a number") << 6 << u"10"_s << u"много"_s << u"200"_s << u"2000"_s
                                        << u"Квота: «много» — не число"_s;
}

// Every change of the quantity works out the sum and tells at once whether it can be booked: a
// quantity that cannot be is painted red with the reason beside it, the button is disabled, and
// no message box interrupts the typing; a sum that cannot be worked out is not left standing.
void DealsTest::quantityCheck()
{
    QFETCH(int, form);
    QFETCH(QString, price);
    QFETCH(QString, quota);
    QFETCH(QString, quantity);
    QFETCH(QString, sum);
    QFETCH(QString, reason);
    Program program;
    program.dir.writeSampleFiles();
    ExchangeDealForm* f = dealForm(form);
    pick(f, "ComboBox2", 0);
    f->RzLabel1->setText(u"1"_s); // a quantity above the quota turns the field red ...
    f->Edit3->setText(u"2"_s);
    QVERIFY(hasAlarm(f->Edit3));
    f->RzLabel1->setText(quota);
    f->RzLabel3->setText(price);
    f->RzLabel2->setText(u"7"_s);

    f->Edit3->setText(quantity); // ... and any change starts afresh
    QCOMPARE(program.errors.take(), QStringList());
    QCOMPARE(hasAlarm(f->Edit3), !reason.isEmpty());
    QCOMPARE(f->BitBtn1->isEnabled(), reason.isEmpty());
    QCOMPARE(f->Edit3->toolTip(), reason);
    // The reason is also a line of text beside the field, which a keyboard user sees.
    QCOMPARE(control<QLabel>(f, "Edit3Reason")->text(), reason);
    QCOMPARE(control<QLabel>(f, "Edit3Reason")->isVisibleTo(f), true);
    QCOMPARE(f->RzLabel2->text(), sum);
}

// With no resource picked there is no price to work with: typing shows why, and raises no box.
void DealsTest::quantityWithNoResourcePicked()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(openFromMainWindow("BitBtn3", Form6));
    type(Form6, "Edit3", u"45"_s);
    QCOMPARE(program.errors.take(), QStringList());
    QVERIFY(hasAlarm(Form6->Edit3));
    QVERIFY(!Form6->BitBtn1->isEnabled());
    QCOMPARE(Form6->Edit3->toolTip(), u"Тип ресурса не выбран: выберите его из списка"_s);
    QCOMPARE(Form6->RzLabel2->text(), QString());
    pick(Form6, "ComboBox2", 1);
    type(Form6, "Edit3", u"45"_s);
    QVERIFY(!hasAlarm(Form6->Edit3));
    QVERIFY(Form6->BitBtn1->isEnabled());
    QCOMPARE(Form6->Edit3->toolTip(), QString());
    QCOMPARE(Form6->RzLabel2->text(), u"900"_s);
}

// A world price or a quota changed while the window was away is shown on its next activation, and the
// sum and the quota test follow it; a figure that cannot be read leaves nothing to book at.
void DealsTest::activationRereadsThePickedResourcesFigures()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(openFromMainWindow("BitBtn2", Form5));
    pick(Form5, "ComboBox2", 0);
    type(Form5, "Edit3", u"90"_s);
    QCOMPARE(Form5->RzLabel2->text(), u"900"_s);

    setLine(program.dir, u"cena"_s, 1, u"20"_s);
    setLine(program.dir, u"kvota"_s, 1, u"50"_s);
    QVERIFY(comeBack(Form5));
    QCOMPARE(Form5->RzLabel3->text(), u"20"_s);
    QCOMPARE(Form5->RzLabel1->text(), u"50"_s);
    QCOMPARE(Form5->Edit3->text(), u"90"_s);
    QCOMPARE(Form5->RzLabel2->text(), u"1800"_s);
    QVERIFY(hasAlarm(Form5->Edit3));
    QVERIFY(!Form5->BitBtn1->isEnabled());

    setLine(program.dir, u"kvota"_s, 1, u"100"_s);
    QVERIFY(comeBack(Form5));
    QVERIFY(!hasAlarm(Form5->Edit3));
    QVERIFY(Form5->BitBtn1->isEnabled());
    QVERIFY(program.errors.messages.isEmpty());

    // The booking goes at the price on show, which is the price in the file.
    pick(Form5, "ComboBox1", 0);
    click(Form5, "BitBtn1");
    QVERIFY(QTest::qWaitForWindowActive(Form1, 2000));
    QCOMPARE(exchange.orders[1].price, 1800.0);

    // Opened again after the price file went: the figures are not shown and nothing can be booked.
    program.dir.remove(u"cena"_s);
    QVERIFY(openFromMainWindow("BitBtn2", Form5));
    QVERIFY(program.errors.take().contains(u"File not found"_s));
    QCOMPARE(Form5->RzLabel3->text(), QString());
    QCOMPARE(Form5->RzLabel1->text(), QString());
    QVERIFY(hasAlarm(Form5->Edit3));
    QVERIFY(!Form5->BitBtn1->isEnabled());
    QCOMPARE(Form5->Edit3->toolTip(), u"Квота и мир.цена не прочитаны: File not found"_s);
}

// Quota 100, typed key by key: 100 is accepted, 101 is refused, and deleting a digit back to 10
// accepts it again.
void DealsTest::quotaTestFollowsTyping()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(openFromMainWindow("BitBtn2", Form5));
    pick(Form5, "ComboBox1", 2);
    pick(Form5, "ComboBox2", 0);
    QCOMPARE(Form5->RzLabel1->text(), u"100"_s);
    type(Form5, "Edit3", u"100"_s);
    QVERIFY(!hasAlarm(Form5->Edit3));
    QVERIFY(Form5->BitBtn1->isEnabled());
    QTest::keyClick(Form5->Edit3, Qt::Key_1);
    QCOMPARE(Form5->Edit3->text(), u"1001"_s);
    QVERIFY(hasAlarm(Form5->Edit3));
    QVERIFY(!Form5->BitBtn1->isEnabled());
    type(Form5, "Edit3", u"101"_s);
    QVERIFY(hasAlarm(Form5->Edit3));
    QTest::keyClick(Form5->Edit3, Qt::Key_Backspace);
    QCOMPARE(Form5->Edit3->text(), u"10"_s);
    QVERIFY(!hasAlarm(Form5->Edit3));
    QVERIFY(Form5->BitBtn1->isEnabled());
    QCOMPARE(Form5->RzLabel2->text(), u"100"_s);
    // Enter in a field books nothing; Ctrl+Enter books while the button is usable.
    type(Form5, "Edit4", u"A-1"_s);
    QTest::keyClick(Form5->Edit4, Qt::Key_Return);
    QCOMPARE(exchange.nextOrder, 1);
    QVERIFY(Form5->isVisible());
    type(Form5, "Edit3", u"101"_s);
    QTest::keyClick(Form5->Edit3, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(exchange.nextOrder, 1);
    QCOMPARE(Form5->actionNote()->text(), u"«Купить» недоступно: Кол-во 101 больше квоты 100"_s);
    QVERIFY(Form5->actionNote()->isVisibleTo(Form5));
    type(Form5, "Edit3", u"10"_s);
    QTest::keyClick(Form5->Edit4, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(exchange.nextOrder, 2);
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(
        Form1->StatusLine->text(),
        u"Заказ 1 забронирован: Вельтания, Покупка %1 у биржи, 10 шт., сумма 100, платежка A-1"_s.arg(resourceName(1)));
}

// The booking window keeps its last use, so a payment-order number can be carried into the next
// booking: the window says beside the field which order has it already, and books all the same.
void DealsTest::aPaymentOrderAlreadyBookedIsNoted()
{
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(9), 5, u"450"_s, u"Борея"_s, u"П-7"_s) +
                                           orderLines(0, purchaseOperation(2), 1, u"20"_s, u"Борея"_s, u"П-9"_s));
    QVERIFY(openFromMainWindow("BitBtn3", Form6));
    QLabel* note = control<QLabel>(Form6, "Edit4Note");
    pick(Form6, "ComboBox1", 0);
    pick(Form6, "ComboBox2", 1);
    type(Form6, "Edit3", u"5"_s);
    type(Form6, "Edit4", u"П-1"_s);
    QCOMPARE(note->text(), QString());
    type(Form6, "Edit4", u"П-7"_s);
    QCOMPARE(note->text(), u"Платежка П-7 уже есть в заказе 1"_s);
    type(Form6, "Edit4", u"П-9"_s); // a settled order still holds its payment order
    QCOMPARE(note->text(), u"Платежка П-9 уже есть в заказе 2"_s);
    type(Form6, "Edit4", u"П-10"_s);
    QCOMPARE(note->text(), QString());
    click(Form6, "BitBtn1");
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(exchange.nextOrder, 4);

    // Opened again, the window shows the number it kept, now in the book.
    QVERIFY(openFromMainWindow("BitBtn3", Form6));
    QCOMPARE(Form6->Edit4->text(), u"П-10"_s);
    QCOMPARE(note->text(), u"Платежка П-10 уже есть в заказе 3"_s);
    pick(Form6, "ComboBox1", 1);
    click(Form6, "BitBtn1"); // a note, not a refusal
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(exchange.nextOrder, 5);
}

void DealsTest::bookingFillsTheOrder_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QStringList>("lines"); // what "zakaz" holds after the time line
    QTest::newRow("purchase") << 5 << 1 << u"П/п 12"_s
                              << QStringList{u"Борея"_s, u"Покупка Пригодная территория у биржи"_s, u"5"_s, u"100"_s,
                                             u"П/п 12"_s};
    QTest::newRow("sale") << 6 << 1 << u"П/п 12"_s
                          << QStringList{u"Борея"_s, u"Продажа Пригодная территория бирже"_s, u"-5"_s, u"100"_s,
                                         u"П/п 12"_s};
    QTest::newRow("no payment order typed")
        << 6 << 2 << u""_s
        << QStringList{u"Вельтания"_s, u"Продажа Пригодная территория бирже"_s, u"-5"_s, u"100"_s, u""_s};
}

// Five units at world price 20: the sale holds -5, both hold the sum 100 and the operation text of
// their direction; the payment order is stored as typed. The window closes once "zakaz" holds it.
void DealsTest::bookingFillsTheOrder()
{
    QFETCH(int, form);
    QFETCH(int, state);
    QFETCH(QString, payment);
    QFETCH(QStringList, lines);
    Program program;
    program.dir.writeSampleFiles();
    ExchangeDealForm* f = dealForm(form);
    QVERIFY(openFromMainWindow(form == 5 ? "BitBtn2" : "BitBtn3", f));
    pick(f, "ComboBox1", state);
    pick(f, "ComboBox2", 1);
    type(f, "Edit3", u"5"_s);
    enter(f, "Edit4", payment);
    click(f, "BitBtn1");

    QVERIFY(program.errors.messages.isEmpty());
    QVERIFY(!f->isVisible());
    QVERIFY(waitForActiveWindow(Form1));
    QCOMPARE(exchange.nextOrder, 2);
    const QStringList file = fromCp1251(program.dir.read(u"zakaz"_s)).split(u"\r\n"_s);
    QCOMPARE(file.size(), 8);
    QCOMPARE(file[0], u"1"_s);
    QCOMPARE(file[1], exchange.orders[1].time);
    QVERIFY(!file[1].isEmpty());
    QCOMPARE(file.mid(2, 5), lines);
    QCOMPARE(exchange.orders[1].quantity, lines[2].toInt());
}

// Bookings do not use the quota up, a refused booking uses no number, and reopening the window
// shows what the last use left.
void DealsTest::bookingsAreNumberedInTurnAndNothingIsReset()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(openFromMainWindow("BitBtn2", Form5));
    pick(Form5, "ComboBox1", 0);
    pick(Form5, "ComboBox2", 1);
    type(Form5, "Edit3", u"200"_s);
    click(Form5, "BitBtn1");
    QVERIFY(!Form5->isVisible());

    QVERIFY(openFromMainWindow("BitBtn2", Form5));
    QCOMPARE(Form5->ComboBox1->currentText(), QString()); // the state is picked afresh for each order
    pick(Form5, "ComboBox1", 0);
    QCOMPARE(Form5->Edit3->text(), u"200"_s);
    QCOMPARE(Form5->RzLabel2->text(), u"4000"_s);
    QCOMPARE(Form5->RzLabel1->text(), u"200"_s);
    type(Form5, "Edit3", u"2,5"_s); // refused as it is typed
    QVERIFY(!Form5->BitBtn1->isEnabled());
    QCOMPARE(Form5->quantityReason()->text(), u"Кол-во: «2,5» — не целое число"_s);
    type(Form5, "Edit3", u""_s);
    click(Form5, "BitBtn1");
    QCOMPARE(program.errors.take(), QStringList{u"'' is not a valid integer value"_s});
    QVERIFY(Form5->isVisible());
    type(Form5, "Edit3", u"200"_s);
    click(Form5, "BitBtn1");
    QVERIFY(program.errors.messages.isEmpty());

    Exchange reread;
    loadOrders(reread);
    QCOMPARE(reread.nextOrder, 3);
    QCOMPARE(reread.orders[1].number, 1);
    QCOMPARE(reread.orders[2].number, 2);
    QCOMPARE(reread.orders[2].quantity, 200);
    QCOMPARE(reread.orders[2].price, 4000.0);
}

void DealsTest::refusedBookingChangesNothing_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("no resource picked: the button is disabled") << 6 << u"no resource"_s << u""_s;
    QTest::newRow("no state picked") << 5 << u"no state"_s
                                     << u"Государство-покупатель не выбрано: выберите его из списка"_s;
    QTest::newRow("no seller picked") << 6 << u"no state"_s
                                      << u"Государство-продавец не выбрано: выберите его из списка"_s;
    QTest::newRow("part of a name typed")
        << 5 << u"typed state"_s << u"Государство-покупатель не выбрано: выберите его из списка"_s;
    QTest::newRow("price not a number: the button is disabled") << 6 << u"bad price"_s << u""_s;
    QTest::newRow("payment not storable") << 5 << u"payment"_s
                                          << u"Поле «Номер платежки» содержит символ, которого нет в кодировке "
                                             "Windows-1251"_s;
    QTest::newRow("sale without a negative") << 6 << u"int min"_s << u"Кол-во -2147483648 слишком велико для продажи"_s;
    QTest::newRow("zakaz cannot be read")
        << 5 << u"zakaz folder"_s << u"Файл «zakaz» не прочитан, заказ не забронирован: I/O error 21"_s;
}

// A refused booking leaves the book, the numbering and the file as they were and keeps the window
// open; pressing the button again is refused again and books nothing twice.
void DealsTest::refusedBookingChangesNothing()
{
    QFETCH(int, form);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(1), 2, u"20"_s));
    if (setup == u"bad price"_s)
        setLine(program.dir, u"cena"_s, 2, u"abc"_s);
    ExchangeDealForm* f = dealForm(form);
    QVERIFY(openFromMainWindow(form == 5 ? "BitBtn2" : "BitBtn3", f));
    QCOMPARE(exchange.nextOrder, 2);
    if (setup == u"typed state"_s)
        f->ComboBox1->setEditText(u"Бор"_s);
    else if (setup != u"no state"_s)
        pick(f, "ComboBox1", 1);
    if (setup != u"no resource"_s)
        pick(f, "ComboBox2", 1);
    type(f, "Edit3", setup == u"int min"_s ? u"-2147483648"_s : u"5"_s);
    enter(f, "Edit4", setup == u"payment"_s ? u"№ 5 ✓"_s : u"8"_s);
    program.errors.take();
    if (setup == u"zakaz folder"_s) {
        QVERIFY(program.dir.putFolderInPlaceOf(u"zakaz"_s));
    }
    const QByteArray zakaz = program.dir.read(u"zakaz"_s);

    QCOMPARE(f->BitBtn1->isEnabled(), !message.isEmpty());
    for (int press = 0; press < 2; ++press) {
        click(f, "BitBtn1");
        QCOMPARE(program.errors.take(), message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(f->isVisible());
        QCOMPARE(exchange.nextOrder, 2);
        QCOMPARE(exchange.orders[2].number, 0);
        QCOMPARE(program.dir.read(u"zakaz"_s), zakaz);
    }
}

void DealsTest::listShowsOpenOrdersPacked()
{
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(9), 5, u"450"_s) +
                                           orderLines(0, purchaseOperation(2), 1, u"20"_s) +
                                           orderLines(3, saleOperation(9), -5, u"450"_s, u"Альбия"_s));
    QVERIFY(openFromMainWindow("BitBtn4", Form15));
    const TextGrid* list = Form15->StringGrid1;
    QCOMPARE(list->colCount(), 7);
    QCOMPARE(list->rowCount(), 500);
    QCOMPARE(gridRow(list, 0), QStringList({u"№ зак"_s, u"Время"_s, u"Государство"_s, u"Ресурс"_s, u"Кол-во"_s,
                                            u"Цена"_s, u"№ платежки"_s}));
    QCOMPARE(gridRow(list, 1),
             QStringList({u"1"_s, u"09:00:00"_s, u"Борея"_s, u"Покупка Жилье у биржи"_s, u"5"_s, u"450"_s, u"77"_s}));
    QCOMPARE(gridRow(list, 2),
             QStringList({u"3"_s, u"09:00:00"_s, u"Альбия"_s, u"Продажа Жилье бирже"_s, u"-5"_s, u"450"_s, u"77"_s}));
    QCOMPARE(gridRow(list, 3), QStringList(7, QString()));

    // Every activation shows the file as it is now; rows past the open orders are emptied.
    program.dir.writeLines(u"zakaz"_s, orderLines(0, purchaseOperation(9), 5, u"450"_s) +
                                           orderLines(0, purchaseOperation(2), 1, u"20"_s) +
                                           orderLines(3, saleOperation(9), -5, u"450"_s, u"Альбия"_s));
    QVERIFY(comeBack(Form15));
    QCOMPARE(list->cell(0, 1), u"3"_s);
    QCOMPARE(gridRow(list, 2), QStringList(7, QString()));

    // More open orders than rows: the first 499 in slot order are shown.
    QStringList many;
    for (int n = 1; n <= 600; ++n)
        many += orderLines(n, purchaseOperation(1), n, u"1"_s);
    program.dir.writeLines(u"zakaz"_s, many);
    QVERIFY(comeBack(Form15));
    QCOMPARE(exchange.nextOrder, 601);
    QCOMPARE(list->cell(0, 499), u"499"_s);
    QVERIFY(program.errors.messages.isEmpty());
}

void DealsTest::listKeepsItsRowsWhenTheFileIsBad()
{
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(9), 5, u"450"_s));
    QVERIFY(openFromMainWindow("BitBtn4", Form15));
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(2), 5, u"450"_s) + QStringList{u"x"_s});
    QVERIFY(comeBack(Form15));
    // The main window, passed on the way, stumbles over the same line.
    QCOMPARE(program.errors.take(), QStringList(2, u"'x' is not a valid integer value"_s));
    QCOMPARE(exchange.nextOrder, 2);
    QCOMPARE(Form15->StringGrid1->cell(3, 1), u"Покупка Жилье у биржи"_s);
}

void DealsTest::orderWindowModes_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("action");
    QTest::addColumn<QList<bool>>("shown"); // Label3, Label4, Label2, BitBtn1, Button3
    QTest::addColumn<QString>("caption");
    QTest::newRow("complete") << u"BitBtn1"_s << 1 << QList<bool>{true, false, true, true, false}
                              << u"Завершение заказа"_s;
    QTest::newRow("delete") << u"BitBtn2"_s << 2 << QList<bool>{false, true, false, false, true}
                            << u"Удаление заказа"_s;
    QTest::newRow("no action") << u""_s << 0 << QList<bool>{false, false, false, false, false} << u"Заказ"_s;
}

void DealsTest::orderWindowModes()
{
    QFETCH(QString, button);
    QFETCH(int, action);
    QFETCH(QList<bool>, shown);
    QFETCH(QString, caption);
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(openFromMainWindow("BitBtn4", Form15));
    if (button.isEmpty())
        QVERIFY(activate(Form16));
    else
        click(Form15, qPrintable(button));
    QVERIFY(waitForActiveWindow(Form16));
    QCOMPARE(exchange.orderAction, action);
    QCOMPARE(Form16->windowTitle(), caption); // never the program's name, as the main window has
    const QList<bool> visible{Form16->Label3->isVisible(), Form16->Label4->isVisible(), Form16->Label2->isVisible(),
                              Form16->BitBtn1->isVisible(), Form16->Button3->isVisible()};
    QCOMPARE(visible, shown);
    QCOMPARE(gridRow(Form16->StringGrid1, 0), QStringList({u"№ зак"_s, u"Время"_s, u"Государство"_s, u"Ресурс"_s,
                                                           u"Кол-во"_s, u"Цена"_s, u"№ платежки"_s}));
    // No title is cut off, in the list or in the order window.
    for (TextGrid* grid : {Form15->StringGrid1, Form16->StringGrid1})
        for (int col = 0; col < grid->colCount(); ++col)
            QVERIFY2(grid->columnWidth(col) >= grid->horizontalHeader()->sectionSizeHint(col),
                     qPrintable(grid->cell(col, 0)));
}

// The other action pressed while the order window is open brings it to the front in the new mode,
// with a blank lookup; the order looked up before is no longer shown, so nothing is acted on.
void DealsTest::anOpenOrderWindowSwitchesMode()
{
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(9), 5, u"450"_s));
    QVERIFY(openFromMainWindow("BitBtn4", Form15));
    click(Form15, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form16));
    type(Form16, "Edit1", u"1"_s);
    click(Form16, "Button1");
    QCOMPARE(Form16->StringGrid1->cell(0, 1), u"1"_s);

    QVERIFY(activate(Form15));
    click(Form15, "BitBtn2");
    QVERIFY(waitForActiveWindow(Form16));
    QVERIFY(Form16->Label4->isVisible() && Form16->Button3->isVisible());
    QVERIFY(!Form16->Label3->isVisible() && !Form16->BitBtn1->isVisible() && !Form16->Label2->isVisible());
    // The new mode looks up afresh the order under the list's cursor.
    QCOMPARE(Form16->Edit1->text(), u"1"_s);
    QCOMPARE(Form16->lookedUpOrder, 1);
    type(Form16, "Edit1", u""_s);
    QCOMPARE(gridRow(Form16->StringGrid1, 1), QStringList(7, QString()));
    QCOMPARE(Form16->lookedUpOrder, 0);

    click(Form16, "Button3");
    QCOMPARE(program.errors.take(), QStringList{u"Заказ не выбран: введите номер заказа и нажмите «принять»"_s});
    QCOMPARE(exchange.orders[1].number, 1);
    type(Form16, "Edit1", u"1"_s);
    QTest::keyClick(Form16->Edit1, Qt::Key_Return);
    click(Form16, "Button3");
    QVERIFY(program.errors.messages.isEmpty());
    QVERIFY(!Form16->isVisible());
    QCOMPARE(exchange.orders[1].number, 0);
    QCOMPARE(Form16->lookedUpOrder, 0);
}

// The buttons act only on the order the preview shows: a number typed over a looked-up one empties the
// preview, and nothing is settled until the new number is looked up.
void DealsTest::theOrderActedOnIsTheOneShown()
{
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(9), 5, u"450"_s) +
                                           orderLines(2, purchaseOperation(2), 1, u"20"_s, u"Альбия"_s));
    QVERIFY(openFromMainWindow("BitBtn4", Form15));
    click(Form15, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form16));
    type(Form16, "Edit1", u"1"_s);
    QTest::keyClick(Form16->Edit1, Qt::Key_Return);
    QCOMPARE(Form16->StringGrid1->cell(0, 1), u"1"_s);

    type(Form16, "Edit1", u"2"_s); // shown 2, looked up 1
    QCOMPARE(gridRow(Form16->StringGrid1, 1), QStringList(7, QString()));
    click(Form16, "BitBtn1");
    QCOMPARE(program.errors.take(), QStringList{u"Заказ не выбран: введите номер заказа и нажмите «принять»"_s});
    QCOMPARE(exchange.orders[1].number, 1);
    QCOMPARE(exchange.orders[2].number, 2);

    Form16->Edit1->setFocus(); // back in the number field, Enter looks it up
    QTest::keyClick(Form16->Edit1, Qt::Key_Return);
    QCOMPARE(Form16->StringGrid1->cell(0, 1), u"2"_s);
    click(Form16, "BitBtn1");
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(exchange.orders[1].number, 1);
    QCOMPARE(exchange.orders[2].number, 0);
}

void DealsTest::lookupShowsTheSlot_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("message");
    const QStringList before{u"1"_s, u"09:00:00"_s, u"Борея"_s, u"Покупка Жилье у биржи"_s, u"5"_s, u"450"_s, u"77"_s};
    QTest::newRow("open order") << "1" << before << "";
    QTest::newRow("done order") << "2" << QStringList{u"0"_s,  u"09:00:00"_s, u"Борея"_s, u"Продажа Жилье бирже"_s,
                                                      u"-5"_s, u"12,5"_s,     u"77"_s}
                                << "";
    QTest::newRow("never booked") << "$A" << QStringList{u"0"_s, u""_s, u""_s, u""_s, u"0"_s, u"0"_s, u""_s} << "";
    QTest::newRow("not a number") << "1a" << before << "'1a' is not a valid integer value";
    QTest::newRow("zero") << "0" << before << "Номер заказа 0 вне диапазона 1–1000";
    QTest::newRow("negative") << "-3" << before << "Номер заказа -3 вне диапазона 1–1000";
    QTest::newRow("past the book") << "1001" << before << "Номер заказа 1001 вне диапазона 1–1000";
}

void DealsTest::lookupShowsTheSlot()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, row);
    QFETCH(QString, message);
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(9), 5, u"450"_s) +
                                           orderLines(0, saleOperation(9), -5, u"12,5"_s));
    QVERIFY(openFromMainWindow("BitBtn4", Form15));
    click(Form15, "BitBtn2");
    QVERIFY(waitForActiveWindow(Form16));
    type(Form16, "Edit1", u"1"_s);
    QTest::keyClick(Form16->Edit1, Qt::Key_Return); // Enter looks up
    type(Form16, "Edit1", typed);
    click(Form16, "Button1");
    QCOMPARE(program.errors.take(), message.isEmpty() ? QStringList() : QStringList{message});
    // A refused number leaves nothing shown and nothing to act on.
    QCOMPARE(gridRow(Form16->StringGrid1, 1), message.isEmpty() ? row : QStringList(7, QString()));
    QCOMPARE(Form16->lookedUpOrder, message.isEmpty() ? typed == u"$A"_s ? 10 : typed.toInt() : 0);
}

void DealsTest::actingWithoutAnOpenOrderIsRefused()
{
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(9), 5, u"450"_s) +
                                           orderLines(0, saleOperation(9), -5, u"12,5"_s));
    const QByteArray zakaz = program.dir.read(u"zakaz"_s);
    const QByteArray cena = program.dir.read(u"cena"_s);
    QVERIFY(openFromMainWindow("BitBtn4", Form15));
    click(Form15, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form16));

    type(Form16, "Edit1", u""_s); // the order under the list's cursor is not wanted
    click(Form16, "BitBtn1");
    QCOMPARE(program.errors.take(), QStringList{u"Заказ не выбран: введите номер заказа и нажмите «принять»"_s});
    for (const QString& n : {u"2"_s, u"5"_s}) {
        type(Form16, "Edit1", n);
        click(Form16, "Button1");
        click(Form16, "BitBtn1");
    }
    QCOMPARE(program.errors.take(), QStringList({u"Заказ 2 уже завершен или удален"_s, u"Заказ 5 не забронирован"_s}));
    QVERIFY(Form16->isVisible());
    QCOMPARE(program.dir.read(u"zakaz"_s), zakaz);
    QCOMPARE(program.dir.read(u"cena"_s), cena);
    QCOMPARE(exchange.orders[1].number, 1);
}

void DealsTest::theSelectedOrderIsTheOneTheOrderWindowStartsWith_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("selected"); // the row selected in the list, 0 for none, -1 no cursor row either
    QTest::addColumn<QString>("number");
    QTest::newRow("complete the second order listed") << "BitBtn1" << 2 << "3";
    QTest::newRow("delete the first order listed") << "BitBtn2" << 1 << "1";
    QTest::newRow("nothing selected: the row under the cursor") << "BitBtn1" << 0 << "1";
    QTest::newRow("nothing selected, by the Alt-letter") << "Alt BitBtn1" << 0 << "1";
    QTest::newRow("no cursor row") << "BitBtn2" << -1 << "";
}

// A row selected in the booked-orders list puts its order number into the order window's field when
// that window comes up, so that Enter looks up the very order the operator pointed at.
void DealsTest::theSelectedOrderIsTheOneTheOrderWindowStartsWith()
{
    QFETCH(QString, button);
    QFETCH(int, selected);
    QFETCH(QString, number);
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(9), 5, u"450"_s) +
                                           orderLines(0, purchaseOperation(2), 1, u"20"_s) +
                                           orderLines(3, saleOperation(4), -2, u"80"_s, u"Альбия"_s));
    QVERIFY(openFromMainWindow("BitBtn4", Form15));
    if (selected > 0) {
        TextGrid* list = Form15->StringGrid1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(selected - 1, 2)).center());
    } else if (selected < 0) {
        Form15->StringGrid1->setCurrentIndex(QModelIndex());
    }
    if (button.startsWith(u"Alt "_s)) // the letter moves no focus: the cursor's row counts all the same
        pressKeys(Form15, QKeySequence::mnemonic(control<QAbstractButton>(Form15, qPrintable(button.mid(4)))->text()));
    else
        click(Form15, qPrintable(button));
    QVERIFY(waitForActiveWindow(Form16));
    QCOMPARE(Form16->Edit1->text(), number);
    // The selected order is looked up at once.
    QCOMPARE(Form16->StringGrid1->cell(0, 1), number);
    QCOMPARE(Form16->lookedUpOrder, number.toInt());
    QTest::keyClick(Form16->Edit1, Qt::Key_Return);
    if (number.isEmpty()) {
        QCOMPARE(program.errors.take(), QStringList{u"'' is not a valid integer value"_s});
        return;
    }
    QCOMPARE(program.errors.messages, QStringList());
    QCOMPARE(Form16->lookedUpOrder, number.toInt());
    QCOMPARE(Form16->StringGrid1->cell(0, 1), number);
}

void DealsTest::failedCompletionKeepsTheWindowOpen()
{
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(9), 5, u"450"_s));
    program.dir.writeLines(u"koef"_s, {u"0,5"_s});
    QVERIFY(openFromMainWindow("BitBtn4", Form15));
    click(Form15, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form16));
    type(Form16, "Edit1", u"1"_s);
    click(Form16, "Button1");
    program.dir.remove(u"koef"_s);
    click(Form16, "BitBtn1");
    QCOMPARE(program.errors.take(), QStringList{u"File not found"_s});
    QVERIFY(Form16->isVisible());
    QCOMPARE(Form16->lookedUpOrder, 1);
    QCOMPARE(exchange.orders[1].number, 1);

    // Fixed, the same press completes the order once.
    program.dir.writeLines(u"koef"_s, {u"0,5"_s});
    click(Form16, "BitBtn1");
    QVERIFY(program.errors.messages.isEmpty());
    QVERIFY(waitForActiveWindow(Form15));
    QCOMPARE(fromCp1251(program.dir.read(u"cena"_s)).split(u"\r\n"_s).at(8), u"315"_s);
}

// The operator's road: buy from the exchange, find the order in the list, complete it and watch the
// world price move; then sell, and delete that order, which moves no price.
void DealsTest::bookCompleteAndDeleteEndToEnd()
{
    Program program;
    program.dir.writeSampleFiles();
    setLine(program.dir, u"cena"_s, 5, u"20"_s);
    program.dir.writeLines(u"koef"_s, {u"0,01"_s});

    QVERIFY(openFromMainWindow("BitBtn2", Form5));
    pick(Form5, "ComboBox1", 0);
    pick(Form5, "ComboBox2", 4);
    type(Form5, "Edit3", u"5"_s);
    enter(Form5, "Edit4", u"ПП-1"_s);
    click(Form5, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form1));

    QVERIFY(openFromMainWindow("BitBtn4", Form15));
    QCOMPARE(gridRow(Form15->StringGrid1, 1).mid(2),
             QStringList({u"Альбия"_s, u"Покупка Технологии у биржи"_s, u"5"_s, u"100"_s, u"ПП-1"_s}));
    click(Form15, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form16));
    type(Form16, "Edit1", u"1"_s);
    QTest::keyClick(Form16->Edit1, Qt::Key_Return);
    QCOMPARE(Form16->StringGrid1->cell(3, 1), u"Покупка Технологии у биржи"_s);
    click(Form16, "BitBtn1");
    QVERIFY(!Form16->isVisible());
    QVERIFY(waitForActiveWindow(Form15));
    QCOMPARE(gridRow(Form15->StringGrid1, 1), QStringList(7, QString()));
    QCOMPARE(Form15->Label1->text(), u"Заказ 1 завершен: мир.цена «Технологии» 20 → 21"_s);
    QCOMPARE(Form1->StatusLine->text(), Form15->Label1->text());

    QStringList zakaz = fromCp1251(program.dir.read(u"zakaz"_s)).split(u"\r\n"_s);
    QCOMPARE(zakaz.size(), 8);
    QCOMPARE(zakaz[0], u"0"_s);
    QCOMPARE(zakaz.mid(2, 5), QStringList({u"Альбия"_s, u"Покупка Технологии у биржи"_s, u"5"_s, u"100"_s, u"ПП-1"_s}));
    const QByteArray cena = program.dir.read(u"cena"_s);
    QCOMPARE(fromCp1251(cena).split(u"\r\n"_s).at(4), u"21"_s);
    QCOMPARE(exchange.worldPrices[5], 21.0);

    QVERIFY(openFromMainWindow("BitBtn3", Form6));
    pick(Form6, "ComboBox1", 1);
    pick(Form6, "ComboBox2", 4);
    QCOMPARE(Form6->RzLabel3->text(), u"21"_s);
    type(Form6, "Edit3", u"5"_s);
    click(Form6, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form1));
    QVERIFY(openFromMainWindow("BitBtn4", Form15));
    QCOMPARE(gridRow(Form15->StringGrid1, 1).mid(0, 1) + gridRow(Form15->StringGrid1, 1).mid(3, 3),
             QStringList({u"2"_s, u"Продажа Технологии бирже"_s, u"-5"_s, u"105"_s}));
    click(Form15, "BitBtn2");
    QVERIFY(waitForActiveWindow(Form16));
    type(Form16, "Edit1", u"2"_s);
    click(Form16, "Button1");
    click(Form16, "Button3");
    QVERIFY(waitForActiveWindow(Form15));
    QCOMPARE(Form15->StringGrid1->cell(0, 1), QString());
    QCOMPARE(Form15->Label1->text(), u"Заказ 2 удален, цены не изменились"_s);
    click(Form15, "Button1"); // the note goes with the window
    QVERIFY(openFromMainWindow("BitBtn4", Form15));
    QCOMPARE(Form15->Label1->text(), QString());
    zakaz = fromCp1251(program.dir.read(u"zakaz"_s)).split(u"\r\n"_s);
    QCOMPARE(zakaz.size(), 15);
    QCOMPARE(zakaz[7], u"0"_s);
    QCOMPARE(program.dir.read(u"cena"_s), cena);
    QVERIFY(program.errors.messages.isEmpty());
}

QTEST_MAIN(DealsTest)
#include "tst_deals.moc"
