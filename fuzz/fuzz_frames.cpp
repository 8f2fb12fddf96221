// The framed channel between the console and the network board: the input is a stream as one end
// reads it (its first byte picks the end and the size of the pieces it arrives in).
//
// Checked: the decoder never holds more than one frame's cap; the stream cut into pieces gives the same
// frames and the same fault as the stream taken whole; a payload that decodes is written back to the
// same bytes, and one that does not is refused with a message.

#include "core/proposals/DeskChannel.h"
#include "fuzz/FuzzSupport.h"

#include <QList>

using namespace birzha;

namespace {

struct Outcome
{
    QList<QByteArray> frames; // kind byte + payload
    bool broken = false;
    QString fault;
};

Outcome decode(ChannelEnd reader, QByteArrayView stream, qsizetype piece)
{
    FrameDecoder decoder(reader);
    Outcome out;
    qsizetype largestCap = 0;
    for (MessageKind kind : {MessageKind::CodesInForce, MessageKind::ProposalStatus, MessageKind::Proposal})
        largestCap = std::max(largestCap, maxPayloadBytes(kind));
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        const bool accepted = decoder.feed(stream.sliced(at, std::min(piece, stream.size() - at)));
        fuzz::check(accepted == !decoder.broken(), "feed says whether the stream is whole");
        fuzz::check(decoder.pendingBytes() <= FrameHeaderBytes + largestCap, "no more than one frame is held");
        while (const auto frame = decoder.next())
            out.frames.append(QByteArray(1, char(frame->kind)) + frame->payload);
    }
    out.broken = decoder.broken();
    out.fault = decoder.fault();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const ChannelEnd reader = (data[0] & 1) ? ChannelEnd::Console : ChannelEnd::Board;
    const qsizetype piece = 1 + (data[0] >> 1);
    const QByteArrayView stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const Outcome whole = decode(reader, stream, std::max<qsizetype>(stream.size(), 1));
    const Outcome cut = decode(reader, stream, piece);
    // Frames taken before a fault were whole when taken; only a stream that stays whole must give the
    // same frames however it is cut.
    fuzz::check(whole.broken == cut.broken && whole.fault == cut.fault, "the pieces a stream comes in change nothing");
    fuzz::check(whole.broken || whole.frames == cut.frames, "a whole stream gives the same frames however cut");

    for (const QByteArray& frame : whole.frames) {
        const auto kind = MessageKind(frame[0]);
        const QByteArrayView payload = QByteArrayView(frame).sliced(1);
        QByteArray again;
        try {
            switch (kind) {
            case MessageKind::CodesInForce:
                again = codesFrame(decodeCodesInForce(payload));
                break;
            case MessageKind::ProposalStatus:
                again = statusFrame(decodeProposalStatus(payload));
                break;
            case MessageKind::Proposal:
                again = proposalFrame(decodeProposalMessage(payload));
                break;
            }
        } catch (const Error& e) {
            fuzz::check(!e.message().isEmpty(), "a refusal says why");
            continue;
        }
        fuzz::check(again == frameBytes(kind, payload), "a message decoded is written back to its own bytes");
    }
    return 0;
}
