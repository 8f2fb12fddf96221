/*
 * Tests the framing and payload coding of the messages passed between two channel ends, where the
 * board end reads code sets and statuses and the console end reads proposals. The writers
 * codesFrame, statusFrame and proposalFrame build byte streams, a FrameDecoder cuts them back into
 * frames, and the decode functions turn each payload into a value that is compared with the
 * original. Bad input is assembled byte by byte with small helpers, so that it can hold what the
 * writers refuse to produce. Refusals show in two ways: a bad header breaks the decoder for good
 * and leaves a fault text, while a bad payload or value yields a message through messageOf, whose
 * empty result counts as acceptance.
 */
#include "core/base/Error.h"
#include "core/proposals/DeskChannel.h"
#include "tests/support/DataDir.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace birzha;
using testsupport::messageOf;

namespace {

// Builds the five bytes that open a frame: the payload length, highest byte first, then the kind.
// The length is taken as given and need not match what follows, which lets a test claim 4 GB and
// send 100 bytes. For length 1 and kind 9 the result is 00 00 00 01 09.
QByteArray header(std::uint32_t length, std::uint8_t kind)
{
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((length >> shift) & 0xFF));
    out.append(char(kind));
    return out;
}

// Encodes a text field as a two-byte length, high byte first, followed by the bytes themselves. A
// run of 1001 bytes gets the prefix 03 E9. The input must stay below 65536 bytes, because higher
// bits of the size are dropped. The bytes are not checked as UTF-8, so broken text can be passed
// on purpose.
QByteArray text(QByteArrayView bytes)
{
    QByteArray out;
    out.append(char((bytes.size() >> 8) & 0xFF));
    out.append(char(bytes.size() & 0xFF));
    out.append(bytes);
    return out;
}

QByteArray be32(std::uint32_t v)
{
    // The length part of a header is already a 32-bit number with its high byte first, so the kind
    // byte is cut off and the rest reused.
    return header(v, 0).first(4);
}

// The second name holds tags, an ampersand and quotes, so a round trip shows that nothing is
// escaped or stripped. The order matters: the lookup test expects the second code to lead to entry
// 1.
const CodesInForce SampleCodes{{u"Борея"_s, u"abcdefghijklmnopqrstuvwxyz"_s},
                               {u"<b>Гелиос</b> & \"Ко\""_s, u"a2b3c4d5e6f7g2h3i4j5k6l7m2"_s}};
const ProposalMessage SampleProposal{
    7, u"Борея"_s, u"abcdefghijklmnopqrstuvwxyz"_s,
    QByteArray(
        R"({"kind":"bid","board":"sale","resource":"<script>alert(1)</script>","quantity":1,"price":2,"priceOf":"lot"})")};
// A declined status must carry a reason and the number 0, or the writer would refuse this sample.
const ProposalStatus SampleStatus{7, ProposalOutcome::Declined, 0, u"Цена <i>слишком</i> высока"_s};

// Feeds the stream in pieces of `piece` bytes (0: all at once) and decodes every frame it gives.
struct Decoded
{
    // Holds only the latest set, since each codes message replaces the one before; statuses and
    // proposals pile up in order of arrival.
    CodesInForce codes;
    QList<ProposalStatus> statuses;
    QList<ProposalMessage> proposals;
    bool broken = false;
};

