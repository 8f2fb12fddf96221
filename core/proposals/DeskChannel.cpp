/*
 * Turns the messages between console and board into frames and back. A writer checks a message,
 * lays out its fields as a payload and has frameBytes() put the header on; a reader feeds raw
 * chunks to FrameDecoder, takes whole frames with next() and hands each payload to the decode
 * function of its kind. Both directions share the same check functions, so the two ends keep the
 * same rules. FrameDecoder judges headers and lengths only: a payload that does not decode throws
 * Error, and the reader has to pass that on through breakStream().
 */
#include "core/proposals/DeskChannel.h"

#include "core/base/Error.h"
#include "core/exchange/Exchange.h"

#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

namespace birzha {

namespace {

// Two bytes of length count to 65535, so a cap given to putBytes() has to stay within that.
constexpr qsizetype TextLengthBytes = 2;

constexpr qsizetype textCap(qsizetype bytes)
{
    return TextLengthBytes + bytes;
}

// The largest payloads, from their fields.
constexpr qsizetype CodesPayloadCap = 2 + MaxCodesInForce * (textCap(MaxStateNameBytes) + textCap(MaxCodeBytes));
// Id, outcome, number and reason: 4 + 1 + 4 + 1002 = 1011 bytes.
constexpr qsizetype StatusPayloadCap = 4 + 1 + 4 + textCap(MaxReasonBytes);
constexpr qsizetype ProposalPayloadCap =
    4 + textCap(MaxStateNameBytes) + textCap(MaxCodeBytes) + textCap(MaxRequestBytes);

// Takes the raw byte, so an unknown value is turned away before it is cast to MessageKind. A kind
// that the reading end itself sends is refused as well.
bool acceptedBy(ChannelEnd reader, std::uint8_t kind)
{
    if (reader == ChannelEnd::Board)
        return kind == std::uint8_t(MessageKind::CodesInForce) || kind == std::uint8_t(MessageKind::ProposalStatus);
    return kind == std::uint8_t(MessageKind::Proposal);
}

std::uint32_t bigEndian32(const char* p)
{
    // Plain char may be signed, and a byte such as 0xFF would then fill the higher bits with ones
    // when widened.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
}

void put8(QByteArray& out, std::uint8_t v)
{
    out.append(char(v));
}

void put32(QByteArray& out, std::uint32_t v)
{
    // Highest byte first, the order bigEndian32() reads: 258 goes out as 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
}

void putBytes(QByteArray& out, QByteArrayView bytes, qsizetype cap, const QString& field)
{
    if (bytes.size() > cap)
        throw Error(QStringLiteral("%1: длиннее %2 байт").arg(field).arg(cap));
    // 300 bytes of content are announced as 1 and 44, since 1 * 256 + 44 = 300.
    out.append(char((bytes.size() >> 8) & 0xFF));
    out.append(char(bytes.size() & 0xFF));
    out.append(bytes);
}

void putText(QByteArray& out, const QString& text, qsizetype cap, const QString& field)
{
    // The cap counts UTF-8 bytes, not characters: a Cyrillic letter takes two, so 1000 bytes hold
    // 500 of them.
    putBytes(out, text.toUtf8(), cap, field);
}

// Reads a payload field by field; any shortfall or excess is a broken message.
class PayloadReader
{
public:
    // The reader keeps a view, not a copy: the payload has to outlive it. The message name opens
    // the text of each error.
    PayloadReader(QByteArrayView payload, QString message) : m_data(payload), m_message(std::move(message)) {}

    std::uint8_t u8(const QString& field)
    {
        need(1, field);
        return std::uint8_t(m_data[m_at++]);
    }
    std::uint32_t u32(const QString& field)
    {
        need(4, field);
        const std::uint32_t v = bigEndian32(m_data.data() + m_at);
        m_at += 4;
        return v;
    }
    QByteArray bytes(qsizetype cap, const QString& field)
    {
        need(TextLengthBytes, field);
        const auto* b = reinterpret_cast<const unsigned char*>(m_data.data() + m_at);
        const qsizetype length = (qsizetype(b[0]) << 8) | qsizetype(b[1]);
        m_at += TextLengthBytes;
        // The cap is judged before need(), so a field that is both too long and cut short is
        // reported as too long.
        if (length > cap)
            fail(QStringLiteral("%1 длиннее %2 байт").arg(field).arg(cap));
        need(length, field);
        QByteArray out(m_data.data() + m_at, length);
        m_at += length;
        return out;
    }
    QString text(qsizetype cap, const QString& field)
    {
        const QByteArray raw = bytes(cap, field);
        // Stateless makes a character cut off at the end of the field an error; otherwise the
        // decoder would hold it back for a next chunk.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoding runs when the result becomes a QString, so the type is spelled out and
        // hasError() is asked only afterwards.
        QString out = decode(raw);
        if (decode.hasError())
            fail(QStringLiteral("%1 — не UTF-8").arg(field));
        return out;
    }
    // Called after the last field: without it bytes behind the message would pass unnoticed.
    void end()
    {
        if (m_at != m_data.size())
            fail(QStringLiteral("лишние байты после сообщения (%1)").arg(m_data.size() - m_at));
    }
    [[noreturn]] void fail(const QString& why) const { throw Error(QStringLiteral("%1: %2").arg(m_message, why)); }

private:
    void need(qsizetype n, const QString& field)
    {
        // m_at never passes the end, so the difference is not negative; adding n to m_at instead
        // would bring in a sum that could overflow.
        if (m_data.size() - m_at < n)
            fail(QStringLiteral("%1 обрывается").arg(field));
    }

