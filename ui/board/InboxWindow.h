#pragma once

#include "ui/framework/Forms.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

// "Входящие": the proposals the states sent from their phones, oldest first, each line saying exactly
// what accepting it does. Ctrl+Enter (or "Принять") carries the selected one out through the same
// actions as the entry windows, with their questions and journal lines, without opening one of them;
// "Отклонить" asks for a short reason, which goes back to the phone. Opened from the main window, whose
// button counts what waits.
class TInboxForm : public TForm
{
    Q_OBJECT
public:
    TInboxForm();

    QLabel* ListCaption;        // "Предложения участников, старые сверху"
    QListWidget* ProposalList;  // [what waits, oldest first]
    QLabel* NoteLabel;          // [what the last action did]
    QPushButton* AcceptButton;  // "Принять"
    QPushButton* DeclineButton; // "Отклонить"
    QPushButton* CloseButton;   // "Закрыть"

    // Asks the operator why a proposal is declined (the proposal's line shown); nothing when the
    // operator changed their mind. Tests answer instead.
    std::function<std::optional<QString>(const QString& proposal)> askReason;

public slots:
    void FormActivate() override;
    void AcceptButtonClick();
    void DeclineButtonClick();
    void CloseButtonClick();

protected:
    QString mainActionBlocked() const override;

private:
    // The list as the inbox holds it now; the selection stays on its proposal, or goes to the oldest.
    void fill();
    std::optional<std::uint32_t> selectedId() const;
};

extern birzha::LazyForm<TInboxForm> FormInbox;