Decoded decodeStream(ChannelEnd reader, const QByteArray& stream, qsizetype piece)
{
    FrameDecoder decoder(reader);
    Decoded out;
    // A piece of 0 becomes one step as long as the stream, so everything arrives in a single feed.
    const qsizetype step = piece == 0 ? std::max<qsizetype>(stream.size(), 1) : piece;
    for (qsizetype at = 0; at < stream.size(); at += step) {
        decoder.feed(QByteArrayView(stream).sliced(at, std::min(step, stream.size() - at)));
        // One piece may complete several frames, so the decoder is drained after each feed. With a
        // plain "if", frames would be left behind when the last piece holds more than one.
        while (const auto frame = decoder.next()) {
            switch (frame->kind) {
            case MessageKind::CodesInForce:
                out.codes = decodeCodesInForce(frame->payload);
                break;
            case MessageKind::ProposalStatus:
                out.statuses.append(decodeProposalStatus(frame->payload));
                break;
            case MessageKind::Proposal:
                out.proposals.append(decodeProposalMessage(frame->payload));
                break;
            }
        }
    }
    // The result of feed is not looked at in the loop; a fault at any point still shows here,
    // because a broken decoder stays broken.
    out.broken = decoder.broken();
    return out;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot with
// the same name without that ending runs once per row. The class has no fields, so no test depends
// on what another left behind.
class TestDeskChannel : public QObject
{
    Q_OBJECT
private slots:
    void framesSurviveAnyCutOfTheStream_data();
    void framesSurviveAnyCutOfTheStream();
    void hostileStreamsBreakAtTheHeader_data();
    void hostileStreamsBreakAtTheHeader();
    void aFrameCutShortWaitsForItsRest();
    void aBrokenStreamTakesNothingMore();
    void everyCutOfAPayloadIsRefused();
    void malformedPayloadsAreRefused_data();
    void malformedPayloadsAreRefused();
    void writersRefuseWhatReadersWouldRefuse();
    void secretsCompareWhole_data();
    void secretsCompareWhole();
    void theHolderOfACodeIsFoundByTheWholeCode();
};

void TestDeskChannel::framesSurviveAnyCutOfTheStream_data()
{
    QTest::addColumn<qsizetype>("piece");
    // Pieces of 1, 2 and 3 bytes split the five-byte header itself, 5 ends the first piece exactly
    // between header and payload, and 0 delivers all frames together.
    for (qsizetype piece : {1, 2, 3, 5, 7, 64, 0})
        QTest::addRow("pieces of %lld", static_cast<long long>(piece)) << piece;
}

// What is written reads back field for field, markup and quotes in the texts kept as plain text,
// whatever pieces the stream comes in, several frames in one piece included.
void TestDeskChannel::framesSurviveAnyCutOfTheStream()
{
    QFETCH(qsizetype, piece);
    // 200 is the highest number that passes for a posted status; the refusal tests use 201.
    ProposalStatus posted{8, ProposalOutcome::Posted, 200, {}};
    ProposalStatus waiting{9, ProposalOutcome::Waiting, 0, {}};
    const QByteArray toBoard = codesFrame(SampleCodes) + statusFrame(SampleStatus) + statusFrame(posted) +
                               codesFrame({}) + statusFrame(waiting);
    const Decoded board = decodeStream(ChannelEnd::Board, toBoard, piece);
    QVERIFY(!board.broken);
    QVERIFY(board.codes.isEmpty()); // the last set replaced the first
    QCOMPARE(board.statuses, (QList<ProposalStatus>{SampleStatus, posted, waiting}));
    // The stream above ends with an empty set, which hides whether the first set was read
    // correctly, so that set is decoded again alone.
    QCOMPARE(decodeStream(ChannelEnd::Board, codesFrame(SampleCodes), piece).codes, SampleCodes);

    ProposalMessage second = SampleProposal;
    // The largest 32-bit id and a body of exactly the permitted size must both pass. The body is
    // all blanks, so decoding a proposal does not require its body to be JSON.
    second.id = 0xFFFFFFFFu;
    second.body = QByteArray(MaxRequestBytes, ' ');
    const Decoded console =
        decodeStream(ChannelEnd::Console, proposalFrame(SampleProposal) + proposalFrame(second), piece);
    QVERIFY(!console.broken);
    QCOMPARE(console.proposals, (QList<ProposalMessage>{SampleProposal, second}));
}

void TestDeskChannel::hostileStreamsBreakAtTheHeader_data()
{
    QTest::addColumn<int>("reader"); // ChannelEnd
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("fault");
    const int board = int(ChannelEnd::Board);
    const int console = int(ChannelEnd::Console);
    // Gives the smallest length that must be refused for a kind. The rows using it send a header
    // with no payload, so the refusal can only come from the header.
    const auto over = [](MessageKind kind) { return std::uint32_t(maxPayloadBytes(kind) + 1); };
    QTest::newRow("a proposal claiming 4 GB")
        << console << header(0xFFFFFFFFu, 3) + QByteArray(100, 'x') << u"длиной 4294967295 байт больше предела"_s;
    QTest::newRow("codes claiming 4 GB") << board << header(0xFFFFFFFFu, 1) << u"больше предела"_s;
    QTest::newRow("codes one byte over") << board << header(over(MessageKind::CodesInForce), 1) << u"больше предела"_s;
    QTest::newRow("a status one byte over")
        << board << header(over(MessageKind::ProposalStatus), 2) << u"больше предела"_s;
    QTest::newRow("a proposal one byte over")
        << console << header(over(MessageKind::Proposal), 3) << u"больше предела"_s;
    QTest::newRow("kind 0") << board << header(1, 0) + "x" << u"неизвестный вид сообщения 0"_s;
    QTest::newRow("kind 255") << console << header(1, 255) + "x" << u"неизвестный вид сообщения 255"_s;
    // The frame is well formed but travels the wrong way. A kind that the reading end does not
    // expect is reported just like one that does not exist.
    QTest::newRow("a proposal sent to the board")
        << board << proposalFrame(SampleProposal) << u"неизвестный вид сообщения 3"_s;
    QTest::newRow("codes sent to the console") << console << codesFrame(SampleCodes) << u"неизвестный вид"_s;
    QTest::newRow("a status sent to the console") << console << statusFrame(SampleStatus) << u"неизвестный вид"_s;
    // The first four bytes, "GET ", read as a length of 0x47455420, about 1.2 billion, and the
    // slash, byte 47, lands in the place of the kind. The expected fault names the kind, so the
    // kind is judged before the length.
    QTest::newRow("an HTTP request") << console << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n")
                                     << u"неизвестный вид сообщения 47"_s;
    // The explicit size 6 is needed because the literal begins with zero bytes, at which a plain
    // conversion would stop.
    QTest::newRow("a good frame, then garbage")
        << console << proposalFrame(SampleProposal) + QByteArray("\x00\x00\x00\x01\x09z", 6)
        << u"неизвестный вид сообщения 9"_s;
}

// A frame is judged on its five header bytes: nothing of an oversized or unknown frame is kept, and
// a frame that came whole before the fault is dropped with the channel.
void TestDeskChannel::hostileStreamsBreakAtTheHeader()
{
    QFETCH(int, reader);
    QFETCH(QByteArray, stream);
    QFETCH(QString, fault);
    // Each stream comes once byte by byte and once whole, so the fault must not depend on where
    // the cuts fall.
    for (qsizetype piece : {qsizetype(1), stream.size()}) {
        FrameDecoder decoder{ChannelEnd(reader)};
        bool accepted = true;
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            // Only the result of the last feed is kept. In single bytes the fault often comes well
            // before the end, so the check after the loop also proves that later bytes are still
            // refused.
            accepted = decoder.feed(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
            QVERIFY(decoder.pendingBytes() <= FrameHeaderBytes + maxPayloadBytes(MessageKind::CodesInForce));
        }
        QVERIFY(!accepted);
        QVERIFY(decoder.broken());
        QVERIFY2(decoder.fault().contains(fault), qPrintable(decoder.fault()));
        QCOMPARE(decoder.pendingBytes(), 0);
        QVERIFY(!decoder.next());
    }
}

void TestDeskChannel::aFrameCutShortWaitsForItsRest()
{
    const QByteArray frame = proposalFrame(SampleProposal);
    FrameDecoder decoder(ChannelEnd::Console);
    QVERIFY(decoder.feed(QByteArrayView(frame).first(3)));
    QVERIFY(!decoder.next());
    // Three bytes came before, so these size - 4 bytes bring the total to one short of the frame.
    // The first cut falls inside the length, the second inside the payload.
    QVERIFY(decoder.feed(QByteArrayView(frame).sliced(3, frame.size() - 4)));
    QVERIFY(!decoder.next());
    QCOMPARE(decoder.pendingBytes(), frame.size() - 1);
    QVERIFY(decoder.feed(QByteArrayView(frame).last(1)));
    const auto whole = decoder.next();
    QVERIFY(whole);
    QCOMPARE(decodeProposalMessage(whole->payload), SampleProposal);
    QCOMPARE(decoder.pendingBytes(), 0);
}

void TestDeskChannel::aBrokenStreamTakesNothingMore()
{
    FrameDecoder decoder(ChannelEnd::Board);
    QVERIFY(decoder.feed(codesFrame(SampleCodes)));
    // Breaks the channel from outside, as a reader would on finding a bad payload in a sound
    // frame. The given text must survive as the fault even after a further feed is refused.
    decoder.breakStream(u"Коды участников: код недопустим"_s);
    QVERIFY(!decoder.next()); // the frame before the fault goes with the channel
    QVERIFY(!decoder.feed(statusFrame(SampleStatus)));
    QVERIFY(!decoder.next());
    QCOMPARE(decoder.fault(), u"Коды участников: код недопустим"_s);
}

// A payload cut anywhere, or with a byte more, is no message.
void TestDeskChannel::everyCutOfAPayloadIsRefused()
{
    const QList<QByteArray> frames{codesFrame(SampleCodes), statusFrame(SampleStatus), proposalFrame(SampleProposal)};
    for (const QByteArray& frame : frames) {
        // Byte 4 follows the four length bytes and holds the kind, which picks the matching decode
        // function.
        const auto kind = MessageKind(frame[4]);
        const QByteArray payload = frame.mid(FrameHeaderBytes);
        const auto decode = [kind](QByteArrayView bytes) {
            switch (kind) {
            case MessageKind::CodesInForce:
                decodeCodesInForce(bytes);
                break;
            case MessageKind::ProposalStatus:
                decodeProposalStatus(bytes);
                break;
            case MessageKind::Proposal:
                decodeProposalMessage(bytes);
                break;
            }
        };
        // The whole payload must pass first; otherwise the refusals below could have some cause
        // other than the cut.
        QVERIFY(messageOf([&] { decode(payload); }).isEmpty());
        for (qsizetype cut = 0; cut < payload.size(); ++cut)
            QVERIFY2(!messageOf([&] { decode(QByteArrayView(payload).first(cut)); }).isEmpty(),
                     qPrintable(u"kind %1 cut at %2"_s.arg(int(kind)).arg(cut)));
        QVERIFY(messageOf([&] { decode(payload + '\0'); }).contains(u"лишние байты"_s));
    }
}

void TestDeskChannel::malformedPayloadsAreRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("message");
    const int codes = int(MessageKind::CodesInForce);
    const int status = int(MessageKind::ProposalStatus);
    const int proposal = int(MessageKind::Proposal);
    // These fields are valid. Rows combine them with one spoiled field, so the expected message
    // can be traced to that field alone.
    const QByteArray code = text("abcdefghijklmnopqrstuvwxyz");
    const QByteArray borea = text("Борея");
    const QByteArray body = text("{}");

    QTest::newRow("codes: none") << codes << QByteArray() << u"число кодов обрывается"_s;
    // 0x0066 is 102, one above the limit, and no entries follow. The count must therefore be
    // refused before any entry is read.
    QTest::newRow("codes: 102") << codes << QByteArray("\x00\x66", 2) << u"больше 101 кодов"_s;
    QTest::newRow("codes: a state not UTF-8")
        << codes << QByteArray("\x00\x01", 2) + text("\xff\xfe") + code << u"государство — не UTF-8"_s;
    QTest::newRow("codes: an overlong UTF-8 slash")
        << codes << QByteArray("\x00\x01", 2) + text("\xc0\xaf") + code << u"не UTF-8"_s;
    QTest::newRow("codes: a state over 1000 bytes")
        << codes << QByteArray("\x00\x01", 2) + text(QByteArray(1001, 'a')) + code << u"государство длиннее 1000"_s;
    // The text claims 0xFFFF bytes and brings none. The expected message speaks of excess length,
    // so the limit is checked before the bytes at hand.
    QTest::newRow("codes: a text claiming 64 KB") << codes << QByteArray("\x00\x01\xff\xff", 4) << u"длиннее"_s;
    QTest::newRow("codes: an empty state")
        << codes << QByteArray("\x00\x01", 2) + text("") + code << u"пустое имя государства"_s;
    QTest::newRow("codes: markup as a code")
        << codes << QByteArray("\x00\x01", 2) + borea + text("<script>") << u"код государства «Борея» недопустим"_s;
    QTest::newRow("codes: an empty code")
        << codes << QByteArray("\x00\x01", 2) + borea + text("") << u"код государства «Борея» недопустим"_s;
    // The codes differ here, so only the repeated name can cause the refusal. The next row is the
    // reverse, and its message names the second holder.
    QTest::newRow("codes: a state twice")
        << codes << QByteArray("\x00\x02", 2) + borea + code + borea + text("zz") << u"«Борея» повторяется"_s;
    QTest::newRow("codes: a code twice") << codes << QByteArray("\x00\x02", 2) + borea + code + text("Гелиос") + code
                                         << u"код государства «Гелиос» повторяется"_s;

    // Lays out a status as id in four bytes, outcome in one, number in four, then the reason as
    // text. The rows use outcome 0 for waiting, 1 for posted, 2 for accepted and 3 for declined.
    const auto statusOf = [](std::uint32_t id, std::uint8_t outcome, std::uint32_t number, QByteArrayView reason) {
        return be32(id) + QByteArray(1, char(outcome)) + be32(number) + text(reason);
    };
    QTest::newRow("status: id 0") << status << statusOf(0, 0, 0, "") << u"номер предложения равен 0"_s;
    QTest::newRow("status: outcome 4") << status << statusOf(1, 4, 0, "") << u"неизвестное состояние 4"_s;
    QTest::newRow("status: posted as number 0") << status << statusOf(1, 1, 0, "") << u"номер заявки 0"_s;
    QTest::newRow("status: posted as number 201") << status << statusOf(1, 1, 201, "") << u"номер заявки 201"_s;
    // All bits set comes back as -1 in the message, so the number is read as signed and the range
    // check has to cover negative values too.
    QTest::newRow("status: posted as number -1") << status << statusOf(1, 1, 0xFFFFFFFFu, "") << u"номер заявки -1"_s;
    QTest::newRow("status: a number while waiting") << status << statusOf(1, 0, 5, "") << u"номер заявки 5"_s;
    QTest::newRow("status: declined without a reason") << status << statusOf(1, 3, 0, "") << u"нет причины"_s;
    QTest::newRow("status: a reason while accepted") << status << statusOf(1, 2, 0, "x") << u"причина без отказа"_s;
    QTest::newRow("status: a reason over 1000 bytes")
        << status << statusOf(1, 3, 0, QByteArray(1001, 'x')) << u"причина длиннее 1000"_s;

    // A proposal is laid out as id, state, code and body, the last three each with a two-byte
    // length.
    QTest::newRow("proposal: id 0") << proposal << be32(0) + borea + code + body << u"номер предложения равен 0"_s;
    QTest::newRow("proposal: no state") << proposal << be32(1) + text("") + code + body << u"пустое имя"_s;
    QTest::newRow("proposal: a code with a blank")
        << proposal << be32(1) + borea + text("abc def") + body << u"код недопустим"_s;
    QTest::newRow("proposal: a code over 64 bytes")
        << proposal << be32(1) + borea + text(QByteArray(65, 'a')) + body << u"код длиннее 64"_s;
    QTest::newRow("proposal: an empty body") << proposal << be32(1) + borea + code + text("") << u"пустой запрос"_s;
    QTest::newRow("proposal: a body over 2048 bytes")
        << proposal << be32(1) + borea + code + text(QByteArray(2049, ' ')) << u"запрос длиннее 2048"_s;
}

