/*
 * Lists the proposals waiting in proposalDesk().inbox() and lets the operator accept or decline
 * the selected one. Each row carries its proposal's id, and the slots act on the desk by that id,
 * not by row. fill() rebuilds the list on the desk's changed() signal and on each activation,
 * keeping the selection by id. Accepting rechecks the proposal, confirms a withdrawal, carries it
 * out, redraws the main window's boards and reports the result.
 */
#include "ui/board/InboxWindow.h"

#include "core/base/NumberText.h"
#include "core/exchange/Bids.h"
#include "ui/board/ProposalDesk.h"
#include "ui/framework/Controls.h"
#include "ui/windows/Unit1.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace birzha;

birzha::LazyForm<TInboxForm> FormInbox;

namespace {

// What the main window's status line says of a proposal carried out, as the entry windows say it.
QString doneText(const CarriedOut& done)
{
    const zayavka& bid = done.checked.bid;
    switch (done.checked.kind) {
    case ProposalKind::Bid:
        // A new bid's number is taken from the result of carrying it out, while the other kinds
        // name the bid they refer to. The first arg() fills %1; the second fills %2 to %6 in one
        // pass, so a percent sign in a name is not taken for a placeholder.
        return QStringLiteral("Заявка %1 выставлена %2: %3, %4, %5 шт., цена %6")
            .arg(done.status.number)
            .arg(done.checked.board == Board::Buy ? QStringLiteral("на покупку") : QStringLiteral("на продажу"),
                 bid.state, bid.resource, intToText(bid.quantity), floatToText(bid.price));
    case ProposalKind::Withdrawal:
        return QStringLiteral("Заявка %1 снята с торгов").arg(bid.number);
    case ProposalKind::TakeUp:
        return QStringLiteral("Заявка %1 принята: %2 — %3").arg(bid.number).arg(bid.state, done.checked.state);
    }
    return {};
}

} // namespace

TInboxForm::TInboxForm() : TForm(QStringLiteral("Входящие"))
{
    setObjectName(QStringLiteral("FormInbox"));
    setFrame(Frame::FixedDialog);

    ListCaption = makeLabel(this, "ListCaption", QStringLiteral("Предложения участников, старые сверху"), Bold);
    ProposalList = new QListWidget(this);
    ProposalList->setObjectName(QStringLiteral("ProposalList"));
    ProposalList->setMinimumSize(640, 300);
    ProposalList->setSelectionMode(QAbstractItemView::SingleSelection);
    NoteLabel = makeLabel(this, "NoteLabel", {});
    // The note repeats proposal text that came from participants, so markup in it must show as
    // typed.
    NoteLabel->setTextFormat(Qt::PlainText);
    NoteLabel->setWordWrap(true);
    AcceptButton = makeButton(this, "AcceptButton", QStringLiteral("Принять"), {.color = Green, .bold = true});
    DeclineButton = makeButton(this, "DeclineButton", QStringLiteral("Отклонить"), {.color = Red, .bold = true});
    CloseButton = makeButton(this, "CloseButton", QStringLiteral("Закрыть"), Bold);
    ListCaption->setBuddy(ProposalList);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AcceptButton);
    buttons->addWidget(DeclineButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListCaption);
    layout->addWidget(ProposalList, 1);
    layout->addWidget(NoteLabel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabChain({ProposalList, AcceptButton, DeclineButton, CloseButton});
    setFirstField(ProposalList);

    askReason = [this](const QString& proposal) -> std::optional<QString> {
        QInputDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("Отклонить"));
        dialog.setLabelText(proposal + QStringLiteral("\n\nПричина (её увидит участник):"));
        dialog.setTextValue(QStringLiteral("Отклонено биржей"));
        // QInputDialog has no length setting of its own, so the limit goes on the line edit inside
        // it.
        if (auto* edit = dialog.findChild<QLineEdit*>())
            edit->setMaxLength(MaxReasonLength);
        // Cancelling gives no value, which differs from an accepted empty reason: that one still
        // declines.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    };

    on(AcceptButton, &QPushButton::clicked, &TInboxForm::AcceptButtonClick);
    on(DeclineButton, &QPushButton::clicked, &TInboxForm::DeclineButtonClick);
    on(CloseButton, &QPushButton::clicked, &TInboxForm::CloseButtonClick);
    // What arrives shows at once, while the window is open too.
    connect(&proposalDesk(), &ProposalDesk::changed, this, [this] { fill(); });
    setMainAction(AcceptButton);
    fill();
}

