/*
 * Follows a participant's request from raw bytes to a bid on the exchange. parseProposalRequest
 * judges the JSON shape alone, checkProposal judges the read request against the exchange and the
 * list of states, and ProposalInbox joins both steps, holding what passed until carryOut, decline
 * or declineAll. A refusal reaches the tests as a text through messageOf, and an empty text means
 * that nothing was refused. The tests share constants but no exchange: each builds its own from
 * fixture(), because clearing bids or moving the counters would spoil the next case. Tests that
 * read the journal set up a DataDir before the inbox writes to it.
 */
#include "core/base/Error.h"
#include "core/base/NumberText.h"
#include "core/exchange/Bids.h"
#include "core/proposals/ProposalCheck.h"
#include "core/proposals/ProposalInbox.h"
#include "core/proposals/ProposalRequest.h"
#include "tests/support/Builders.h"
#include "tests/support/DataDir.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace birzha;
using testsupport::bid;
using testsupport::messageOf;

// addColumn, QFETCH and QTEST carry values through Qt's meta-type system, so the enums used as
// data columns are registered here at global scope, outside the namespaces.
Q_DECLARE_METATYPE(birzha::ProposalKind)
Q_DECLARE_METATYPE(birzha::Board)
Q_DECLARE_METATYPE(birzha::PriceOf)
Q_DECLARE_METATYPE(birzha::ProposalOutcome)

namespace {

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// A bid request with one field's value written as given (JSON), the others sound.
QByteArray bidWith(const QString& key, const QString& json)
{
    // The field to change is found by its key with both quotes, so "price" does not also hit
    // "priceOf". A null json drops the field and its comma; bidWith(u"price"_s, QString()) gives a
    // bid with five fields. A key that matches nothing leaves the bid sound, which is why
    // bidWith({}, {}) is the plain valid request. The json is pasted in unchecked, so a text value
    // must bring its own quotes.
    QStringList fields{u"\"kind\":\"bid\""_s, u"\"board\":\"sale\""_s, u"\"resource\":\"Жилье\""_s,
                       u"\"quantity\":10"_s,  u"\"price\":500"_s,      u"\"priceOf\":\"lot\""_s};
    for (QString& field : fields)
        if (field.startsWith(u'"' + key + u'"'))
            field = json.isNull() ? QString() : u'"' + key + u"\":"_s + json;
    fields.removeAll(QString());
    return utf8(u'{' + fields.join(u',') + u'}');
}

// The exchange of the check's cases: Борея sells housing (sale 1) and buys transport (purchase 1),
// Гелиос sells food (sale 2); sale 3 was taken up.
std::unique_ptr<Exchange> fixture()
{
    // Numbers are given per board in the order of posting, so the order of these calls is part of
    // the cases: swapping the first two would turn "its own bid" into "another's". Sale 3 is
    // posted and then cleared to have a number that was used and is no longer on the board. The
    // next bid to buy gets number 2.
    auto exchange = testsupport::startedExchange();
    exchange->appendBid(Board::Sell, bid(u"Борея"_s, u"Жилье"_s, 10, 500));
    exchange->appendBid(Board::Sell, bid(u"Гелиос"_s, u"Продовольствие"_s, 4, 120));
    exchange->appendBid(Board::Sell, bid(u"Гелиос"_s, u"Транспорт"_s, 1, 1));
    exchange->clearBid(Board::Sell, 3);
    exchange->appendBid(Board::Buy, bid(u"Борея"_s, u"Транспорт"_s, 2, 80));
    return exchange;
}

// Эльдорадо has no bid in fixture() and no code in Codes. It serves the cases where a state is on
// the list without owning anything, and the one where it leaves the list.
const QStringList States{u"Борея"_s, u"Гелиос"_s, u"Эльдорадо"_s};

} // namespace

// Qt Test finds the private slots by name and runs a slot once for each row that its _data twin
// adds. A new test therefore needs its declaration here, and a data function needs exactly the
// test's name with _data after it.
class TestProposals : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and each data row. The expected texts write fractions with a comma,
    // such as «2,5» and "цена 0,3", so the separator is fixed here and does not depend on the
    // machine or on an earlier test.
    void init() { setDecimalSeparator(u','); }
    void requestsOfTheShapeAreRead_data();
    void requestsOfTheShapeAreRead();
    void hostileRequestsAreRefused_data();
    void hostileRequestsAreRefused();
    void theCheckTakesWhatAWindowWouldPost_data();
    void theCheckTakesWhatAWindowWouldPost();
    void theCheckRefusesAsTheWindowsDo_data();
    void theCheckRefusesAsTheWindowsDo();
    void aFullBoardRefusesOnlyItsOwnBids();
    void acceptingLaterChecksAgainstTheExchangeAsItIsThen();
    void theInboxTakesOnlyWhatPassesTheCheck_data();
    void theInboxTakesOnlyWhatPassesTheCheck();
    void carryingOutActsAsTheWindowsDo_data();
    void carryingOutActsAsTheWindowsDo();
    void aProposalThatNoLongerFitsStaysToBeDeclined();
    void declinedProposalsEndInTheJournal();
};

