#pragma once

#include "core/proposals/DeskChannel.h"
#include "core/proposals/ProposalInbox.h"

#include <QObject>
#include <QString>

namespace birzha {

// The console's end of the states' proposals: it tells the network board which codes are in force, takes
// the proposals the board passes on into the inbox after the console's own check, and sends each
// proposal's status back for the phone. Proposals are taken only while the network board runs and
// "Заявки участников" is on; otherwise the board is sent an empty set of codes and nothing is taken.
class ProposalDesk : public QObject
{
    Q_OBJECT
public:
    ProposalDesk();

    // Whether proposals are taken now: the network board runs and the operator allows them.
    bool on() const;
    const ProposalInbox& inbox() const { return m_inbox; }
    // The codes last sent to the board; the console finds a proposal's state among them.
    const CodesInForce& codesInForce() const { return m_codes; }

    // Sends the board the codes in force: every state of the list with its code (codes made for states
    // without one) while proposals are on, an empty set otherwise. Turning proposals off declines what
    // waits in the inbox.
    void sendCodes();

    // The proposal checked again as things stand. One that no longer fits (the bid taken, the state
    // removed, the board's numbers used up) is declined with the reason, to the phone and in the
    // journal, and the refusal is thrown on for the operator to read.
    CheckedProposal recheck(std::uint32_t id);
    // Carries the proposal out through the core action of its kind and tells the phone; one that no
    // longer fits is refused as by recheck.
    CarriedOut carryOut(std::uint32_t id);
    // Declines the proposal with the operator's reason and tells the phone.
    void decline(std::uint32_t id, const QString& reason);

signals:
    // The inbox or whether proposals are on changed.
    void changed();

private:
    void receive(const ProposalMessage& message);
    void boardStopped();
    void answer(const ProposalStatus& status);
    void refuse(std::uint32_t id, const QString& reason);

    ProposalInbox m_inbox;
    CodesInForce m_codes;
    QString m_refusal; // why the codes file was last refused, said once
};

// The console's one desk.
ProposalDesk& proposalDesk();

} // namespace birzha
