#pragma once

#include "ui/framework/Forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace birzha {
class QrCodeView;
}

// "Табло": the operator's switches of the public board. The projector board goes on the screen picked
// here (the choice remembered); the network board is turned on and off with its address and port (off
// by default, remembered), and its page's address is shown with a QR code for the participants. While
// the network board is on, "Заявки участников" (off by default, remembered) lets the states' delegations
// use their access codes, which "Коды участников" shows and prints.
class TBoardControl : public TForm
{
    Q_OBJECT
public:
    TBoardControl();

    QComboBox* ScreenPicker;
    QPushButton* ShowButton;  // "Показать табло"
    QPushButton* HideButton;  // "Убрать табло"
    QCheckBox* NetworkSwitch; // "Табло в сети"
    QLineEdit* AddressEdit;   // [the address the server listens on]
    QLineEdit* PortEdit;      // [its port]
    QLabel* StatusLabel;      // [on, off, or why it stopped]
    QLabel* PageAddress;      // [the page's address]
    QLabel* OtherAddresses;   // [the machine's other addresses]
    birzha::QrCodeView* PageCode;
    QCheckBox* ParticipantsSwitch; // "Заявки участников"
    QPushButton* CodesButton;      // "Коды участников"
    QPushButton* CloseButton;      // "Закрыть"

public slots:
    void FormActivate() override;
    void ShowButtonClick();
    void HideButtonClick();
    void NetworkSwitchClick();
    void ParticipantsSwitchClick();
    void CodesButtonClick();
    void CloseButtonClick();

private:
    void fillScreens();
    void showNetworkState();
    void remember();
};

extern birzha::LazyForm<TBoardControl> FormBoardControl;
