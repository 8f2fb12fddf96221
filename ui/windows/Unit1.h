#pragma once

#include "core/exchange/Exchange.h"
#include "ui/framework/Forms.h"
#include "ui/framework/TextGrid.h"

class QLabel;
class QPushButton;

// The one exchange state of the process.
extern birzha::Exchange exchange;

// The main window: the sale and purchase boards and the buttons that open every other window.
class TForm1 : public TForm
{
    Q_OBJECT
public:
    TForm1();

    QLabel* Label1;                // "Продажа"
    birzha::TextGrid* StringGrid1; // [the sale board]
    QPushButton* Button7;          // "Снять с торгов"
    QPushButton* Button6;          // "Купить"
    QPushButton* Button2;          // "Заявка на продажу"
    QLabel* Label2;                // "Покупка"
    birzha::TextGrid* StringGrid2; // [the purchase board]
    QPushButton* Button8;          // "Снять с торгов"
    QPushButton* Button5;          // "Продать"
    QPushButton* Button1;          // "Заявка на покупку"
    QPushButton* Button4;          // "сводная таблица по операциям"
    QPushButton* BitBtn4;          // "Бронир. заказ"
    QPushButton* BitBtn2;          // "Купить у биржи"
    QPushButton* BitBtn3;          // "Продать бирже"
    QPushButton* BitBtn1;          // "МИРОВЫЕ ЦЕНЫ"
    QPushButton* Button10;         // "Изменить цены"
    QPushButton* Button11;         // "Квоты на количество ресурса"
    QPushButton* RzBitBtn1;        // "Настройка"
    QPushButton* Button13;         // "Выход"
    QPushButton* Button14;         // "Журнал операций"
    QPushButton* BoardButton;      // "Табло"
    QPushButton* HelpButton;       // "Справка"
    QPushButton* InboxButton;      // "Входящие", with the count of what waits: "Входящие (3)"

    QLabel* StatusLine; // [what the last action did]

    // Redraws both boards from the bid books.
    void redrawBoards();
    // Says in the status line what the last action did, until the next one.
    void showStatus(const QString& text);

public slots:
    void FormCreate();
    void FormActivate() override;
    void Button7Click();
    void Button6Click();
    void Button2Click();
    void Button8Click();
    void Button5Click();
    void Button1Click();
    void Button4Click();
    void BitBtn4Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn1Click();
    void Button10Click();
    void Button11Click();
    void RzBitBtn1Click();
    void Button13Click();
    void Button14Click();
    void BoardButtonClick();
    void HelpButtonClick();
    void InboxButtonClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillBoard(birzha::TextGrid* grid, birzha::Board board);
    bool mayExit() const;
    // The inbox's button: shown while the states' proposals are taken (or any wait), its caption
    // counting them.
    void showInbox();
};

extern TForm1* Form1;