// Rows that must be read, with the value expected in each field of the request. A field that the
// kind does not use is expected at its neutral value: number 0 for a bid; an empty resource, zero
// quantity and price, and PriceOf::Lot for a withdrawal or a take-up.
void TestProposals::requestsOfTheShapeAreRead_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<ProposalKind>("kind");
    QTest::addColumn<Board>("board");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<PriceOf>("priceOf");
    QTest::addColumn<double>("number");
    QTest::newRow("a bid at the lot's price")
        << bidWith({}, {}) << ProposalKind::Bid << Board::Sell << u"Жилье"_s << 10.0 << 500.0 << PriceOf::Lot << 0.0;
    // Shape and sense are kept apart: -3 is a well-formed number and 2.5e0 reads as 2.5, so the
    // parser takes both. Blanks, tabs and line ends are allowed around the tokens and after the
    // closing brace.
    QTest::newRow("a bid at a unit's price, keys in any order, blanks between")
        << utf8(u" {\n\t\"priceOf\" : \"unit\" , \"price\":2.5e0,\"quantity\":-3,\"resource\":\"Жилье\","
                u"\"board\":\"purchase\",\"kind\":\"bid\"}\r\n"_s)
        << ProposalKind::Bid << Board::Buy << u"Жилье"_s << -3.0 << 2.5 << PriceOf::Unit << 0.0;
    QTest::newRow("markup is a plain text")
        << bidWith(u"resource"_s, uR"("<b>Жилье</b> &amp; <script>x()</script>")"_s) << ProposalKind::Bid << Board::Sell
        << u"<b>Жилье</b> &amp; <script>x()</script>"_s << 10.0 << 500.0 << PriceOf::Lot << 0.0;
    QTest::newRow("escapes") << bidWith(u"resource"_s, uR"("\u0416\u0438\u043b\u044c\u0435 \"\/\\ \ud83d\ude00")"_s)
                             << ProposalKind::Bid << Board::Sell << u"Жилье \"/\\ 😀"_s << 10.0 << 500.0 << PriceOf::Lot
                             << 0.0;
    QTest::newRow("a fraction and a big number are the check's to judge")
        << bidWith(u"quantity"_s, u"2.5"_s) << ProposalKind::Bid << Board::Sell << u"Жилье"_s << 2.5 << 500.0
        << PriceOf::Lot << 0.0;
    QTest::newRow("a withdrawal") << QByteArray(R"({"kind":"withdraw","board":"purchase","number":3})")
                                  << ProposalKind::Withdrawal << Board::Buy << QString() << 0.0 << 0.0 << PriceOf::Lot
                                  << 3.0;
    QTest::newRow("a take-up") << QByteArray(R"({"number":1E2,"board":"sale","kind":"take"})") << ProposalKind::TakeUp
                               << Board::Sell << QString() << 0.0 << 0.0 << PriceOf::Lot << 100.0;
    // The limit counts bytes, trailing blanks included. The object is 41 bytes long, so 2007
    // blanks bring it to exactly 2048, the longest body still read; the refusals below start with
    // one blank more.
    QByteArray padded(R"({"kind":"take","board":"sale","number":5})");
    padded += QByteArray(MaxRequestBytes - padded.size(), ' ');
    QTest::newRow("2048 bytes") << padded << ProposalKind::TakeUp << Board::Sell << QString() << 0.0 << 0.0
                                << PriceOf::Lot << 5.0;
}

void TestProposals::requestsOfTheShapeAreRead()
{
    QFETCH(QByteArray, body);
    ProposalRequest request;
    // The parsing runs inside the callable so that a refusal becomes a text. It is asserted empty
    // first: after a refusal the request would still hold its initial values, and the comparisons
    // below would fail without telling why.
    const QString why = messageOf([&] { request = parseProposalRequest(body); });
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QTEST(request.kind, "kind");
    QTEST(request.board, "board");
    QTEST(request.resource, "resource");
    QTEST(request.quantity, "quantity");
    QTEST(request.price, "price");
    QTEST(request.priceOf, "priceOf");
    QTEST(request.number, "number");
}

