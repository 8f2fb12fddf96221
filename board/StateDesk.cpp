/*
 * Decides which codes an address may use, passes the states' proposals on through m_send and
 * follows what becomes of them. setCodes supplies the codes that admit checks; propose applies the
 * limits, sends the frame and files the request under its state, where takeStatus finds it again
 * by id and proposalsOf reads it out as JSON. m_sent and m_stateOfProposal describe the same
 * proposals and must change together. Times are milliseconds given by the caller and are compared
 * across calls, so they must come from one clock.
 */
#include "board/StateDesk.h"

#include "core/base/Error.h"

#include <QJsonObject>
#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace birzha::board {

namespace {

// Serves both as the window of the proposal rate and as the time an address counts as recent.
constexpr qint64 MinuteMs = 60000;

QString boardName(Board board)
{
    return board == Board::Sell ? u"sale"_s : u"purchase"_s;
}

QString kindName(ProposalKind kind)
{
    // There is no default, so a compiler can warn about a kind left without a name; the empty
    // string is for values outside the enum.
    switch (kind) {
    case ProposalKind::Bid:
        return u"bid"_s;
    case ProposalKind::Withdrawal:
        return u"withdraw"_s;
    case ProposalKind::TakeUp:
        return u"take"_s;
    }
    return {};
}

QString outcomeName(ProposalOutcome outcome)
{
    switch (outcome) {
    case ProposalOutcome::Waiting:
        return u"waiting"_s;
    case ProposalOutcome::Posted:
        return u"posted"_s;
    case ProposalOutcome::Accepted:
        return u"accepted"_s;
    case ProposalOutcome::Declined:
        return u"declined"_s;
    }
    return {};
}

} // namespace

StateDesk::StateDesk(Sender send, DeskLimits limits, QObject* parent)
    : QObject(parent), m_send(std::move(send)), m_limits(limits)
{
}

void StateDesk::setCodes(const CodesInForce& codes)
{
    // Once the channel is closed, a list arriving late must not put codes in force again.
    if (!m_open)
        return;
    m_codes = codes;
    // A code no longer in force has no rate to keep, and an address's proven codes go with it.
    for (auto it = m_rate.begin(); it != m_rate.end();)
        it = holderOfCode(m_codes, it.key()).isEmpty() ? m_rate.erase(it) : std::next(it);
    for (Address& address : m_addresses)
        address.proven.removeIf([this](const QString& code) { return holderOfCode(m_codes, code).isEmpty(); });
    // The proposals of a state that left the list go with it; while proposals are off (no code at
    // all) every state keeps what its page showed.
    if (!m_codes.isEmpty()) {
        for (auto it = m_sent.begin(); it != m_sent.end();) {
            const bool listed = std::any_of(m_codes.cbegin(), m_codes.cend(),
                                            [&](const StateCode& entry) { return entry.state == it.key(); });
            if (listed) {
                ++it;
                continue;
            }
            // The ids go first, while the list naming them still exists; takeStatus then ignores a
            // late status for them.
            for (const Sent& sent : it.value())
                m_stateOfProposal.remove(sent.id);
            it = m_sent.erase(it);
        }
    }
    emit codesChanged();
}

void StateDesk::closeChannel()
{
    // m_sent is left alone, so proposalsOf still shows what was sent, and blocks and counts of
    // wrong codes stay too. The signal comes last so that its receivers find the codes already
    // gone.
    m_open = false;
    m_codes.clear();
    m_rate.clear();
    for (Address& address : m_addresses)
        address.proven.clear();
    emit codesChanged();
}

StateDesk::Address& StateDesk::addressEntry(const QString& address, qint64 now)
{
    // Blocked entries survive both removals, so many new addresses do not lift a block; an entry
    // that is removed loses its proven codes and its count of wrong ones. The returned reference
    // holds only until m_addresses next changes.
    auto found = m_addresses.find(address);
    if (found == m_addresses.end()) {
        // Bounded: past the cap, the addresses neither blocked nor heard from in the last minute go;
        // should they all be recent, every one that is not blocked goes.
        if (m_addresses.size() >= m_limits.trackedAddresses) {
            m_addresses.removeIf([&](const auto& entry) {
                // At now = 200000 an address last seen at 139999 goes, while one seen at 140000
                // stays.
                return entry.value().blockedUntil <= now && now - entry.value().lastSeen > MinuteMs;
            });
            if (m_addresses.size() >= m_limits.trackedAddresses)
                m_addresses.removeIf([&](const auto& entry) { return entry.value().blockedUntil <= now; });
        }
        found = m_addresses.insert(address, Address{});
    }
    found->lastSeen = now;
    return *found;
}

QString StateDesk::admit(const QString& address, QStringView code, qint64 now)
{
    Address& entry = addressEntry(address, now);
    if (entry.blockedUntil > now) {
        // Blocked: only a code this address showed before is taken; nothing new is tried.
        bool known = false;
        // sameSecret stands left of || so that it runs for each proven code, and the number of
        // comparisons does not depend on which one matched.
        for (const QString& proven : std::as_const(entry.proven))
            known = sameSecret(code, proven) || known;
        return known ? holderOfCode(m_codes, code) : QString();
    }
    QString state = holderOfCode(m_codes, code);
    if (state.isEmpty()) {
        // With a limit of 3, the third wrong code starts the block. The count then restarts,
        // giving a full new allowance afterwards. A right code does not reset it, so wrong ones
        // given in between still add up.
        if (++entry.wrong >= m_limits.wrongCodesPerAddress) {
            entry.blockedUntil = now + m_limits.blockMs;
            entry.wrong = 0;
        }
        return {};
    }
    const QString given = code.toString();
    if (!entry.proven.contains(given)) {
        // The code proven earliest makes room; it still works while the address is not blocked.
        if (entry.proven.size() >= m_limits.provenPerAddress)
            entry.proven.removeFirst();
        entry.proven.append(given);
    }
    return state;
}

