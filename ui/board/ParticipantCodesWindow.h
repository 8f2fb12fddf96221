#pragma once

#include "ui/framework/Forms.h"

#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QPrinter;
class QPushButton;

namespace birzha {
class ParticipantCodes;
class QrCodeView;

// One card of the sheet handed out to the delegations: the state and its own page's address.
struct ParticipantCard
{
    QString state;
    QString address;
};
// Paints the cards on the printer's pages, eight an A4 page, each framed by a dashed line to cut along:
// the state's name, the QR code of its address and the address beneath, the code on a line of its own.
void paintParticipantCards(QPrinter& printer, const QList<ParticipantCard>& cards);
} // namespace birzha

// "Коды участников": the states of the list and, only when the operator asks, the QR code and the text
// of a state's own page address with its access code; a code replaced on request, and the sheet of cards
// printed. Opened from the "Табло" window while participants' bids are on.
class TParticipantCodesForm : public TForm
{
    Q_OBJECT
public:
    TParticipantCodesForm();

    QLabel* StatesCaption;        // "Государства"
    QListWidget* StateList;       // [the states of the list]
    QPushButton* ShowCodeButton;  // "Показать код"
    QPushButton* HideCodeButton;  // "Скрыть код"
    QPushButton* NewCodeButton;   // "Новый код"
    QPushButton* PrintButton;     // "Печать…"
    birzha::QrCodeView* CodeView; // [the QR code of the shown state's address]
    QLabel* CodeText;             // [the shown state's address with its code]
    QLabel* NoteLabel;            // [what the last action did]
    QPushButton* CloseButton;     // "Закрыть"

    // Where the cards go: the print dialog; tests print to a PDF file instead.
    std::function<bool(QPrinter& printer)> choosePrinter;

public slots:
    void FormActivate() override;
    void ShowCodeButtonClick();
    void HideCodeButtonClick();
    void NewCodeButtonClick();
    void PrintButtonClick();
    void CloseButtonClick();

protected:
    void hideEvent(QHideEvent* event) override;
    QString mainActionBlocked() const override;

private:
    void followStateList();
    QString selectedState() const;
    // The codes of the data folder, made to follow the list and written when that changed them; refused
    // when the state asked for (if any) is no longer on the list.
    void loadCodes(birzha::ParticipantCodes& codes, const QString& state) const;
    void showCode(const QString& state, const QString& code);

    QStringList m_states;
};

extern birzha::LazyForm<TParticipantCodesForm> FormParticipantCodes;
