#pragma once

#include "core/proposals/DeskChannel.h"
#include "core/proposals/ProposalRequest.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <functional>

namespace birzha::board {

// What the states' phones may cost the desk.
struct DeskLimits
{
    int wrongCodesPerAddress = 10; // wrong codes from one address before it is blocked
    qint64 blockMs = 60000;        // how long a blocked address is refused codes it has not shown before
    int proposalsPerMinute = 20;   // per code
    int waitingPerState = 50;      // proposals sent and not yet decided, per state
    int keptPerState = 50;         // proposals whose status the state's page shows
    int trackedAddresses = 4096;   // addresses whose wrong codes are counted at once
    int provenPerAddress = 128;    // codes remembered as shown from one address
};

// The board's side of the states' proposals: the codes in force as the console sent them last, the
// wrong codes each address sent, each code's rate, and what became of every proposal a state sent.
//
// Wrong codes are counted per address. Ten of them block the address for a minute; the block refuses
// only codes the address never showed before the block: a class behind one address (a school's Wi-Fi
// behind one router) keeps using the codes its phones already use, while a guesser among them can try
// no new one. The public board is never blocked.
//
// Nothing here trusts the console either: a status for an id the board never gave is ignored.
class StateDesk : public QObject
{
    Q_OBJECT
public:
    // Writes a whole frame to the console; false when it cannot take one more now.
    using Sender = std::function<bool(const QByteArray& frame)>;
    explicit StateDesk(Sender send, DeskLimits limits = {}, QObject* parent = nullptr);

    // The whole set of codes; an empty one turns proposals off.
    void setCodes(const CodesInForce& codes);
    // The channel to the console is gone or broken: every code is forgotten, for good.
    void closeChannel();
    bool channelOpen() const { return m_open; }
    const CodesInForce& codes() const { return m_codes; }

    // The state of the code given from the address, empty when the code is wrong or the address is
    // blocked for new codes. A wrong code counts against the address. `now` is in ms of a steady clock.
    QString admit(const QString& address, QStringView code, qint64 now);
    // Whether the code is in force still (a state's page keeps its code while it is open).
    QString stateOfCode(QStringView code) const { return holderOfCode(m_codes, code); }

    struct Outcome
    {
        std::uint32_t id = 0; // the proposal's id; 0 when refused
        QString refusal;      // why not, in Russian
        bool busy = false;    // the console's channel is full: try again later
    };
    // Passes the request (already read and admitted) to the console as a Proposal frame, within the
    // code's rate and the state's count of proposals waiting.
    Outcome propose(const QString& state, const QString& code, const QByteArray& body, const ProposalRequest& request,
                    qint64 now);
    // A status from the console.
    void takeStatus(const ProposalStatus& status);

    // The state's proposals, newest first: id, what was asked, status, number, reason.
    QJsonArray proposalsOf(const QString& state) const;

signals:
    // The proposals of a state changed (one sent, a status came).
    void proposalsChanged(const QString& state);
    // The codes in force changed: a page whose code is gone is to be told.
    void codesChanged();

private:
    struct Address
    {
        int wrong = 0;
        qint64 blockedUntil = -1;
        qint64 lastSeen = 0;
        QStringList proven; // codes shown from it that were right
    };
    struct Sent
    {
        std::uint32_t id = 0;
        ProposalRequest request;
        bool decided = false; // a status other than Waiting came
        bool answered = false;
        ProposalStatus status;
    };
    Address& addressEntry(const QString& address, qint64 now);

    Sender m_send;
    DeskLimits m_limits;
    bool m_open = true;
    CodesInForce m_codes;
    QHash<QString, Address> m_addresses;
    QHash<QString, std::deque<qint64>> m_rate;       // by code: the times of its last proposals
    QHash<QString, std::deque<Sent>> m_sent;         // by state, newest first
    QHash<std::uint32_t, QString> m_stateOfProposal; // the state each kept proposal belongs to
    std::uint32_t m_nextId = 1;
};

} // namespace birzha::board