StateDesk::Outcome StateDesk::propose(const QString& state, const QString& code, const QByteArray& body,
                                      const ProposalRequest& request, qint64 now)
{
    Outcome outcome;
    // A sliding window for each code: with sendings at 0 and 20000, the first is dropped at 60000
    // and one still counts.
    std::deque<qint64>& times = m_rate[code];
    while (!times.empty() && now - times.front() >= MinuteMs)
        times.pop_front();
    if (static_cast<int>(times.size()) >= m_limits.proposalsPerMinute) {
        outcome.refusal = u"не больше %1 предложений в минуту: подождите"_s.arg(m_limits.proposalsPerMinute);
        return outcome;
    }
    std::deque<Sent>& sent = m_sent[state];
    const auto waiting = std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return !s.decided; });
    if (waiting >= m_limits.waitingPerState) {
        outcome.refusal = u"ждут решения уже %1 предложений: дождитесь ответа"_s.arg(waiting);
        return outcome;
    }
    ProposalMessage message;
    // The id is only borrowed here: m_nextId moves on after m_send has accepted the frame, so a
    // refused or failed attempt uses up neither an id nor a place in the rate.
    message.id = m_nextId;
    message.state = state;
    message.code = code;
    message.body = body;
    QByteArray frame;
    try {
        frame = proposalFrame(message);
    } catch (const Error& e) {
        outcome.refusal = e.message();
        return outcome;
    }
    if (!m_send(frame)) {
        outcome.busy = true;
        outcome.refusal = u"пульт не успевает: отправьте ещё раз чуть позже"_s;
        return outcome;
    }
    ++m_nextId;
    times.push_back(now);
    Sent entry;
    entry.id = message.id;
    entry.request = request;
    entry.status.id = message.id;
    sent.push_front(std::move(entry));
    m_stateOfProposal.insert(message.id, state);
    // Bounded: the oldest decided proposals go first; those waiting stay (they are at most
    // waitingPerState, no more than kept).
    while (static_cast<int>(sent.size()) > m_limits.keptPerState) {
        // New entries go in at the front, so searching from the back meets the oldest first.
        const auto oldest = std::find_if(sent.rbegin(), sent.rend(), [](const Sent& s) { return s.decided; });
        if (oldest == sent.rend())
            break;
        m_stateOfProposal.remove(oldest->id);
        // A reverse iterator's base is one element further on, so stepping once before taking it
        // yields the very element found.
        sent.erase(std::next(oldest).base());
    }
    outcome.id = message.id;
    // Announced after trimming, so a receiver calling proposalsOf sees the finished list.
    emit proposalsChanged(state);
    return outcome;
}

void StateDesk::takeStatus(const ProposalStatus& status)
{
    const auto state = m_stateOfProposal.constFind(status.id);
    // An id is unknown once its proposal was trimmed or its state left the list; such a status is
    // dropped.
    if (state == m_stateOfProposal.cend())
        return;
    std::deque<Sent>& sent = m_sent[*state];
    const auto found = std::find_if(sent.begin(), sent.end(), [&](const Sent& s) { return s.id == status.id; });
    if (found == sent.end())
        return;
    found->status = status;
    found->answered = true;
    // A Waiting status marks the proposal answered but not decided, so it still counts towards
    // waitingPerState and is not trimmed.
    found->decided = status.outcome != ProposalOutcome::Waiting;
    emit proposalsChanged(*state);
}

QJsonArray StateDesk::proposalsOf(const QString& state) const
{
    QJsonArray list;
    // constFind adds no entry for a state that has sent nothing; the list is then empty. Otherwise
    // it runs from newest to oldest.
    const auto found = m_sent.constFind(state);
    if (found == m_sent.cend())
        return list;
    for (const Sent& s : *found) {
        QJsonObject item{
            {u"id"_s, static_cast<qint64>(s.id)},
            {u"kind"_s, kindName(s.request.kind)},
            {u"board"_s, boardName(s.request.board)},
            {u"status"_s, s.answered ? outcomeName(s.status.outcome) : u"waiting"_s},
        };
        // A bid carries its own terms, while the other kinds carry a number; that is the request's
        // number, separate from the status's number given below as "posted".
        if (s.request.kind == ProposalKind::Bid) {
            item.insert(u"resource"_s, s.request.resource);
            item.insert(u"quantity"_s, s.request.quantity);
            item.insert(u"price"_s, s.request.price);
            item.insert(u"priceOf"_s, s.request.priceOf == PriceOf::Lot ? u"lot"_s : u"unit"_s);
        } else {
            item.insert(u"number"_s, s.request.number);
        }
        if (s.status.outcome == ProposalOutcome::Posted)
            item.insert(u"posted"_s, s.status.number);
        if (s.status.outcome == ProposalOutcome::Declined)
            item.insert(u"reason"_s, s.status.reason);
        list.append(item);
    }
    return list;
}

} // namespace birzha::board