// Rows that the parser must refuse, grouped by cause: size and encoding, structure, unknown or
// repeated fields, wrong types, numbers, fixed words, and characters inside texts. Each row has a
// single fault where it can, so that the expected message shows which rule refused it.
void TestProposals::hostileRequestsAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // the refusal, or a part of it

    QByteArray oversized(R"({"kind":"take","board":"sale","number":5})");
    oversized += QByteArray(MaxRequestBytes + 1 - oversized.size(), ' ');
    QTest::newRow("2049 bytes") << oversized << u"Запрос длиннее 2048 байт"_s;
    // A million opening braces would also be broken JSON. The message expected is the one about
    // length, so the size has to be judged before the content is looked at.
    QTest::newRow("a megabyte") << QByteArray(1 << 20, '{') << u"Запрос длиннее 2048 байт"_s;
    QTest::newRow("empty") << QByteArray() << u"Запрос пуст"_s;
    // A QString cannot hold a broken byte, so the fault is put in after encoding: ÿ becomes the
    // bytes C3 BF, and these are replaced by a lone FF, which never occurs in UTF-8.
    QTest::newRow("not UTF-8") << bidWith(u"resource"_s, u"\"\u00ff\""_s).replace("\xc3\xbf", "\xff")
                               << u"Запрос — не текст UTF-8"_s;
    // C0 A2 is a two-byte spelling of 0x22, the quote. A lenient decoder would turn it into a
    // quote and end the text there. The next row's ED A0 80 spells U+D800, half of a surrogate
    // pair, which UTF-8 does not allow either.
    QTest::newRow("an overlong UTF-8 quote") << QByteArray("{\"kind\":\"\xc0\xa2\"}") << u"не текст UTF-8"_s;
    QTest::newRow("UTF-8 of a surrogate") << QByteArray("{\"kind\":\"\xed\xa0\x80\"}") << u"не текст UTF-8"_s;
    // The mark is valid UTF-8, so the encoding check lets it through. It is not skipped as a
    // blank, and the body is refused because it does not begin with an object.
    QTest::newRow("a byte-order mark") << "\xef\xbb\xbf" + bidWith({}, {}) << u"не объект JSON"_s;
    QTest::newRow("an array") << QByteArray("[]") << u"Запрос — не объект JSON"_s;
    QTest::newRow("null") << QByteArray("null") << u"Запрос — не объект JSON"_s;
    // The length is given because the first byte is NUL: without it QByteArray would stop there
    // and the row would test an empty body.
    QTest::newRow("garbage") << QByteArray("\x00\x01\x02GET /", 8) << u"Запрос — не объект JSON"_s;
    QTest::newRow("an empty object") << QByteArray("{}") << u"Нет поля «kind»"_s;
    // Positions in messages count bytes from 1. The text has 13 bytes, so the missing comma or
    // brace is reported at byte 14, just past the end. For the text left open two rows below, the
    // position is that of its opening quote, byte 9, and not of the place where the input stopped.
    QTest::newRow("cut after a value") << QByteArray(R"({"kind":"bid")") << u"ожидается «,» или «}» (байт 14)"_s;
    QTest::newRow("cut after a comma") << QByteArray(R"({"kind":"bid",)") << u"ожидается имя поля"_s;
    QTest::newRow("cut inside a text") << QByteArray(R"({"kind":"bi)") << u"строка не закрыта (байт 9)"_s;
    QTest::newRow("cut inside an escape") << QByteArray(R"({"kind":"\u04)") << u"неверная последовательность \\u"_s;
    QTest::newRow("no colon") << QByteArray(R"({"kind" "bid"})") << u"ожидается «:»"_s;
    QTest::newRow("a trailing comma") << QByteArray(R"({"kind":"bid",})") << u"ожидается имя поля"_s;
    QTest::newRow("two objects") << bidWith({}, {}) + "{}" << u"лишнее после объекта"_s;
    QTest::newRow("single quotes") << QByteArray("{'kind':'bid'}") << u"ожидается имя поля"_s;
    QTest::newRow("a comment") << QByteArray("{/**/\"kind\":\"bid\"}") << u"ожидается имя поля"_s;

    // No field of the bid is called state, so bidWith leaves it sound and the replace puts the
    // extra field in front. A request may not name its state at all: checkProposal gets the state
    // as an argument of its own.
    QTest::newRow("the state named") << bidWith(u"state"_s, {}).replace("{", R"({"state":"Борея",)")
                                     << u"Поле «state» не предусмотрено"_s;
    QTest::newRow("a key of markup") << QByteArray(R"({"<img src=x onerror=alert(1)>":1})")
                                     << u"Поле «<img src=x onerror=alert(1)>» не предусмотрено"_s;
    // An unknown key is quoted back cut to 40 characters and an ellipsis, so a long key cannot
    // swell the message.
    QTest::newRow("a long unknown key") << "{\"" + QByteArray(100, 'k') + "\":1}"
                                        << u"Поле «"_s + QString(40, u'k') + u"…» не предусмотрено"_s;
    // A repeated field is refused even when both values agree, as here; neither the first nor the
    // last one wins.
    QTest::newRow("kind twice") << bidWith({}, {}).replace("{", R"({"kind":"bid",)") << u"Поле «kind» повторяется"_s;
    QTest::newRow("price twice") << bidWith({}, {}).replace("}", R"(,"price":1})") << u"Поле «price» повторяется"_s;
    // The parser knows number, but not for this kind, and the message says so by naming the kind.
    // A field unknown to all kinds gets the shorter message of the rows above.
    QTest::newRow("a number of a withdrawal in a bid")
        << bidWith({}, {}).replace("}", R"(,"number":1})") << u"Поле «number» не предусмотрено для «bid»"_s;
    QTest::newRow("a price in a take-up") << QByteArray(R"({"kind":"take","board":"sale","number":1,"price":1})")
                                          << u"Поле «price» не предусмотрено для «take»"_s;
    QTest::newRow("a take-up without its number")
        << QByteArray(R"({"kind":"take","board":"sale"})") << u"Нет поля «number»"_s;
    // A null QString makes bidWith leave the field out. The six keys are the whole bid, so none of
    // them has a default: even a missing priceOf is refused.
    for (const QString& key : {u"kind"_s, u"board"_s, u"resource"_s, u"quantity"_s, u"price"_s, u"priceOf"_s})
        QTest::addRow("no %s", qPrintable(key)) << bidWith(key, QString()) << u"Нет поля «%1»"_s.arg(key);

    const QStringList texts{u"kind"_s, u"board"_s, u"resource"_s, u"priceOf"_s};
    const QStringList numbers{u"quantity"_s, u"price"_s};
    // The type is judged before the meaning: kind given as 1 is answered with "a text is needed"
    // and not with the list of known kinds. The same order holds for board and priceOf.
    for (const QString& key : texts) {
        for (const QString& wrong : {u"1"_s, u"true"_s, u"null"_s, u"[\"bid\"]"_s, u"{\"a\":1}"_s})
            QTest::addRow("%s as %s", qPrintable(key), qPrintable(wrong))
                << bidWith(key, wrong) << u"Поле «%1»: нужна строка"_s.arg(key);
    }
    // Besides other JSON types, the list has spellings that C++ or JavaScript might take for
    // numbers but JSON does not: a leading plus, a leading point, NaN and the infinities. They
    // must be refused here, since later steps calculate with the value.
    for (const QString& key : numbers) {
        for (const QString& wrong : {u"\"10\""_s, u"false"_s, u"null"_s, u"[1]"_s, u"{}"_s, u"+1"_s, u".5"_s, u"NaN"_s,
                                     u"Infinity"_s, u"-Infinity"_s})
            QTest::addRow("%s as %s", qPrintable(key), qPrintable(wrong))
                << bidWith(key, wrong) << u"Поле «%1»: нужно число"_s.arg(key);
    }
    QTest::newRow("a leading zero") << bidWith(u"quantity"_s, u"012"_s) << u"число с ведущим нулём"_s;
    // The 0 is a complete number, so the fault is the x after it, where a comma or a brace should
    // stand. In the same way "2,5" below reads as 2, and the 5 after the comma is refused as a
    // field name.
    QTest::newRow("a hexadecimal number") << bidWith(u"quantity"_s, u"0x10"_s) << u"ожидается «,» или «}»"_s;
    QTest::newRow("a point without digits") << bidWith(u"price"_s, u"1."_s) << u"нет цифр после точки"_s;
    QTest::newRow("an exponent without digits") << bidWith(u"price"_s, u"1e"_s) << u"нет цифр порядка"_s;
    QTest::newRow("a comma as the separator") << bidWith(u"price"_s, u"2,5"_s) << u"ожидается имя поля"_s;
    // The spelling is correct JSON, but a double ends near 1.8e308. The value is refused and not
    // passed on as infinity. The next row does the same with plain digits and shows the quoted
    // number cut to 40 characters: "-1" and 38 zeros.
    QTest::newRow("a price past the double")
        << bidWith(u"price"_s, u"1e999"_s) << u"Поле «price»: «1e999» — вне допустимого диапазона"_s;
    QTest::newRow("a quantity past the double")
        << bidWith(u"quantity"_s, u"-1"_s + QString(400, u'0'))
        << u"Поле «quantity»: «-1"_s + QString(38, u'0') + u"…» — вне допустимого диапазона"_s;
    // The expected message is about the type of the field: the first bracket already shows that
    // this is no text, so the depth of the nesting must play no part.
    QTest::newRow("nested a thousand deep")
        << bidWith(u"resource"_s, QString(1000, u'[')) << u"Поле «resource»: нужна строка"_s;

    QTest::newRow("an unknown kind")
        << bidWith(u"kind"_s, u"\"<script>alert(1)</script>\""_s)
        << u"Поле «kind»: «<script>alert(1)</script>» — ожидается bid или withdraw или take"_s;
    QTest::newRow("a board by its title")
        << bidWith(u"board"_s, u"\"Продажа\""_s) << u"Поле «board»: «Продажа» — ожидается sale или purchase"_s;
    QTest::newRow("a board in capitals") << bidWith(u"board"_s, u"\"SALE\""_s) << u"ожидается sale или purchase"_s;
    QTest::newRow("a price of what") << bidWith(u"priceOf"_s, u"\"all\""_s)
                                     << u"Поле «priceOf»: «all» — ожидается lot или unit"_s;

    // An ordinary literal puts a real line break into the text here. Three rows down a raw literal
    // sends a backslash and an n instead, and that is refused too, as an escape not allowed, so a
    // line break gets in by neither way.
    QTest::newRow("a raw line break in a text")
        << bidWith(u"resource"_s, u"\"Жи\nлье\""_s) << u"управляющий символ в строке"_s;
    QTest::newRow("a raw tab in a text") << bidWith(u"resource"_s, u"\"Жи\tлье\""_s) << u"управляющий символ"_s;
    QTest::newRow("an escaped line break")
        << bidWith(u"resource"_s, uR"("Жи\nлье")"_s) << u"недопустимая последовательность в строке"_s;
    QTest::newRow("an escaped NUL") << bidWith(u"resource"_s, uR"("Жилье\u0000")"_s) << u"управляющий символ"_s;
    QTest::newRow("an escaped DEL") << bidWith(u"resource"_s, uR"("\u007f")"_s) << u"управляющий символ"_s;
    QTest::newRow("a raw C1 control") << bidWith(u"resource"_s, u"\"\u0085\""_s) << u"управляющий символ"_s;
    // A high surrogate must be followed at once by a low one. The three rows cover the ways this
    // fails: nothing follows, the low half comes first, and another escape follows that is not a
    // low half.
    QTest::newRow("a lone high surrogate") << bidWith(u"resource"_s, uR"("\ud800")"_s) << u"одиночный суррогат"_s;
    QTest::newRow("a lone low surrogate") << bidWith(u"resource"_s, uR"("\udc00x")"_s) << u"одиночный суррогат"_s;
    QTest::newRow("a high surrogate before a letter")
        << bidWith(u"resource"_s, uR"("\ud800\u0041")"_s) << u"одиночный суррогат"_s;
    QTest::newRow("a control character in a key") << QByteArray("{\"ki\x01nd\":1}") << u"управляющий символ"_s;
}

