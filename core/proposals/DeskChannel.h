#pragma once

// The channel between the console and birzha-board: a stream of frames each way, over the board's
// standard input (console to board) and standard output (board to console). Each side reads the
// other's bytes as untrusted: every frame has a hard cap by its kind, checked on its header before a
// byte of its payload is kept, and a frame that is oversized, of an unknown kind or whose payload does
// not decode exactly breaks the stream; the reader then drops the channel.
//
// A frame: 4 bytes of payload length (big-endian), 1 byte of kind, the payload. Inside a payload a
// number is 1 or 4 bytes big-endian, a text 2 bytes of length and its UTF-8 bytes.

#include "core/proposals/ProposalRequest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <optional>

namespace birzha {

enum class MessageKind : std::uint8_t {
    CodesInForce = 1,   // console to board: every state's code; the whole set replaces the last one
    ProposalStatus = 2, // console to board: what became of a proposal
    Proposal = 3,       // board to console: a request a phone sent with a valid code
};

constexpr qsizetype FrameHeaderBytes = 5;
constexpr qsizetype MaxStateNameBytes = 1000; // a state's name, in UTF-8
constexpr qsizetype MaxCodeBytes = 64;        // a code: unreserved ASCII of a URL (A-Z a-z 0-9 - _ . ~)
constexpr qsizetype MaxReasonBytes = 1000;    // the reason a proposal was declined, in UTF-8
constexpr qsizetype MaxCodesInForce = 101;    // one code a state of the list

// The largest payload a frame of the kind may carry; 0 for a kind that does not exist.
qsizetype maxPayloadBytes(MessageKind kind);

// Which end reads: each accepts only the kinds the other end sends.
enum class ChannelEnd { Board, Console };

struct Frame
{
    MessageKind kind = MessageKind::CodesInForce;
    QByteArray payload;
};

// A whole frame; a payload over its kind's cap is refused (Error).
QByteArray frameBytes(MessageKind kind, QByteArrayView payload);

// Takes the stream in chunks cut anywhere (a byte at a time, several frames at once) and gives back
// the whole frames in order. A frame's header is judged as soon as its 5 bytes are in: a kind the
// reading end does not accept, or a length over the kind's cap, breaks the stream before any of the
// payload is kept, so a frame claiming 4 GB costs nothing. Once broken, the decoder keeps no frame and
// takes no more bytes; fault() says why.
class FrameDecoder
{
public:
    explicit FrameDecoder(ChannelEnd reader) : m_reader(reader) {}

    // False once the stream is broken (by these bytes or before).
    bool feed(QByteArrayView bytes);
    // The next whole frame, if any.
    std::optional<Frame> next();
    // Breaks the stream from outside: a frame whose payload did not decode.
    void breakStream(const QString& why);

    bool broken() const { return !m_fault.isEmpty(); }
    const QString& fault() const { return m_fault; }
    // Bytes of the frame under way (header and payload so far): never more than its cap.
    qsizetype pendingBytes() const { return m_header.size() + m_current.payload.size(); }

private:
    bool acceptHeader();

    ChannelEnd m_reader;
    QByteArray m_header;
    bool m_inPayload = false;
    qsizetype m_payloadLength = 0;
    Frame m_current;
    std::deque<Frame> m_ready;
    QString m_fault;
};

// The codes in force: one per state, no state and no code twice.
struct StateCode
{
    QString state;
    QString code;
    bool operator==(const StateCode&) const = default;
};
using CodesInForce = QList<StateCode>;

enum class ProposalOutcome : std::uint8_t {
    Waiting = 0,  // "ожидает": in the console's inbox
    Posted = 1,   // "выставлена №N": the bid is on its board with number N
    Accepted = 2, // "принята": the withdrawal or the take-up was carried out
    Declined = 3, // "отклонена": with the operator's or the console's reason
};

struct ProposalStatus
{
    std::uint32_t id = 0;
    ProposalOutcome outcome = ProposalOutcome::Waiting;
    std::int32_t number = 0; // Posted: the bid's number (1 to 200); otherwise 0
    QString reason;          // Declined: why, never empty; otherwise empty
    bool operator==(const ProposalStatus&) const = default;
};

// A proposal as the board passes it on. The board gives the id (1 and up, never reused in its run)
// and the state it found for the code; the console trusts neither the state nor the body: it finds
// the state from the code itself and checks the body as it checks typed input.
struct ProposalMessage
{
    std::uint32_t id = 0;
    QString state;
    QString code;
    QByteArray body; // the request as the phone sent it, at most MaxRequestBytes
    bool operator==(const ProposalMessage&) const = default;
};

// Whole frames of each message. A message that breaks a rule of its decoder is refused (Error), so
// that a writer never sends what the reader would take as a broken stream.
QByteArray codesFrame(const CodesInForce& codes);
QByteArray statusFrame(const ProposalStatus& status);
QByteArray proposalFrame(const ProposalMessage& proposal);

// The payload of a frame of that kind, decoded exactly: every field within its cap, texts in valid
// UTF-8, nothing left over. Anything else is refused (Error, naming the field); the reader then breaks
// the stream.
CodesInForce decodeCodesInForce(QByteArrayView payload);
ProposalStatus decodeProposalStatus(QByteArrayView payload);
ProposalMessage decodeProposalMessage(QByteArrayView payload);

// Whether a text can be a code on the channel: 1 to MaxCodeBytes unreserved ASCII characters.
bool isChannelCode(QStringView code);

// Whether two secrets are equal, in a time that depends on the length of `expected` alone, never on
// where they differ.
bool sameSecret(QStringView given, QStringView expected);

// The state whose code is `given`, empty when none: every code of the set is compared in full,
// whether one matched or not.
QString holderOfCode(const CodesInForce& codes, QStringView given);

} // namespace birzha
