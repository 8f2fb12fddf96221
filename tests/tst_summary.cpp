#include "tests/support/TestSupport.h"

#include "ui/Controls.h"
#include "ui/Mnemonics.h"
#include "ui/SummaryTable.h"
#include "ui/Unit1.h"
#include "ui/Unit11.h"
#include "ui/Unit8.h"
#include "ui/Unit9.h"

#include <QLayout>
#include <QPushButton>

using namespace birzha;
using namespace testsupport;

namespace {

const QStringList Titles{"Время", "Гос-во продавец", "Гос-во покупатель", "Тип ресурса", "Кол-во", "Цена"};

SummaryTableForm* summary(int n)
{
    return n == 8 ? static_cast<SummaryTableForm*>(Form8) : Form9;
}

} // namespace

class SummaryTest : public QObject
{
    Q_OBJECT
private slots:
    void bothWindowsShowTheTitlesOverEmptyRows_data();
    void bothWindowsShowTheTitlesOverEmptyRows();
    void theMainWindowOpensThePurchaseSummary();
    void settingsWindowIsEmpty();
};

void SummaryTest::bothWindowsShowTheTitlesOverEmptyRows_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("fixedSize");
    QTest::newRow("Сводная таблица по покупкам") << 8 << true;
    QTest::newRow("Сводная таблица по операциям") << 9 << false;
}

void SummaryTest::bothWindowsShowTheTitlesOverEmptyRows()
{
    QFETCH(int, window);
    QFETCH(bool, fixedSize);
    Program program;
    SummaryTableForm* form = summary(window);
    TextGrid* grid = control<TextGrid>(form, "StringGrid1");
    QCOMPARE(grid->colCount(), 6);
    QCOMPARE(grid->rowCount(), 500);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    auto* close = control<QPushButton>(form, "BitBtn1");
    QCOMPARE(plainCaption(close), QString("Закрыть"));
    QVERIFY(close->font().bold());
    QCOMPARE(close->palette().color(QPalette::ButtonText), Red);
    QCOMPARE(form->layout()->sizeConstraint() == QLayout::SetFixedSize, fixedSize);

    for (int pass = 0; pass < 2; ++pass) { // the same at every opening
        QVERIFY(activate(form));
        QCOMPARE(gridRow(grid, 0), Titles);
        for (int r = 1; r < 500; ++r)
            QCOMPARE(gridRow(grid, r), QStringList(6, QString()));
        click(form, "BitBtn1");
        QVERIFY(!form->isVisible());
    }
    if (!fixedSize) {
        QVERIFY(form->minimumSize() != form->maximumSize());
        form->resize(form->sizeHint() + QSize(200, 100));
        QCOMPARE(form->size(), form->sizeHint() + QSize(200, 100));
    }
    QCOMPARE(program.errors.messages, QStringList());
}

void SummaryTest::theMainWindowOpensThePurchaseSummary()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    click(Form1, "Button4"); // "сводная таблица по операциям"
    QVERIFY(waitForActiveWindow(Form8));
    QCOMPARE(gridRow(Form8->StringGrid1, 0), Titles);
    QVERIFY(!Form9->isVisible());
    click(Form8, "BitBtn1");
    QVERIFY(!Form8->isVisible());
    QVERIFY(waitForActiveWindow(Form1));
}

void SummaryTest::settingsWindowIsEmpty()
{
    Program program;
    QCOMPARE(Form11->windowTitle(), QString("Настройка"));
    QCOMPARE(Form11->findChildren<QWidget*>().size(), 0);
    QVERIFY(activate(Form11));
    QCOMPARE(program.errors.messages, QStringList());
}

QTEST_MAIN(SummaryTest)
#include "tst_summary.moc"