// Each refusal names what is at fault; markup comes back as the plain text it was.
void TestProposals::hostileRequestsAreRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    const QString got = messageOf([&] { parseProposalRequest(body); });
    // A part of the message is enough, as many rows give only the telling piece. A request that
    // was read leaves an empty text, which contains none of the expected ones, so the row fails as
    // it should. An empty expected message would match anything, so a new row must give one.
    QVERIFY2(got.contains(message), qPrintable(u"%1\n   expected: %2"_s.arg(got, message)));
}

// Rows that pass the check. The expected text for a withdrawal or a take-up shows the resource,
// quantity and price of the bid on the board: the request brings just a board and a number, and
// the check looks up the rest in the exchange.
void TestProposals::theCheckTakesWhatAWindowWouldPost_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("proposal"); // proposalText of the checked proposal
    QTest::addColumn<int>("number");       // the bid's number: 0 for a bid to post
    QTest::newRow("a bid at the lot's price")
        << u"Гелиос"_s << bidWith({}, {}) << u"Продажа: Гелиос — Жилье, 10 шт., цена 500"_s << 0;
    QTest::newRow("a unit's price multiplied out")
        << u"Борея"_s << bidWith(u"priceOf"_s, u"\"unit\""_s).replace("\"price\":500", "\"price\":2.5")
        << u"Продажа: Борея — Жилье, 10 шт., цена 25"_s << 0;
    // In doubles 3 × 0.1 gives 0.30000000000000004; at 15 digits it is 0.3, and that is the total
    // expected. The price is replaced before the quantity, and 0.1 has no "10" in it, so the
    // second replace changes the quantity alone.
    QTest::newRow("15 digits, as the window shows the total")
        << u"Борея"_s
        << bidWith(u"priceOf"_s, u"\"unit\""_s).replace("\"price\":500", "\"price\":0.1").replace("10", "3")
        << u"Продажа: Борея — Жилье, 3 шт., цена 0,3"_s << 0;
    QTest::newRow("a whole quantity written with a fraction")
        << u"Борея"_s << bidWith(u"quantity"_s, u"12.0"_s) << u"Продажа: Борея — Жилье, 12 шт., цена 500"_s << 0;
    QTest::newRow("a negative quantity, as a window takes it")
        << u"Борея"_s << bidWith(u"quantity"_s, u"-4"_s) << u"Продажа: Борея — Жилье, -4 шт., цена 500"_s << 0;
    QTest::newRow("a bid to buy") << u"Эльдорадо"_s << bidWith(u"board"_s, u"\"purchase\""_s)
                                  << u"Покупка: Эльдорадо — Жилье, 10 шт., цена 500"_s << 0;
    QTest::newRow("withdrawing its own bid")
        << u"Борея"_s << QByteArray(R"({"kind":"withdraw","board":"sale","number":1})")
        << u"Снять заявку № 1 (Продажа): Борея — Жилье, 10 шт., цена 500"_s << 1;
    QTest::newRow("withdrawing its own bid to buy")
        << u"Борея"_s << QByteArray(R"({"kind":"withdraw","board":"purchase","number":1})")
        << u"Снять заявку № 1 (Покупка): Борея — Транспорт, 2 шт., цена 80"_s << 1;
    // The bid's owner stands before the arrow and the state that takes it up after it.
    QTest::newRow("taking up another's bid")
        << u"Борея"_s << QByteArray(R"({"kind":"take","board":"sale","number":2})")
        << u"Принять заявку № 2 (Продажа): Гелиос — Продовольствие, 4 шт., цена 120 ← Борея"_s << 2;
    QTest::newRow("taking up a bid to buy")
        << u"Гелиос"_s << QByteArray(R"({"kind":"take","board":"purchase","number":1.0})")
        << u"Принять заявку № 1 (Покупка): Борея — Транспорт, 2 шт., цена 80 ← Гелиос"_s << 1;
}