// Every refusal names the message and the field at fault.
void TestDeskChannel::malformedPayloadsAreRefused()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, payload);
    QFETCH(QString, message);
    const QString got = messageOf([&] {
        switch (MessageKind(kind)) {
        case MessageKind::CodesInForce:
            decodeCodesInForce(payload);
            break;
        case MessageKind::ProposalStatus:
            decodeProposalStatus(payload);
            break;
        case MessageKind::Proposal:
            decodeProposalMessage(payload);
            break;
        }
    });
    QVERIFY2(got.contains(message), qPrintable(got));
}

void TestDeskChannel::writersRefuseWhatReadersWouldRefuse()
{
    CodesInForce many;
    // The loop runs one past the limit and makes 102 entries, each with its own name and code so
    // that no repeat is refused instead. Removing one leaves 101, which must pass.
    for (int i = 0; i <= MaxCodesInForce; ++i)
        many.append({u"Государство %1"_s.arg(i), u"code%1"_s.arg(i)});
    QVERIFY(messageOf([&] { codesFrame(many); }).contains(u"больше 101 кодов"_s));
    many.removeLast();
    QVERIFY(messageOf([&] { codesFrame(many); }).isEmpty());
    QVERIFY(messageOf([] { codesFrame({{QString(1001, u'a'), u"abc"_s}}); }).contains(u"длиннее 1000 байт"_s));
    // 500 letters of two bytes each fit; 501 do not
    QVERIFY(messageOf([] { codesFrame({{QString(500, u'Ж'), u"abc"_s}}); }).isEmpty());
    QVERIFY(!messageOf([] { codesFrame({{QString(501, u'Ж'), u"abc"_s}}); }).isEmpty());
    QVERIFY(!messageOf([] { codesFrame({{u"Борея"_s, u"a b"_s}}); }).isEmpty());
    QVERIFY(!messageOf([] { statusFrame({1, ProposalOutcome::Declined, 0, {}}); }).isEmpty());
    QVERIFY(!messageOf([] { statusFrame({1, ProposalOutcome::Posted, 201, {}}); }).isEmpty());
    ProposalMessage big = SampleProposal;
    big.body = QByteArray(MaxRequestBytes + 1, ' ');
    QVERIFY(!messageOf([&] { proposalFrame(big); }).isEmpty());
    // Calls the framing step directly, past the checks on single fields. A status with the longest
    // reason takes 4 + 1 + 4 + 2 + 1000 = 1011 bytes, so 2000 is too many for that kind.
    QVERIFY(!messageOf([] { frameBytes(MessageKind::ProposalStatus, QByteArray(2000, 'x')); }).isEmpty());
}

