#include "ui/board/ProposalDesk.h"

#include "core/base/Error.h"
#include "core/exchange/StateList.h"
#include "core/participants/ParticipantCodes.h"
#include "ui/board/BoardSettings.h"
#include "ui/board/NetworkBoard.h"
#include "ui/framework/Forms.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit17.h"

#include <utility>

namespace birzha {

namespace {

// The states of the list that a code can belong to: each name once, blank names left out.
QStringList codeHolders(const QStringList& names)
{
    QStringList states;
    for (const QString& name : names)
        if (!name.trimmed().isEmpty() && !states.contains(name))
            states << name;
    return states;
}

} // namespace

ProposalDesk::ProposalDesk()
{
    NetworkBoard& board = networkBoard();
    connect(&board, &NetworkBoard::started, this, [this] { guarded([this] { sendCodes(); }); });
    connect(&board, &NetworkBoard::stopped, this, [this] { boardStopped(); });
    connect(&board, &NetworkBoard::proposalReceived, this,
            [this](const ProposalMessage& message) { guarded([&] { receive(message); }); });
    // A state added or removed changes the codes in force at once.
    connect(&stateListNews(), &StateListNews::stateListChanged, this, [this] {
        if (networkBoard().running())
            guarded([this] { sendCodes(); });
    });
}

bool ProposalDesk::on() const
{
    return networkBoard().running() && loadBoardSettings().participants;
}

void ProposalDesk::sendCodes()
{
    CodesInForce codes;
    QString refusal;
    if (on()) {
        const QStringList states = codeHolders(readStateListHead().names);
        ParticipantCodes file(consoleParticipantCodesPath());
        file.load();
        if (file.refused()) {
            refusal = file.note();
        } else {
            if (file.follow(states) || !file.note().isEmpty())
                file.save();
            for (const QString& state : states) {
                const QString code = file.codeOf(state);
                if (!code.isEmpty() && state.toUtf8().size() <= MaxStateNameBytes && codes.size() < MaxCodesInForce)
                    codes.append({state, code});
            }
        }
    }
    m_codes = codes;
    networkBoard().send(codesFrame(m_codes));
    if (!on() && !m_inbox.empty())
        for (const ProposalStatus& status : m_inbox.declineAll(QStringLiteral("Приём предложений выключен")))
            answer(status);
    emit changed();
    // The codes that could not be read take no proposals; the operator learns why, once until it changes.
    if (refusal != std::exchange(m_refusal, refusal) && !refusal.isEmpty())
        throw Error(refusal);
}

void ProposalDesk::receive(const ProposalMessage& message)
{
    ProposalStatus status;
    try {
        status = m_inbox.receive(message, m_codes, readStateListHead().names, exchange);
    } catch (const Error& e) {
        // The list of states cannot be read: the proposal cannot be judged.
        status = {.id = message.id, .outcome = ProposalOutcome::Declined, .number = 0, .reason = e.message()};
    }
    answer(status);
    emit changed();
}

void ProposalDesk::answer(const ProposalStatus& status)
{
    if (status.id != 0)
        networkBoard().send(statusFrame(status));
}

// The board numbers its proposals afresh each time it starts, and nothing reaches the phones of the one
// gone: what waited is declined in the journal, so that every proposal there ends.
void ProposalDesk::boardStopped()
{
    m_codes.clear();
    if (!m_inbox.empty())
        m_inbox.declineAll(QStringLiteral("Табло в сети остановлено"));
    emit changed();
}

CheckedProposal ProposalDesk::recheck(std::uint32_t id)
{
    const QStringList states = readStateListHead().names;
    try {
        return m_inbox.recheck(id, states, exchange);
    } catch (const Error& e) {
        refuse(id, e.message());
        throw;
    }
}

CarriedOut ProposalDesk::carryOut(std::uint32_t id)
{
    // A list that cannot be read says so and leaves the proposal waiting: it is no reason to decline.
    const QStringList states = readStateListHead().names;
    try {
        CarriedOut done = m_inbox.carryOut(id, states, exchange);
        answer(done.status);
        emit changed();
        return done;
    } catch (const Error& e) {
        refuse(id, e.message());
        throw;
    }
}

void ProposalDesk::refuse(std::uint32_t id, const QString& reason)
{
    if (!m_inbox.find(id))
        return;
    answer(m_inbox.decline(id, reason));
    emit changed();
}

void ProposalDesk::decline(std::uint32_t id, const QString& reason)
{
    answer(m_inbox.decline(id, reason));
    emit changed();
}

ProposalDesk& proposalDesk()
{
    static ProposalDesk* desk = new ProposalDesk;
    return *desk;
}

} // namespace birzha