    QByteArrayView m_data;
    qsizetype m_at = 0;
    QString m_message;
};

const QString CodesName = QStringLiteral("Коды участников");
const QString StatusName = QStringLiteral("Состояние предложения");
const QString ProposalName = QStringLiteral("Предложение");
const QString IdField = QStringLiteral("номер предложения");
const QString StateField = QStringLiteral("государство");
const QString CodeField = QStringLiteral("код");

void checkCodesInForce(const CodesInForce& codes, const PayloadReader* reader)
{
    // The reader is null on the writing side. Both ways throw, so a check below may rely on those
    // above it.
    const auto fail = [&](const QString& why) {
        if (reader)
            reader->fail(why);
        throw Error(QStringLiteral("%1: %2").arg(CodesName, why));
    };
    if (codes.size() > MaxCodesInForce)
        fail(QStringLiteral("больше %1 кодов").arg(MaxCodesInForce));
    QSet<QString> states;
    QSet<QString> seen;
    for (const StateCode& entry : codes) {
        if (entry.state.isEmpty())
            fail(QStringLiteral("пустое имя государства"));
        // The error names the state and leaves the code itself out, as it is a secret.
        if (!isChannelCode(entry.code))
            fail(QStringLiteral("код государства «%1» недопустим").arg(entry.state));
        if (states.contains(entry.state))
            fail(QStringLiteral("государство «%1» повторяется").arg(entry.state));
        // One code held by two states would leave holderOfCode() without a single answer.
        if (seen.contains(entry.code))
            fail(QStringLiteral("код государства «%1» повторяется").arg(entry.state));
        states.insert(entry.state);
        seen.insert(entry.code);
    }
}

void checkStatus(const ProposalStatus& status, const PayloadReader* reader)
{
    const auto fail = [&](const QString& why) {
        if (reader)
            reader->fail(why);
        throw Error(QStringLiteral("%1: %2").arg(StatusName, why));
    };
    if (status.id == 0)
        fail(QStringLiteral("%1 равен 0").arg(IdField));
    // The enum has a fixed underlying type, so it can hold a byte such as 7 from the stream, and
    // decoding leaves it to this check to refuse it.
    if (std::uint8_t(status.outcome) > std::uint8_t(ProposalOutcome::Declined))
        fail(QStringLiteral("неизвестное состояние %1").arg(int(status.outcome)));
    const bool posted = status.outcome == ProposalOutcome::Posted;
    // A posted bid needs a number its book allows; with any other outcome the number has to be 0.
    if (posted ? !BidBook::inRange(status.number) : status.number != 0)
        fail(QStringLiteral("номер заявки %1 не подходит к состоянию").arg(status.number));
    const bool declined = status.outcome == ProposalOutcome::Declined;
    // The two sides are equal just in the two wrong cases: declined with an empty reason (true,
    // true), and not declined with a reason given (false, false).
    if (declined == status.reason.isEmpty())
        fail(declined ? QStringLiteral("нет причины отказа") : QStringLiteral("причина без отказа"));
}

void checkProposal(const ProposalMessage& proposal, const PayloadReader* reader)
{
    const auto fail = [&](const QString& why) {
        if (reader)
            reader->fail(why);
        throw Error(QStringLiteral("%1: %2").arg(ProposalName, why));
    };
    if (proposal.id == 0)
        fail(QStringLiteral("%1 равен 0").arg(IdField));
    // Only an empty name is refused here; whether the code belongs to this state is not compared.
    if (proposal.state.isEmpty())
        fail(QStringLiteral("пустое имя государства"));
    if (!isChannelCode(proposal.code))
        fail(QStringLiteral("код недопустим"));
    if (proposal.body.isEmpty())
        fail(QStringLiteral("пустой запрос"));
}

} // namespace

qsizetype maxPayloadBytes(MessageKind kind)
{
    switch (kind) {
    case MessageKind::CodesInForce:
        // With the present limits 2 + 101 * (1002 + 66) = 107870 bytes.
        return CodesPayloadCap;
    case MessageKind::ProposalStatus:
        return StatusPayloadCap;
    case MessageKind::Proposal:
        return ProposalPayloadCap;
    }
    // Reached by a number cast to the enum without naming a kind; frameBytes() and its callers
    // take 0 as no such kind.
    return 0;
}

QByteArray frameBytes(MessageKind kind, QByteArrayView payload)
{
    const qsizetype cap = maxPayloadBytes(kind);
    if (cap == 0 || payload.size() > cap)
        throw Error(QStringLiteral("Сообщение вида %1 длиннее %2 байт").arg(int(kind)).arg(cap));
    QByteArray out;
    out.reserve(FrameHeaderBytes + payload.size());
    // The length counts the payload alone, without the 5 bytes of header.
    put32(out, std::uint32_t(payload.size()));
    put8(out, std::uint8_t(kind));
    out.append(payload);
    return out;
}

bool FrameDecoder::acceptHeader()
{
    // Needs all 5 bytes of the header: 4 of length, then the kind at index 4.
    const std::uint32_t length = bigEndian32(m_header.constData());
    const auto kind = std::uint8_t(m_header[4]);
    if (!acceptedBy(m_reader, kind)) {
        breakStream(QStringLiteral("Канал: неизвестный вид сообщения %1").arg(kind));
        return false;
    }
    const qsizetype cap = maxPayloadBytes(MessageKind(kind));
    // Compared as unsigned 64-bit numbers, so a length of 4294967295 stays that large and cannot
    // turn negative. Past this test the length fits qsizetype.
    if (length > std::uint64_t(cap)) {
        breakStream(
            QStringLiteral("Канал: сообщение вида %1 длиной %2 байт больше предела %3").arg(kind).arg(length).arg(cap));
        return false;
    }
    m_current.kind = MessageKind(kind);
    m_current.payload.clear();
    // Memory is set aside only now, when the length is known to be within the cap of its kind.
    m_current.payload.reserve(qsizetype(length));
    m_payloadLength = qsizetype(length);
    m_inPayload = true;
    return true;
}

bool FrameDecoder::feed(QByteArrayView bytes)
{
    // Each round fills the header, then the payload, and a finished frame starts the next round on
    // the rest of the chunk. For a payload of 3 bytes, a chunk of 7 gives 5 to the header and 2 to
    // the payload; the first byte of the next chunk completes the frame.
    while (!broken()) {
        if (!m_inPayload) {
            if (bytes.isEmpty())
                break;
            const qsizetype take = std::min(FrameHeaderBytes - m_header.size(), bytes.size());
            m_header.append(bytes.first(take));
            bytes = bytes.sliced(take);
            // The chunk is used up here, so the next round leaves the loop and the partial header
            // waits for more bytes.
            if (m_header.size() < FrameHeaderBytes)
                continue;
            if (!acceptHeader())
                break;
        }
        // A frame with an empty payload is whole with its header.
        const qsizetype take = std::min(m_payloadLength - m_current.payload.size(), bytes.size());
        m_current.payload.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (m_current.payload.size() < m_payloadLength)
            break; // the chunk is used up
        m_ready.push_back(std::move(m_current));
        // After the move the frame is set anew, and with the header cleared the decoder waits for
        // a header again.
        m_current = Frame{};
        m_header.clear();
        m_inPayload = false;
    }
    return !broken();
}

std::optional<Frame> FrameDecoder::next()
{
    if (m_ready.empty())
        return std::nullopt;
    Frame frame = std::move(m_ready.front());
    m_ready.pop_front();
    return frame;
}

void FrameDecoder::breakStream(const QString& why)
{
    // The first fault stays; later ones usually only follow from it.
    if (broken())
        return;
    // broken() means a non-empty fault, so an empty reason has to be given some text or the stream
    // would still count as whole.
    m_fault = why.isEmpty() ? QStringLiteral("Канал нарушен") : why;
    // Whole frames not yet fetched go too: after a break next() gives nothing.
    m_ready.clear();
    m_header.clear();
    m_current = Frame{};
    m_inPayload = false;
}

QByteArray codesFrame(const CodesInForce& codes)
{
    checkCodesInForce(codes, nullptr);
    QByteArray payload;
    // The check above holds the count to 101, which fits two bytes.
    payload.append(char((codes.size() >> 8) & 0xFF));
    payload.append(char(codes.size() & 0xFF));
    for (const StateCode& entry : codes) {
        // The check above does not measure names; a name over MaxStateNameBytes is refused here.
        putText(payload, entry.state, MaxStateNameBytes, QStringLiteral("%1: имя «%2»").arg(CodesName, entry.state));
        putText(payload, entry.code, MaxCodeBytes, CodesName);
    }
    return frameBytes(MessageKind::CodesInForce, payload);
}

QByteArray statusFrame(const ProposalStatus& status)
{
    checkStatus(status, nullptr);
    QByteArray payload;
    put32(payload, status.id);
    put8(payload, std::uint8_t(status.outcome));
    put32(payload, std::uint32_t(status.number));
    putText(payload, status.reason, MaxReasonBytes, QStringLiteral("%1: причина").arg(StatusName));
    return frameBytes(MessageKind::ProposalStatus, payload);
}

QByteArray proposalFrame(const ProposalMessage& proposal)
{
    checkProposal(proposal, nullptr);
    QByteArray payload;
    put32(payload, proposal.id);
    putText(payload, proposal.state, MaxStateNameBytes, QStringLiteral("%1: государство").arg(ProposalName));
    putText(payload, proposal.code, MaxCodeBytes, QStringLiteral("%1: код").arg(ProposalName));
    // The body goes as raw bytes: neither end checks here that it is UTF-8.
    putBytes(payload, proposal.body, MaxRequestBytes, QStringLiteral("%1: запрос").arg(ProposalName));
    return frameBytes(MessageKind::Proposal, payload);
}

CodesInForce decodeCodesInForce(QByteArrayView payload)
{
    PayloadReader in(payload, CodesName);
    // Read in a statement of its own: the operands of | have no fixed order of evaluation, and two
    // reads in one expression could swap the bytes.
    const std::uint8_t high = in.u8(QStringLiteral("число кодов"));
    const qsizetype count = (qsizetype(high) << 8) | in.u8(QStringLiteral("число кодов"));
    // Two bytes can claim up to 65535 codes, so the count is judged before room is reserved for
    // them.
    if (count > MaxCodesInForce)
        in.fail(QStringLiteral("больше %1 кодов").arg(MaxCodesInForce));
    CodesInForce codes;
    codes.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        StateCode entry;
        entry.state = in.text(MaxStateNameBytes, StateField);
        entry.code = in.text(MaxCodeBytes, CodeField);
        codes.append(entry);
    }
    in.end();
    checkCodesInForce(codes, &in);
    return codes;
}

