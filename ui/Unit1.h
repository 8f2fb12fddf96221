/*
 * Declares the exchange state that the windows share and the main window that works on it. Each
 * button has a click slot bearing its name.
 */
#pragma once

#include "core/Exchange.h"
#include "ui/Forms.h"
#include "ui/TextGrid.h"

// Only pointers are held here, so a source file that uses these members must include the Qt
// headers itself.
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

    QLabel* Label1;
    birzha::TextGrid* StringGrid1;
    QPushButton* Button7;
    QPushButton* Button6;
    QPushButton* Button2;
    QLabel* Label2;
    birzha::TextGrid* StringGrid2;
    QPushButton* Button8;
    QPushButton* Button5;
    QPushButton* Button1;
    QPushButton* Button4;
    QPushButton* BitBtn4;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn1;
    QPushButton* Button10;
    QPushButton* Button11;
    QPushButton* RzBitBtn1;
    QPushButton* Button13;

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

protected:
    // Qt calls this when the window is asked to close; ignoring the event keeps it open.
    void closeEvent(QCloseEvent* event) override;

private:
    // Grid and board are passed separately, so the caller must pair them correctly.
    void fillBoard(birzha::TextGrid* grid, birzha::Board board);
    bool mayExit() const;
};

extern TForm1* Form1;
