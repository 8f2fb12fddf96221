#pragma once

// The console's inbox of proposals from the states' phones: what the network board passes on is judged
// here as the console judges what is typed, kept oldest first until the operator accepts or declines
// it, and carried out through the same core actions as the entry windows. Each proposal gets a status
// for the phone: waiting once it is in the inbox, then posted, accepted or declined with the reason.

#include "core/exchange/Exchange.h"
#include "core/proposals/DeskChannel.h"
#include "core/proposals/ProposalCheck.h"
#include "core/proposals/ProposalRequest.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>

namespace birzha {

// The most proposals of one state that wait in the inbox; one more is declined on arrival.
constexpr int MaxWaitingPerState = 50;
// The longest reason sent back to a phone, in characters; a longer one is cut.
constexpr int MaxReasonLength = 200;

struct InboxEntry
{
    std::uint32_t id = 0; // the board's number for the proposal
    QString state;        // the state of the code that came with it
    ProposalRequest request;
    CheckedProposal checked; // as judged on arrival: what the inbox line shows
    QString text;            // the inbox line (proposalText)
};

// What carrying a proposal out did.
struct CarriedOut
{
    ProposalStatus status; // Posted with the bid's number, or Accepted
    CheckedProposal checked;
};

class ProposalInbox
{
public:
    // Judges a proposal passed on by the board: the state is the one its code belongs to among `codes`
    // (the console's own, never the board's reading), the body is read strictly and checked against the
    // list of states and the exchange. Returns the status to answer at once: Waiting when the proposal
    // went into the inbox (and the journal says so), Declined with the reason otherwise (nothing kept,
    // nothing written).
    ProposalStatus receive(const ProposalMessage& message, const CodesInForce& codes, const QStringList& states,
                           const Exchange& exchange);

    // Oldest first.
    const std::deque<InboxEntry>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    int size() const { return static_cast<int>(m_entries.size()); }
    const InboxEntry* find(std::uint32_t id) const;

    // The proposal judged again against the list and the exchange as they are now (refuses with the
    // reason: the bid already taken, the state removed, the board's numbers used up). Changes nothing.
    CheckedProposal recheck(std::uint32_t id, const QStringList& states, const Exchange& exchange) const;

    // Checks the proposal again and carries it out as its window would: posts the bid (stamped now),
    // withdraws the state's bid, or has the state take the bid up; the action writes its own journal
    // line. The proposal leaves the inbox. A proposal that no longer fits is refused (Error) and stays:
    // the caller declines it with the reason.
    CarriedOut carryOut(std::uint32_t id, const QStringList& states, Exchange& exchange);

    // Takes the proposal out of the inbox as declined, with the reason (cut to MaxReasonLength; an empty
    // one says the exchange declined it), and writes it to the journal. Returns the status for the
    // phone; id 0 when the inbox held no such proposal.
    ProposalStatus decline(std::uint32_t id, const QString& reason);

    // Declines every waiting proposal with the same reason; returns their statuses.
    QList<ProposalStatus> declineAll(const QString& reason);

    // Forgets every proposal without a word (a new board numbers its proposals afresh).
    void clear() { m_entries.clear(); }

private:
    std::deque<InboxEntry> m_entries;
};

} // namespace birzha