ProposalStatus decodeProposalStatus(QByteArrayView payload)
{
    PayloadReader in(payload, StatusName);
    ProposalStatus status;
    status.id = in.u32(IdField);
    status.outcome = ProposalOutcome(in.u8(QStringLiteral("состояние")));
    // The cast undoes the one in statusFrame(); a value above 2147483647 comes out negative and is
    // left to checkStatus().
    status.number = std::int32_t(in.u32(QStringLiteral("номер заявки")));
    status.reason = in.text(MaxReasonBytes, QStringLiteral("причина"));
    in.end();
    checkStatus(status, &in);
    return status;
}

ProposalMessage decodeProposalMessage(QByteArrayView payload)
{
    PayloadReader in(payload, ProposalName);
    ProposalMessage proposal;
    proposal.id = in.u32(IdField);
    proposal.state = in.text(MaxStateNameBytes, StateField);
    proposal.code = in.text(MaxCodeBytes, CodeField);
    proposal.body = in.bytes(MaxRequestBytes, QStringLiteral("запрос"));
    in.end();
    checkProposal(proposal, &in);
    return proposal;
}

bool isChannelCode(QStringView code)
{
    // The size counts UTF-16 units, which equals bytes here because only ASCII passes the loop
    // below.
    if (code.isEmpty() || code.size() > MaxCodeBytes)
        return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        const bool unreserved = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                                u == u'-' || u == u'_' || u == u'.' || u == u'~';
        if (!unreserved)
            return false;
    }
    return true;
}

bool sameSecret(QStringView given, QStringView expected)
{
    // Every character of `expected` is compared, against `given` or, past its end, against itself, and
    // the differences are gathered without a branch on them.
    volatile char16_t difference = given.size() == expected.size() ? 0 : 1;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The complement differs from the expected character in every bit, so a position missing
        // from `given` always adds a difference.
        const char16_t theirs = i < given.size() ? given[i].unicode() : char16_t(~expected[i].unicode());
        // As `difference` is volatile, each step is a real read and write that the compiler may
        // not drop.
        difference = char16_t(difference | (theirs ^ expected[i].unicode()));
    }
    return difference == 0;
}

QString holderOfCode(const CodesInForce& codes, QStringView given)
{
    // Codes that passed the checks are not empty and do not repeat, so an empty `given` finds no
    // one and at most one entry matches.
    QString holder;
    for (const StateCode& entry : codes)
        if (sameSecret(given, entry.code))
            holder = entry.state;
    return holder;
}

} // namespace birzha