// The state is the one the code gave; the bid is the one a window would post from the same input.
void TestProposals::theCheckTakesWhatAWindowWouldPost()
{
    QFETCH(QString, state);
    QFETCH(QByteArray, body);
    QFETCH(int, number);
    const auto exchange = fixture();
    CheckedProposal checked;
    // Parsing and checking share one callable, so a body broken by mistake in a row also shows up
    // as a text and not as an escaped exception.
    const QString why =
        messageOf([&] { checked = checkProposal(*exchange, States, state, parseProposalRequest(body)); });
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QTEST(proposalText(checked), "proposal");
    QCOMPARE(checked.bid.number, number);
    QCOMPARE(checked.state, state);
    // For a new bid the proposing state is also the bid's state, and no time is set yet. For the
    // other kinds checked.bid is the bid found on the board, whose owner may be another state.
    if (checked.kind == ProposalKind::Bid) {
        QCOMPARE(checked.bid.state, state);
        QVERIFY(checked.bid.time.isEmpty()); // stamped when it is posted
    }
}

void TestProposals::theCheckRefusesAsTheWindowsDo_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("a state off the list")
        << u"Атлантида"_s << bidWith({}, {}) << u"Государство: «Атлантида» нет в списке государств"_s;
    QTest::newRow("a state of markup") << u"<b>Борея</b>"_s << bidWith({}, {})
                                       << u"Государство: «<b>Борея</b>» нет в списке государств"_s;
    // Names are compared exactly: neither letter case nor a blank at the end is forgiven, as the
    // rows here show. An empty resource is reported as not chosen rather than as missing from the
    // list.
    QTest::newRow("a resource in another case")
        << u"Борея"_s << bidWith(u"resource"_s, u"\"жилье\""_s) << u"Тип ресурса: «жилье» нет в списке ресурсов"_s;
    QTest::newRow("a resource of markup") << u"Борея"_s << bidWith(u"resource"_s, u"\"<i>Жилье</i>\""_s)
                                          << u"Тип ресурса: «<i>Жилье</i>» нет в списке ресурсов"_s;
    QTest::newRow("a resource with a blank")
        << u"Борея"_s << bidWith(u"resource"_s, u"\"Жилье \""_s) << u"Тип ресурса: «Жилье » нет в списке ресурсов"_s;
    QTest::newRow("no resource") << u"Борея"_s << bidWith(u"resource"_s, u"\"\""_s) << u"Тип ресурса не выбран"_s;
    QTest::newRow("a fraction of a unit")
        << u"Борея"_s << bidWith(u"quantity"_s, u"2.5"_s) << u"Количество: «2,5» — не целое число"_s;
    // A signed 32-bit number ends at 2147483647. The parser let 3000000000 through as a double, so
    // the check has to refuse it before it becomes an integer.
    QTest::newRow("a quantity past 32 bits") << u"Борея"_s << bidWith(u"quantity"_s, u"3000000000"_s)
                                             << u"Количество: «3000000000» — вне допустимого диапазона"_s;
    // 1e10 units at 1e300 each make 1e310, past the largest double. The quantity alone is past 32
    // bits as well, and the message expected is the total's, so the row also fixes the order: the
    // total is judged first.
    QTest::newRow("a total past the double")
        << u"Борея"_s
        << bidWith(u"priceOf"_s, u"\"unit\""_s).replace("\"price\":500", "\"price\":1e300").replace("10", "1e10")
        << u"Цена за все: значение вне допустимого диапазона"_s;
    QTest::newRow("withdrawing another's bid")
        << u"Гелиос"_s << QByteArray(R"({"kind":"withdraw","board":"sale","number":1})")
        << u"Заявка № 1 на доске «Продажа» — не заявка государства «Гелиос»: снять её нельзя"_s;
    // Each board has its own numbers. Sale 2 belongs to Гелиос, but the purchase board has only
    // number 1, so a right number with the wrong board finds nothing and does not fall back to the
    // other board.
    QTest::newRow("withdrawing on the other board")
        << u"Гелиос"_s << QByteArray(R"({"kind":"withdraw","board":"purchase","number":2})")
        << u"Заявки № 2 нет на доске «Покупка»: она снята или принята"_s;
    QTest::newRow("withdrawing a bid taken up")
        << u"Гелиос"_s << QByteArray(R"({"kind":"withdraw","board":"sale","number":3})")
        << u"Заявки № 3 нет на доске «Продажа»: она снята или принята"_s;
    QTest::newRow("taking up its own bid")
        << u"Борея"_s << QByteArray(R"({"kind":"take","board":"sale","number":1})")
        << u"Заявка № 1 на доске «Продажа» — своя заявка государства «Борея»: принять её нельзя"_s;
    QTest::newRow("taking up a number never given")
        << u"Гелиос"_s << QByteArray(R"({"kind":"take","board":"sale","number":200})")
        << u"Заявки № 200 нет на доске «Продажа»"_s;
    // The range is checked before the lookup. 0 and 201 are the nearest numbers outside 1–200, and
    // 200 in the row before is inside it and is answered as a number that is not on the board.
    QTest::newRow("number 0") << u"Гелиос"_s << QByteArray(R"({"kind":"take","board":"sale","number":0})")
                              << u"Номер заявки 0 вне диапазона 1–200"_s;
    QTest::newRow("number 201") << u"Гелиос"_s << QByteArray(R"({"kind":"take","board":"sale","number":201})")
                                << u"Номер заявки 201 вне диапазона 1–200"_s;
    QTest::newRow("a negative number") << u"Гелиос"_s << QByteArray(R"({"kind":"take","board":"sale","number":-1})")
                                       << u"Номер заявки -1 вне диапазона 1–200"_s;
    QTest::newRow("a fraction of a number")
        << u"Гелиос"_s << QByteArray(R"({"kind":"take","board":"sale","number":1.5})")
        << u"Номер заявки на продажу: «1,5» — не целое число"_s;
    // The number is written back in full digits and not as 1e12, and the message names the board
    // it was meant for.
    QTest::newRow("a number past 32 bits")
        << u"Гелиос"_s << QByteArray(R"({"kind":"withdraw","board":"purchase","number":1e12})")
        << u"Номер заявки на покупку: «1000000000000» — вне допустимого диапазона"_s;
}

