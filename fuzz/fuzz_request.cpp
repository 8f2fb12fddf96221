// A proposal's request as a phone sends it: the input is the body.
//
// Checked against Qt's own JSON reader: a body the strict reader takes is one JSON object that Qt
// reads with the same values, and holds no control character; the console's check of it, against a
// small exchange, either takes it or refuses it with a message.

#include "core/base/NumberText.h"
#include "core/proposals/ProposalCheck.h"
#include "core/proposals/ProposalRequest.h"
#include "fuzz/FuzzSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace birzha;

namespace {

// One sell bid and one buy bid, alike but for the state. It is built on the first call and const
// afterwards, so no input can change what the next one is checked against.
const Exchange& sampleExchange()
{
    static const Exchange exchange = [] {
        Exchange e;
        e.nextBuyBid = e.nextSellBid = e.nextOrder = 1;
        zayavka bid;
        bid.state = QStringLiteral("Борея");
        bid.resource = QStringLiteral("Жилье");
        bid.quantity = 10;
        bid.price = 500;
        e.appendBid(Board::Sell, bid);
        bid.state = QStringLiteral("Гелиос");
        e.appendBid(Board::Buy, bid);
        return e;
    }();
    return exchange;
}

// Covers both control ranges and DEL: tab (0x09) and 0x85 count, while a space (0x20) and a
// no-break space (0xA0) do not.
bool hasControl(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Set once, on the first input, because this target keeps one separator throughout. The comma
    // operator supplies the true that initialises the static.
    static const bool separatorSet = (setDecimalSeparator(u','), true);
    (void)separatorSet;
    const QByteArrayView body(reinterpret_cast<const char*>(data), qsizetype(size));

    ProposalRequest request;
    try {
        request = parseProposalRequest(body);
    } catch (const Error& e) {
        fuzz::check(!e.message().isEmpty(), "a refusal says why");
        return 0;
    }
    // The cap is inclusive: a body of exactly MaxRequestBytes may be taken.
    fuzz::check(size <= std::size_t(MaxRequestBytes), "nothing over the cap is taken");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray(), &error);
    fuzz::check(error.error == QJsonParseError::NoError && document.isObject(), "what is taken is a JSON object",
                error.errorString());
    const QJsonObject object = document.object();
    const bool bid = request.kind == ProposalKind::Bid;
    // The value checks below cannot notice an extra key, and Qt reads an absent one as an empty
    // text or 0, so the count is checked too. A repeated key would also show, since QJsonObject
    // holds each key once: six members with one repeated give 5.
    fuzz::check(object.size() == (bid ? 6 : 3), "every key of the kind and no other");
    if (bid) {
        fuzz::check(object.value(QStringLiteral("resource")).toString() == request.resource, "the resource as sent");
        fuzz::check(object.value(QStringLiteral("quantity")).toDouble() == request.quantity, "the quantity as sent");
        fuzz::check(object.value(QStringLiteral("price")).toDouble() == request.price, "the price as sent");
        fuzz::check(!hasControl(request.resource), "no control character in a text");
    } else {
        fuzz::check(object.value(QStringLiteral("number")).toDouble() == request.number, "the number as sent");
    }

    // The first two states are on the list passed to the check and the third is not. Each has its
    // own try, so a refusal for one still lets the others run.
    for (const QString& state : {QStringLiteral("Борея"), QStringLiteral("Гелиос"), QStringLiteral("Атлантида")}) {
        try {
            const CheckedProposal checked =
                checkProposal(sampleExchange(), {QStringLiteral("Борея"), QStringLiteral("Гелиос")}, state, request);
            // Reached only when checkProposal did not throw, so arriving here with the third state
            // is itself the failure.
            fuzz::check(state != QStringLiteral("Атлантида"), "a state off the list is refused");
            fuzz::check(checked.state == state && !proposalText(checked).isEmpty(), "the state is the code's");
            if (bid)
                fuzz::check(checked.bid.state == state && checked.bid.resource == request.resource,
                            "the bid is the request's");
            else
                fuzz::check(checked.bid.number == std::int32_t(request.number), "the bid named by its number");
        } catch (const Error& e) {
            // A refusal is an allowed outcome for a listed state too; all that is asked of it is a
            // message.
            fuzz::check(!e.message().isEmpty(), "a refusal says why");
        }
    }
    return 0;
}