// Each opening shows the inbox as it is, the oldest proposal selected, so that Ctrl+Enter takes it.
void TInboxForm::FormActivate()
{
    NoteLabel->clear();
    // Drops the old selection, so that fill() finds no id to keep and falls back to row 0, the
    // oldest.
    ProposalList->setCurrentRow(-1);
    fill();
}

void TInboxForm::fill()
{
    // Read before clear(), which deletes the items that hold the ids.
    const std::optional<std::uint32_t> selected = selectedId();
    ProposalList->clear();
    int row = 0;
    for (const InboxEntry& entry : proposalDesk().inbox().entries()) {
        // Plain text only: a list item never reads its text as markup.
        auto* item = new QListWidgetItem(entry.text, ProposalList);
        item->setData(Qt::UserRole, entry.id);
        item->setToolTip(entry.text);
        // The item joined the list when it was constructed, so count() - 1 is its own row. With 4,
        // 7, 9 listed and 7 selected, losing 4 moves the selection to row 0, still on 7; losing 7
        // leaves row at 0, on 4.
        if (selected && entry.id == *selected)
            row = ProposalList->count() - 1;
    }
    if (ProposalList->count() > 0)
        ProposalList->setCurrentRow(row);
}

std::optional<std::uint32_t> TInboxForm::selectedId() const
{
    const QListWidgetItem* item = ProposalList->currentItem();
    if (!item)
        return std::nullopt;
    return item->data(Qt::UserRole).toUInt();
}

// An empty string means the action may go ahead; otherwise it is the reason shown to the operator.
QString TInboxForm::mainActionBlocked() const
{
    if (ProposalList->count() == 0)
        return QStringLiteral("Входящих предложений нет");
    return selectedId() ? QString() : QStringLiteral("Выберите предложение в списке");
}

// Carries the selected proposal out as its entry window would, checked again first: the board and the
// list may have changed since it came. A withdrawal asks the withdrawal window's question.
void TInboxForm::AcceptButtonClick()
{
    // The button can be clicked with nothing to accept, so the check is made here too. Passing it
    // also guarantees that selectedId() below holds a value.
    if (const QString why = mainActionBlocked(); !why.isEmpty()) {
        sayWhy(why);
        return;
    }
    // Kept for the whole action: changed() may refill the list and move the selection while the
    // question is open, and the answer must still apply to the proposal asked about.
    const std::uint32_t id = *selectedId();
    const CheckedProposal checked = proposalDesk().recheck(id);
    if (checked.kind == ProposalKind::Withdrawal) {
        const zayavka& bid = checked.bid;
        const QString question = QStringLiteral("Снять заявку № %1 с торгов?").arg(bid.number);
        const QString detail = QStringLiteral("%1: %2, %3 шт., цена %4")
                                   .arg(bid.state, bid.resource, intToText(bid.quantity), floatToText(bid.price));
        // A refusal leaves the proposal in the inbox, with nothing carried out.
        if (!confirm(question, detail))
            return;
    }
    const CarriedOut done = proposalDesk().carryOut(id);
    Form1->redrawBoards();
    // Worded from the result, not from the selected row, which may already be another proposal.
    const QString text = doneText(done);
    NoteLabel->setText(text);
    showStatus(text);
}

void TInboxForm::DeclineButtonClick()
{
    const std::optional<std::uint32_t> id = selectedId();
    if (!id) {
        // The id is missing exactly when mainActionBlocked() has a reason to give: an empty list
        // or no selection.
        sayWhy(mainActionBlocked());
        return;
    }
    // Copied before the dialog opens, because a refill during it would delete the item; the note
    // below needs the text as well.
    const QString line = ProposalList->currentItem()->text();
    const std::optional<QString> reason = askReason(line);
    if (!reason)
        return;
    proposalDesk().decline(*id, *reason);
    NoteLabel->setText(QStringLiteral("Отклонено: %1").arg(line));
}

void TInboxForm::CloseButtonClick()
{
    closeForm();
}