void TestProposals::theCheckRefusesAsTheWindowsDo()
{
    QFETCH(QString, state);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    const auto exchange = fixture();
    const QString got = messageOf([&] { checkProposal(*exchange, States, state, parseProposalRequest(body)); });
    // The beginning has to match, which is stricter than for the parser's refusals: a message that
    // merely contains the expected text somewhere does not pass.
    QVERIFY2(got.startsWith(message), qPrintable(u"%1\n   expected: %2"_s.arg(got, message)));
}

void TestProposals::aFullBoardRefusesOnlyItsOwnBids()
{
    const auto exchange = fixture();
    // A board is full when its numbers are used up, whatever still hangs on it. Setting the
    // counter one past the last slot gives that state at once: just two sale bids are present and
    // number 3 is free again, yet a new sale bid is refused. The purchase board has its own
    // counter and still takes bids.
    exchange->nextSellBid = BidSlots + 1;
    const auto check = [&](const QByteArray& body) {
        return messageOf([&] { checkProposal(*exchange, States, u"Гелиос"_s, parseProposalRequest(body)); });
    };
    QCOMPARE(check(bidWith({}, {})), u"На доске «Продажа» нет свободного места: не более 200 заявок за сеанс"_s);
    QCOMPARE(check(bidWith(u"board"_s, u"\"purchase\""_s)), QString());
    // What is on the full board can still be taken up.
    QCOMPARE(check(R"({"kind":"take","board":"sale","number":1})"), QString());
}

// An inbox holds a proposal a while: carrying it out checks it again, and what changed meanwhile
// (the bid taken up, the state removed from the list) refuses it.
void TestProposals::acceptingLaterChecksAgainstTheExchangeAsItIsThen()
{
    const auto exchange = fixture();
    // The request is read once and checked twice. It keeps only what was asked, a board and a
    // number, so the second check sees that sale 2 is gone; a kept result of the first check would
    // not.
    const ProposalRequest take = parseProposalRequest(R"({"kind":"take","board":"sale","number":2})");
    QCOMPARE(messageOf([&] { checkProposal(*exchange, States, u"Борея"_s, take); }), QString());
    exchange->clearBid(Board::Sell, 2);
    QCOMPARE(messageOf([&] { checkProposal(*exchange, States, u"Борея"_s, take); }),
             u"Заявки № 2 нет на доске «Продажа»: она снята или принята"_s);

    const ProposalRequest bidRequest = parseProposalRequest(bidWith({}, {}));
    QCOMPARE(messageOf([&] { checkProposal(*exchange, States, u"Эльдорадо"_s, bidRequest); }), QString());
    QCOMPARE(messageOf([&] { checkProposal(*exchange, {u"Борея"_s}, u"Эльдорадо"_s, bidRequest); }),
             u"Государство: «Эльдорадо» нет в списке государств"_s);
    // An empty list gets a message of its own that tells the operator where to add states, instead
    // of the one about a single state missing.
    QCOMPARE(messageOf([&] { checkProposal(*exchange, {}, u"Эльдорадо"_s, bidRequest); }),
             u"Список государств пуст: добавьте государства (главное окно, «Настройка»)"_s);
}

namespace {

// A code decides which state is speaking, while States decides who may take part. The inbox is
// given both, and the tests change the list of states without touching the codes.
const CodesInForce Codes{{u"Борея"_s, u"boreacode"_s}, {u"Гелиос"_s, u"heliocode"_s}};

// The state comes last and may be left out because it is just what the board claims; the tests
// that omit it show that receive() works without it.
ProposalMessage message(std::uint32_t id, const QString& code, const QByteArray& body, const QString& state = {})
{
    return {.id = id, .state = state, .code = code, .body = body};
}

// Every bid on both boards, with the boards' next numbers.
QString boardsText(const Exchange& exchange)
{
    QStringList bids;
    for (Board board : {Board::Sell, Board::Buy}) {
        bids << QString::number(board == Board::Sell ? exchange.nextSellBid : exchange.nextBuyBid);
        exchange.forEachBid(board, [&bids](const zayavka& b) {
            bids << u"%1 %2 %3 %4 %5"_s.arg(b.number).arg(b.state, b.resource).arg(b.quantity).arg(b.price);
        });
    }
    return bids.join(u'/');
}

// Gives each journal event as its cells from Kind onwards, joined by bars. RecordTime is skipped
// because it differs from run to run. Empty cells are kept, so the place of a value tells its
// column: in "Продажа||Борея" the gap is the number that a bid not yet posted does not have.
QStringList journalLines()
{
    QStringList lines;
    for (const JournalEvent& e : readJournal().events) {
        QStringList cells;
        for (int c = int(JournalColumn::Kind); c < JournalColumnCount; ++c)
            if (c != int(JournalColumn::RecordTime))
                cells << e.cell(JournalColumn(c));
        lines << cells.join(u'|');
    }
    return lines;
}

} // namespace

