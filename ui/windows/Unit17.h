#pragma once

#include "core/exchange/Exchange.h"
#include "ui/framework/Forms.h"

#include <QObject>
#include <QString>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Tells the windows with state pickers that the state list window has reread "spisok". Each such
// window answers it itself (refills its picker and closes); the state list window knows none of them.
class StateListNews : public QObject
{
    Q_OBJECT
signals:
    void stateListChanged();
};
StateListNews& stateListNews();

// The state list: shows "spisok", adds and removes states, and makes every state picker follow.
class TForm17 : public TForm
{
    Q_OBJECT
public:
    TForm17();

    QLabel* RzLabel3;        // "Список государств"
    QListWidget* RzListBox1; // [the states of "spisok"]
    QLabel* RzLabel1;        // "Добавление нового государства"
    QLineEdit* RzEdit1;      // [name of the new state]
    QPushButton* RzBitBtn1;  // "Добавить"
    QLabel* RzLabel2;        // "Удаление государства"
    QComboBox* RzComboBox1;  // [the state to remove]
    QPushButton* RzBitBtn2;  // "Удалить"
    QPushButton* RzBitBtn3;  // "Закрыть"

    // The state list of the last reading of "spisok", in file order from index 0; entries from
    // stateCount on are empty after an activation.
    std::array<QString, birzha::MaxStates> stateNames;
    int stateCount = 0;
    // The names the last removal kept (and wrote), packed from index 0.
    std::array<QString, birzha::MaxStates> keptNames;
    int keptCount = 0;

public slots:
    void FormActivate() override;
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();

protected:
    // Ctrl+Enter performs the action of the group that holds the focus: the new name's field adds, the
    // removal picker removes (asking first, as its button does); elsewhere the window says which to
    // choose.
    QAbstractButton* mainAction() const override;
    QString mainActionBlocked() const override;

private:
    QStringList shownNames() const;

    // Lines of "spisok" at the last reading; -1 when the last activation could not read it.
    qsizetype m_fileLines = -1;
};

extern birzha::LazyForm<TForm17> Form17;
