#include "tests/support/TestSupport.h"

#include "ui/Unit1.h"
#include "ui/Unit17.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/Unit5.h"
#include "ui/Unit6.h"

#include <QComboBox>

using namespace birzha;
using namespace testsupport;

// The state pickers of the bid-entry and exchange windows follow every change of the state list.
namespace {

const QStringList Three{"Альбия", "Борея", "Вельтания"};

QList<TForm*> pickerWindows()
{
    return {Form3, Form4, Form5, Form6};
}

QStringList items(TForm* form)
{
    return comboItems(control<QComboBox>(form, "ComboBox1"));
}

} // namespace

// Fails cleanly, not with a fatal lookup, where a window has no state picker yet.
#define REQUIRE_PICKERS()                                                                                              \
    for (TForm * form : pickerWindows())                                                                               \
        QVERIFY2(form->findChild<QComboBox*>("ComboBox1"), qPrintable(form->objectName() + " has no ComboBox1"));

class StatePickersTest : public QObject
{
    Q_OBJECT
private slots:
    void addingMakesEveryPickerFollow_data();
    void addingMakesEveryPickerFollow();
    void removingTheOnlyNameEmptiesEveryPicker();
    void activationResetsAnOpenBidWindow();
};

void StatePickersTest::addingMakesEveryPickerFollow_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a name") << "Гардария";
    QTest::newRow("a duplicate") << "Альбия";
}

void StatePickersTest::addingMakesEveryPickerFollow()
{
    QFETCH(QString, name);
    Program program;
    REQUIRE_PICKERS();
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    click(Form1, "RzBitBtn1");
    QVERIFY(waitForActiveWindow(Form17));
    for (TForm* form : pickerWindows())
        QCOMPARE(items(form), Three);

    type(Form17, "RzEdit1", name);
    click(Form17, "RzBitBtn1");
    QCOMPARE(program.errors.messages, QStringList());
    for (TForm* form : pickerWindows()) {
        QCOMPARE(items(form), Three + QStringList{name});
        QVERIFY(!form->isVisible());
    }
}

void StatePickersTest::removingTheOnlyNameEmptiesEveryPicker()
{
    Program program;
    REQUIRE_PICKERS();
    program.dir.writeSampleFiles();
    program.dir.writeLines("spisok", {"Альбия"});
    QVERIFY(activate(Form17));
    for (TForm* form : pickerWindows())
        QCOMPARE(items(form), QStringList{"Альбия"});
    pick(Form17, "RzComboBox1", 0);
    click(Form17, "RzBitBtn2");
    QCOMPARE(program.errors.messages, QStringList());
    QCOMPARE(program.dir.read("spisok"), QByteArray());
    for (TForm* form : pickerWindows())
        QCOMPARE(items(form), QStringList());
}

// An open bid-entry window is refreshed and closed when the state list activates.
void StatePickersTest::activationResetsAnOpenBidWindow()
{
    Program program;
    REQUIRE_PICKERS();
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    click(Form1, "Button1"); // "Заявка на покупку"
    QVERIFY(waitForActiveWindow(Form3));
    QCOMPARE(items(Form3), Three);
    pick(Form3, "ComboBox1", 1);

    program.dir.writeLines("spisok", {"Дакия", "Борея"});
    QVERIFY(activate(Form17));
    QVERIFY(!Form3->isVisible());
    QCOMPARE(items(Form3), QStringList({"Дакия", "Борея"}));
    QCOMPARE(control<QComboBox>(Form3, "ComboBox1")->currentIndex(), -1);
    QCOMPARE(program.errors.messages, QStringList());
}

QTEST_MAIN(StatePickersTest)
#include "tst_statepickers.moc"