// What the board passes on is judged by the console alone: the state is the code's among the console's
// own codes (never the board's reading), and only a proposal that passes the windows' check waits in
// the inbox and is journalled; anything else is answered declined with the reason, and nothing is kept.
void TestProposals::theInboxTakesOnlyWhatPassesTheCheck_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("boardsState"); // what the board claims: never believed
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("line");   // the inbox line, empty when declined
    QTest::addColumn<QString>("reason"); // the reason sent back, empty when it waits
    QTest::addColumn<QString>("journalled");

    QTest::newRow("a bid") << u"boreacode"_s << u"Борея"_s << bidWith({}, {})
                           << u"Продажа: Борея — Жилье, 10 шт., цена 500"_s << QString()
                           << u"Предложение подано|Продажа||Борея||Жилье|10|500|||"_s;
    // In the line of a submitted proposal the proposing state comes first and the bid's owner
    // second: Гелиос, then Борея. The line written later by the take-up itself has them the other
    // way round, owner first.
    QTest::newRow("a take-up of another's bid")
        << u"heliocode"_s << u"Гелиос"_s << QByteArray(R"({"kind":"take","board":"purchase","number":1})")
        << u"Принять заявку № 1 (Покупка): Борея — Транспорт, 2 шт., цена 80 ← Гелиос"_s << QString()
        << u"Предложение подано|Покупка|1|Гелиос|Борея|Транспорт|2|80|||"_s;
    // Sale 1 belongs to Борея, the state the board claims, while the code is that of Гелиос. Were
    // the claim believed, the withdrawal would pass; the refusal has to name Гелиос.
    QTest::newRow("the board's reading of the state is not taken")
        << u"heliocode"_s << u"Борея"_s << QByteArray(R"({"kind":"withdraw","board":"sale","number":1})") << QString()
        << u"Заявка № 1 на доске «Продажа» — не заявка государства «Гелиос»: снять её нельзя"_s << QString();
    // The code is one letter short: a beginning that matches is not enough. A wrong code and a
    // missing one get the same answer.
    QTest::newRow("a code not in force") << u"boreacod"_s << u"Борея"_s << bidWith({}, {}) << QString()
                                         << u"Код участника не действует"_s << QString();
    QTest::newRow("no code") << QString() << u"Борея"_s << bidWith({}, {}) << QString()
                             << u"Код участника не действует"_s << QString();
    QTest::newRow("markup for a resource")
        << u"boreacode"_s << u"Борея"_s << bidWith(u"resource"_s, u"\"<b>Жилье</b>\""_s) << QString()
        << u"Тип ресурса: «<b>Жилье</b>» нет в списке ресурсов"_s << QString();
    // Both the line and the reason are empty here, which means declined for a reason left open:
    // the test then asks only that some reason is given.
    QTest::newRow("a body that is no request")
        << u"boreacode"_s << u"Борея"_s << QByteArray("<html>") << QString() << QString() << QString();
}

void TestProposals::theInboxTakesOnlyWhatPassesTheCheck()
{
    QFETCH(QString, code);
    QFETCH(QString, boardsState);
    QFETCH(QByteArray, body);
    QFETCH(QString, line);
    QFETCH(QString, reason);
    QFETCH(QString, journalled);
    // The test compares the whole journal, so each row needs a data directory of its own, in place
    // before receive() can write.
    testsupport::DataDir dir;
    const auto exchange = fixture();
    ProposalInbox inbox;
    const ProposalStatus status = inbox.receive(message(7, code, body, boardsState), Codes, States, *exchange);
    QCOMPARE(status.id, 7u);
    // The number belongs to a posted bid, and at this stage nothing is posted, whether the
    // proposal waits or is declined.
    QCOMPARE(status.number, 0);
    if (line.isEmpty()) {
        QCOMPARE(status.outcome, ProposalOutcome::Declined);
        QVERIFY(!status.reason.isEmpty());
        if (!reason.isEmpty())
            QCOMPARE(status.reason, reason);
        QVERIFY(inbox.empty());
        QCOMPARE(journalLines(), QStringList());
    } else {
        QCOMPARE(status.outcome, ProposalOutcome::Waiting);
        QCOMPARE(status.reason, QString());
        QCOMPARE(inbox.size(), 1);
        QCOMPARE(inbox.entries().front().text, line);
        QCOMPARE(journalLines(), QStringList{journalled});
    }
    // Nothing is on a board before the operator accepts.
    QCOMPARE(boardsText(*exchange), boardsText(*fixture()));
}

void TestProposals::carryingOutActsAsTheWindowsDo_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<ProposalOutcome>("outcome");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("journalled"); // the action's own line, as its window writes it

    // The proposal becomes purchase 2, the number after the fixture's single bid. Three units at
    // 2.5 make 7.5, and the journal writes it with a point although init() sets a comma for the
    // texts shown to people.
    QTest::newRow("a bid to buy by the unit")
        << u"heliocode"_s
        << QByteArray(
               R"({"kind":"bid","board":"purchase","resource":"Жилье","quantity":3,"price":2.5,"priceOf":"unit"})")
        << ProposalOutcome::Posted << 2 << u"Заявка выставлена|Покупка|2|Гелиос||Жилье|3|7.5|||"_s;
    // Only a posted bid reports a number back. A withdrawal or a take-up acts on a number the
    // sender already gave, so its status carries 0.
    QTest::newRow("a withdrawal of the state's own bid")
        << u"boreacode"_s << QByteArray(R"({"kind":"withdraw","board":"sale","number":1})") << ProposalOutcome::Accepted
        << 0 << u"Заявка снята|Продажа|1|Борея||Жилье|10|500|||"_s;
    QTest::newRow("a take-up") << u"boreacode"_s << QByteArray(R"({"kind":"take","board":"sale","number":2})")
                               << ProposalOutcome::Accepted << 0
                               << u"Заявка принята|Продажа|2|Гелиос|Борея|Продовольствие|4|120|||"_s;
}

void TestProposals::carryingOutActsAsTheWindowsDo()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, body);
    QFETCH(ProposalOutcome, outcome);
    QFETCH(int, number);
    QFETCH(QString, journalled);
    testsupport::DataDir dir;
    const auto exchange = fixture();
    ProposalInbox inbox;
    QCOMPARE(inbox.receive(message(3, code, body), Codes, States, *exchange).outcome, ProposalOutcome::Waiting);
    // carryOut gets no codes: the state was settled when the proposal came in. It does get the
    // states and the exchange again, because both may have changed while the proposal waited.
    const CarriedOut done = inbox.carryOut(3, States, *exchange);
    QCOMPARE(done.status.id, 3u);
    QCOMPARE(done.status.outcome, outcome);
    QCOMPARE(done.status.number, number);
    QVERIFY(inbox.empty());
    const QStringList lines = journalLines();
    // Two lines in this order: the submission written by receive(), then the action written by
    // carryOut(). Carrying out does not replace or repeat the first one.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith(u"Предложение подано|"_s));
    QCOMPARE(lines[1], journalled);
    if (outcome == ProposalOutcome::Posted) {
        // The bid is looked up by its number on the purchase board, so a new row that expects
        // Posted has to be a bid to buy.
        const zayavka& posted = exchange->bids(Board::Buy).at(number);
        QCOMPARE(posted.state, u"Гелиос"_s);
        QVERIFY(!posted.time.isEmpty()); // stamped when posted, as a window stamps it
    }
}

