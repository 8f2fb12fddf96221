/*
 * Keeps proposals in a deque from their arrival until they are carried out or declined. receive
 * turns a code into a state, parses and checks the body, and appends an entry holding both the
 * request and the result of the check. Carrying out does not rely on that stored result: recheck
 * runs the stored request against the present list and exchange, and carryOut acts on the fresh
 * answer. Declining uses the stored result, for its journal line only.
 */
#include "core/proposals/ProposalInbox.h"

#include "core/base/Error.h"
#include "core/base/TimeText.h"
#include "core/exchange/Bids.h"
#include "core/journal/Journal.h"

#include <algorithm>

namespace birzha {

namespace {

// A proposal's journal line: the proposing state, and what it proposes to put on or take off a board.
JournalEvent proposalEvent(EventKind kind, const CheckedProposal& proposal)
{
    // A taken-up bid belongs to another state, so its owner is passed separately and event.state
    // is then set to the taker. For the other kinds the bid is the proposer's own and that
    // argument stays empty.
    const bool takeUp = proposal.kind == ProposalKind::TakeUp;
    JournalEvent event = bidEvent(kind, proposal.board, proposal.bid, takeUp ? proposal.bid.state : QString());
    event.state = proposal.state;
    return event;
}

ProposalStatus declined(std::uint32_t id, const QString& reason)
{
    // Trimming comes before the cut, so leading blanks do not use up the limit, and a reason of
    // blanks alone ends up empty and gets the default text below.
    QString why = reason.trimmed().left(MaxReasonLength);
    // The limit counts UTF-16 units. A character occupying units 200 and 201 would leave its first
    // half at the end, so that half is dropped and 199 units remain.
    if (!why.isEmpty() && why.back().isHighSurrogate())
        why.chop(1); // never half a character
    if (why.isEmpty())
        why = QStringLiteral("Отклонено биржей");
    return {.id = id, .outcome = ProposalOutcome::Declined, .number = 0, .reason = why};
}

} // namespace

ProposalStatus ProposalInbox::receive(const ProposalMessage& message, const CodesInForce& codes,
                                      const QStringList& states, const Exchange& exchange)
{
    const QString state = holderOfCode(codes, message.code);
    if (state.isEmpty())
        return declined(message.id, QStringLiteral("Код участника не действует"));
    // Parsing and checking both report by throwing Error; the catch below turns its message into
    // the declined status.
    try {
        const ProposalRequest request = parseProposalRequest(message.body);
        CheckedProposal checked = checkProposal(exchange, states, state, request);
        const auto waiting = std::count_if(m_entries.begin(), m_entries.end(),
                                           [&state](const InboxEntry& e) { return e.state == state; });
        // With 49 waiting the new one becomes the 50th; with 50 it is declined. Counting after the
        // check means an unfit proposal hears its own fault, not that the inbox is full.
        if (waiting >= MaxWaitingPerState)
            return declined(
                message.id,
                QStringLiteral("Во входящих уже %1 предложений государства «%2»").arg(MaxWaitingPerState).arg(state));
        journal(proposalEvent(EventKind::ProposalSubmitted, checked));
        // The text has to be made before checked is moved into the entry on the next line.
        QString text = proposalText(checked);
        m_entries.push_back({message.id, state, request, std::move(checked), std::move(text)});
    } catch (const Error& e) {
        return declined(message.id, e.message());
    }
    return {.id = message.id, .outcome = ProposalOutcome::Waiting, .number = 0, .reason = {}};
}

// The pointer leads into m_entries. A later receive leaves it valid, since push_back on a deque
// keeps references to elements, but removing entries can invalidate it, even when another entry is
// the one removed.
const InboxEntry* ProposalInbox::find(std::uint32_t id) const
{
    const auto at = std::find_if(m_entries.begin(), m_entries.end(), [id](const InboxEntry& e) { return e.id == id; });
    return at == m_entries.end() ? nullptr : &*at;
}

CheckedProposal ProposalInbox::recheck(std::uint32_t id, const QStringList& states, const Exchange& exchange) const
{
    const InboxEntry* entry = find(id);
    if (!entry)
        throw Error(QStringLiteral("Предложения нет во входящих"));
    return checkProposal(exchange, states, entry->state, entry->request);
}

CarriedOut ProposalInbox::carryOut(std::uint32_t id, const QStringList& states, Exchange& exchange)
{
    CarriedOut done;
    // Throws before anything has changed if the id is unknown or the proposal no longer fits.
    done.checked = recheck(id, states, exchange);
    const CheckedProposal& p = done.checked;
    done.status.id = id;
    switch (p.kind) {
    case ProposalKind::Bid: {
        zayavka bid = p.bid;
        bid.time = timeTextNow();
        done.status.outcome = ProposalOutcome::Posted;
        done.status.number = postBid(exchange, p.board, bid);
        // Read back from the board so that the caller gets the bid as posted, with its number and
        // time, and not the unnumbered one that was checked.
        done.checked.bid = exchange.bids(p.board).at(done.status.number);
        break;
    }
    case ProposalKind::Withdrawal:
        withdrawBid(exchange, p.board, p.bid.number);
        done.status.outcome = ProposalOutcome::Accepted;
        break;
    case ProposalKind::TakeUp:
        takeUpBid(exchange, p.board, p.bid.number, p.state);
        done.status.outcome = ProposalOutcome::Accepted;
        break;
    }
    // Reached only once the action has returned; an exception from it leaves the entry waiting.
    std::erase_if(m_entries, [id](const InboxEntry& e) { return e.id == id; });
    return done;
}

ProposalStatus ProposalInbox::decline(std::uint32_t id, const QString& reason)
{
    const auto at = std::find_if(m_entries.begin(), m_entries.end(), [id](const InboxEntry& e) { return e.id == id; });
    if (at == m_entries.end())
        return {};
    // Copied because erase destroys the element, while the journal line still needs its checked
    // proposal.
    const InboxEntry entry = *at;
    m_entries.erase(at);
    journal(proposalEvent(EventKind::ProposalDeclined, entry.checked));
    return declined(id, reason);
}

QList<ProposalStatus> ProposalInbox::declineAll(const QString& reason)
{
    QList<ProposalStatus> statuses;
    // Each round removes the front entry, so the loop ends, and the statuses come out oldest
    // first.
    while (!m_entries.empty())
        statuses << decline(m_entries.front().id, reason);
    return statuses;
}

} // namespace birzha