void TestDeskChannel::secretsCompareWhole_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("same");
    const QString code = u"abcdefghijklmnopqrstuvwxyz"_s;
    QTest::newRow("the same") << code << code << true;
    QTest::newRow("the first differs") << u"Xbcdefghijklmnopqrstuvwxyz"_s << code << false;
    QTest::newRow("the last differs") << u"abcdefghijklmnopqrstuvwxyX"_s << code << false;
    QTest::newRow("a prefix") << code.left(25) << code << false;
    QTest::newRow("one more") << code + u'a' << code << false;
    QTest::newRow("empty") << QString() << code << false;
    QTest::newRow("against empty") << code << QString() << false;
    // Two empty texts count as equal, so a match alone does not prove that a code was given.
    QTest::newRow("both empty") << QString() << QString() << true;
    QTest::newRow("letter case") << code.toUpper() << code << false;
}

void TestDeskChannel::secretsCompareWhole()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QFETCH(bool, same);
    QCOMPARE(sameSecret(given, expected), same);
}

// An empty result means that nobody holds the code. It cannot be mistaken for a holder read from
// the channel, because payloads with an empty state name are refused.
void TestDeskChannel::theHolderOfACodeIsFoundByTheWholeCode()
{
    QCOMPARE(holderOfCode(SampleCodes, u"a2b3c4d5e6f7g2h3i4j5k6l7m2"_s), SampleCodes[1].state);
    QCOMPARE(holderOfCode(SampleCodes, u"abcdefghijklmnopqrstuvwxyz"_s), u"Борея"_s);
    QCOMPARE(holderOfCode(SampleCodes, u"abcdefghijklmnopqrstuvwxy"_s), QString());
    QCOMPARE(holderOfCode(SampleCodes, u"Борея"_s), QString()); // a state's name is no code
    QCOMPARE(holderOfCode(SampleCodes, QString()), QString());
    QCOMPARE(holderOfCode({}, u"abcdefghijklmnopqrstuvwxyz"_s), QString());
}

// Supplies a main function with a core application and no GUI, so the test needs no display. The
// moc include after it is required because a class with Q_OBJECT is defined in a source file
// rather than a header.
QTEST_GUILESS_MAIN(TestDeskChannel)
#include "tst_core_deskchannel.moc"