// The bid taken meanwhile, the state gone from the list, the board's numbers used up: the proposal is
// refused with the windows' reason and stays in the inbox for the caller to decline.
void TestProposals::aProposalThatNoLongerFitsStaysToBeDeclined()
{
    testsupport::DataDir dir;
    const auto exchange = fixture();
    ProposalInbox inbox;
    // Three proposals that are sound on arrival, each to be spoiled in its own way below. They
    // wait together, so the size at the end also shows that a refused carryOut removes neither its
    // own proposal nor a neighbour.
    inbox.receive(message(1, u"heliocode"_s, R"({"kind":"take","board":"purchase","number":1})"), Codes, States,
                  *exchange);
    inbox.receive(message(2, u"boreacode"_s, bidWith({}, {})), Codes, States, *exchange);
    inbox.receive(message(3, u"heliocode"_s, bidWith(u"board"_s, u"\"purchase\""_s)), Codes, States, *exchange);
    QCOMPARE(inbox.size(), 3);

    exchange->clearBid(Board::Buy, 1);
    QCOMPARE(messageOf([&] { inbox.carryOut(1, States, *exchange); }),
             u"Заявки № 1 нет на доске «Покупка»: она снята или принята"_s);
    QCOMPARE(messageOf([&] { inbox.carryOut(2, {u"Гелиос"_s}, *exchange); }),
             u"Государство: «Борея» нет в списке государств"_s);
    exchange->nextBuyBid = BidSlots + 1;
    QCOMPARE(messageOf([&] { inbox.carryOut(3, States, *exchange); }), noRoomProblem(*exchange, Board::Buy));
    // Guards the comparison above: if noRoomProblem gave an empty text, a carryOut that went
    // through would compare equal to it and the refusal would go untested.
    QVERIFY(!noRoomProblem(*exchange, Board::Buy).isEmpty());
    QCOMPARE(inbox.size(), 3);
    // The fixture names Борея twice, in sale 1 and purchase 1, and purchase 1 was cleared above.
    // One mention is left; a second would mean that proposal 2 had been posted after all.
    QCOMPARE(boardsText(*exchange).count(u"Борея"_s), 1); // her sale bid alone: nothing posted
}

void TestProposals::declinedProposalsEndInTheJournal()
{
    testsupport::DataDir dir;
    const auto exchange = fixture();
    ProposalInbox inbox;
    // Sends one more than a state may have waiting. The ids start at 1, so 1, 2 and 3, declined
    // one by one below, are among those that wait, and the last one is turned away.
    for (std::uint32_t id = 1; id <= MaxWaitingPerState + 1; ++id)
        inbox.receive(message(id, u"boreacode"_s, bidWith({}, {})), Codes, States, *exchange);
    QCOMPARE(inbox.size(), MaxWaitingPerState); // the state's next one is declined on arrival
    const ProposalStatus over = inbox.receive(message(99, u"boreacode"_s, bidWith({}, {})), Codes, States, *exchange);
    QCOMPARE(over.outcome, ProposalOutcome::Declined);
    // The limit counts per state: with Борея at hers, a proposal from Гелиос still gets in.
    QCOMPARE(inbox.receive(message(100, u"heliocode"_s, bidWith({}, {})), Codes, States, *exchange).outcome,
             ProposalOutcome::Waiting);

    // The operator's reason is trimmed before it is sent back. An empty one is replaced by a
    // standard text, and one too long is cut to MaxReasonLength characters, so the sender gets a
    // reason in each of these cases.
    const ProposalStatus byOperator = inbox.decline(1, u"  Цена не та  "_s);
    QCOMPARE(byOperator, (ProposalStatus{1, ProposalOutcome::Declined, 0, u"Цена не та"_s}));
    QCOMPARE(inbox.decline(2, {}).reason, u"Отклонено биржей"_s);
    // Declining an id that no longer waits raises no error and returns a status with id 0. The
    // caller can tell it from a real answer as long as no proposal has id 0.
    QCOMPARE(inbox.decline(2, u"again"_s).id, 0u); // gone already
    QCOMPARE(inbox.decline(3, QString(500, u'я')).reason.size(), MaxReasonLength);

    const QList<ProposalStatus> all = inbox.declineAll(u"Приём предложений выключен"_s);
    // Three of Борея's proposals were declined above and one from Гелиос was added. declineAll
    // returns a status for each of the remaining ones, whichever state sent it.
    QCOMPARE(all.size(), MaxWaitingPerState - 3 + 1);
    QVERIFY(inbox.empty());
    for (const ProposalStatus& status : all)
        QCOMPARE(status.reason, u"Приём предложений выключен"_s);
    // The two proposals turned away on arrival leave no line. What waited is MaxWaitingPerState
    // from Борея and one from Гелиос, and each ends with one submitted and one declined line: 3
    // declined singly and MaxWaitingPerState - 2 together make MaxWaitingPerState + 1.
    int submitted = 0;
    int declined = 0;
    for (const QString& line : journalLines()) {
        submitted += line.startsWith(u"Предложение подано|Продажа||"_s);
        declined += line.startsWith(u"Предложение отклонено|Продажа||"_s);
    }
    QCOMPARE(submitted, MaxWaitingPerState + 1);
    QCOMPARE(declined, MaxWaitingPerState + 1);
}

// The guiless main starts a QCoreApplication, so the tests run without a display. The moc output
// is included after it because the class with Q_OBJECT is defined in a source file and has to be
// complete by then.
QTEST_GUILESS_MAIN(TestProposals)
#include "tst_core_proposals.moc"
