#pragma once

#include "core/Exchange.h"
#include "ui/Forms.h"

#include <QString>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The state list of the last reading of "spisok", in file order from index 0; entries from stateCount
// on are empty after an activation.
extern std::array<QString, birzha::MaxStates> stateNames;
extern int stateCount;
// The names the last removal kept (and wrote), packed from index 0.
extern std::array<QString, birzha::MaxStates> keptNames;
extern int keptCount;

// The state list: shows "spisok", adds and removes states, and makes every state picker follow.
class TForm17 : public TForm
{
    Q_OBJECT
public:
    TForm17();

    QLabel* RzLabel3;
    QListWidget* RzListBox1;
    QLabel* RzLabel1;
    QLineEdit* RzEdit1;
    QPushButton* RzBitBtn1;
    QLabel* RzLabel2;
    QComboBox* RzComboBox1;
    QPushButton* RzBitBtn2;
    QPushButton* RzBitBtn3;

public slots:
    void FormActivate() override;
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();

private:
    // Lines of "spisok" at the last reading; -1 when the last activation could not read it.
    qsizetype m_fileLines = -1;
};

extern birzha::LazyForm<TForm17> Form17;
