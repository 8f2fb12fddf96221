/*
 * Works out the difference between two spellings of a JSON object, writes it as a message, and
 * applies such messages on the receiving side. cutObject runs a Scanner over the text and records
 * views of its members; changeMessage compares two such cuts byte by byte and sorts the
 * differences into members to set, members to unset and arrays to splice, the last worked out by
 * arraySplices. BoardFollower parses what changeMessage and wholeMessage write and accepts a
 * change only on top of the version it holds, so a whole board has to come first. The views point
 * into the cut's own text, so a cut must outlive whatever is computed from it.
 */
#include "board/BoardUpdate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace birzha::board {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Sizes are compared first so that memcmp stays within both views, and an empty pair skips memcmp,
// which must not be given a null pointer even for zero bytes.
bool same(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), static_cast<std::size_t>(a.size())) == 0);
}

// Lets a view serve as a key of the standard hash map. No bytes are copied, so the key is good
// only as long as the text behind it.
std::string_view viewOf(QByteArrayView bytes)
{
    return {bytes.data(), static_cast<std::size_t>(bytes.size())};
}

// Walks a JSON text far enough to find where each value begins and ends: strings with their escapes,
// brackets to their match, bare words (numbers, true, false, null) to the next delimiter. It reads no value.
class Scanner
{
public:
    explicit Scanner(QByteArrayView text) : m_text(text) {}

    qsizetype at() const { return m_at; }
    bool atEnd()
    {
        skipSpace();
        return m_at == m_text.size();
    }
    // Callers note start after skipSpace and call this right after the token's last character, so
    // neither end carries white space that would make equal values differ.
    QByteArrayView from(qsizetype start) const { return m_text.sliced(start, m_at - start); }

    void skipSpace()
    {
        while (m_at < m_text.size() && isSpace(m_text[m_at]))
            ++m_at;
    }
    // White space is skipped even when the answer is no, so a failed next or take may still move
    // the position.
    bool next(char c)
    {
        skipSpace();
        return m_at < m_text.size() && m_text[m_at] == c;
    }
    bool take(char c)
    {
        if (!next(c))
            return false;
        ++m_at;
        return true;
    }

    // A string, from its opening quote to past its closing one.
    bool string()
    {
        // White space is not skipped here: the caller does it first, so that the start it noted is
        // the quote itself.
        if (m_at >= m_text.size() || m_text[m_at] != '"')
            return false;
        ++m_at;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            // The character after a backslash is passed over unread, so an escaped quote does not
            // end the string. A backslash as the last byte puts m_at one past the end; the loop
            // then stops and the string is refused.
            if (c == '\\')
                ++m_at;
            else if (c == '"')
                return m_at <= m_text.size();
        }
        return false;
    }

    // Any value, whole.
    bool value()
    {
        skipSpace();
        if (m_at >= m_text.size())
            return false;
        const char first = m_text[m_at];
        if (first == '"')
            return string();
        if (first == '{' || first == '[') {
            // The closing brackets still owed, innermost last. After [{ it holds ] and then }, so
            // a ] coming next is refused; the value ends when the last one is paid off.
            std::vector<char> open;
            while (m_at < m_text.size()) {
                const char c = m_text[m_at];
                if (c == '"') {
                    // Strings are passed whole so that a bracket inside one is not counted.
                    if (!string())
                        return false;
                    continue;
                }
                ++m_at;
                if (c == '{' || c == '[') {
                    open.push_back(c == '{' ? '}' : ']');
                } else if (c == '}' || c == ']') {
                    if (open.empty() || open.back() != c)
                        return false;
                    open.pop_back();
                    if (open.empty())
                        return true;
                }
            }
            return false;
        }
        const qsizetype start = m_at;
        while (m_at < m_text.size() && !isSpace(m_text[m_at]) && m_text[m_at] != ',' && m_text[m_at] != '}' &&
               m_text[m_at] != ']')
            ++m_at;
        // Nothing consumed means a delimiter stood where a value should begin, as after the comma
        // in [1,]; this is how cutObject refuses a trailing comma in an array.
        return m_at > start;
    }

private:
    QByteArrayView m_text;
    qsizetype m_at = 0;
};

void appendJoined(QByteArray& out, const std::vector<QByteArrayView>& items)
{
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0)
            out += ',';
        out.append(items[k]);
    }
}

// The splices that make `before` into `after`, as "[[at,remove,[items]],...]": what both begin and end
// with is left alone; in between, an element of `after` found later in `before` has what stands before it
// there removed, and one not found is inserted. Equal elements are equal bytes.
QByteArray arraySplices(const std::vector<QByteArrayView>& before, const std::vector<QByteArrayView>& after)
{
    // Worked through: [A,B,C,D] to [A,C,X,D] has prefix 1 and suffix 1, leaving B,C against C,X. C
    // is found one place on, so B is removed by [1,1,[]]; X is not in the old middle, so it is
    // inserted before D by [2,0,[X]].
    const auto n = static_cast<qsizetype>(before.size());
    const auto m = static_cast<qsizetype>(after.size());
    qsizetype prefix = 0;
    while (prefix < n && prefix < m && same(before[prefix], after[prefix]))
        ++prefix;
    qsizetype suffix = 0;
    // The suffix may not reach into the prefix: from [A,A] to [A] the one new A is already spent
    // as prefix, and counting it again would leave a middle of negative length.
    while (suffix < n - prefix && suffix < m - prefix && same(before[n - 1 - suffix], after[m - 1 - suffix]))
        ++suffix;
    const qsizetype endBefore = n - suffix;
    const qsizetype endAfter = m - suffix;

    // Where each element of the old middle stands. Indexes are pushed in ascending order, and the
    // binary search below depends on that.
    std::unordered_map<std::string_view, std::vector<qsizetype>> where;
    for (qsizetype i = prefix; i < endBefore; ++i)
        where[viewOf(before[i])].push_back(i);

    QByteArray out = "[";
    qsizetype i = prefix;
    qsizetype j = prefix;
    qsizetype position = prefix; // in the array as the splices so far leave it
    qsizetype remove = 0;
    std::vector<QByteArrayView> inserts;
    // Writes the pending removals and insertions as one splice. Only the inserts move position on:
    // once elements are removed, what followed them stands at the same index.
    const auto flush = [&] {
        if (remove == 0 && inserts.empty())
            return;
        if (out.size() > 1)
            out += ',';
        out += '[' + QByteArray::number(position) + ',' + QByteArray::number(remove) + ",[";
        appendJoined(out, inserts);
        out += "]]";
        position += static_cast<qsizetype>(inserts.size());
        remove = 0;
        inserts.clear();
    };
    while (i < endBefore || j < endAfter) {
        // An element kept on both sides ends the pending splice, because the next one has to start
        // behind it.
        if (i < endBefore && j < endAfter && same(before[i], after[j])) {
            flush();
            ++i;
            ++j;
            ++position;
            continue;
        }
        if (j < endAfter) {
            qsizetype later = -1;
            if (const auto found = where.find(viewOf(after[j])); found != where.end()) {
                // Only an occurrence at i or later will do, since earlier ones are already kept or
                // removed. From [A,B] to [B,A], i is 2 when A is looked up, so the A at 0 is not
                // found and A is inserted anew after B.
                const auto at = std::lower_bound(found->second.begin(), found->second.end(), i);
                if (at != found->second.end())
                    later = *at;
            }
            if (later >= 0) {
                remove += later - i;
                i = later;
            } else {
                // i stays put, so the removal of the old element can join the same splice: [B] to
                // [X] gives [0,1,[X]].
                inserts.push_back(after[j]);
                ++j;
            }
            continue;
        }
        // The new middle is used up, so the rest of the old one goes.
        remove += endBefore - i;
        i = endBefore;
    }
    flush();
    out += ']';
    return out;
}

const JsonCut::Member* memberNamed(const JsonCut& cut, QByteArrayView name)
{
    // Names are compared as spelled, so the same name escaped differently counts as another
    // member.
    for (const JsonCut::Member& member : cut.members)
        if (same(member.name, name))
            return &member;
    return nullptr;
}

} // namespace

std::optional<JsonCut> cutObject(const QByteArray& json)
{
    JsonCut cut;
    // The scanner reads the kept text, not the argument, so the views refer to the bytes that
    // travel with the cut.
    cut.text = json;
    Scanner scan(cut.text);
    if (!scan.take('{'))
        return std::nullopt;
    if (!scan.take('}')) {
        while (true) {
            JsonCut::Member member;
            scan.skipSpace();
            const qsizetype nameStart = scan.at();
            if (!scan.string())
                return std::nullopt;
            member.name = scan.from(nameStart);
            // A repeated name is refused, because memberNamed would find only the first of the
            // two.
            if (memberNamed(cut, member.name) || !scan.take(':'))
                return std::nullopt;
            scan.skipSpace();
            const qsizetype valueStart = scan.at();
            if (scan.take('[')) {
                // Arrays are cut one level deep: an element that is itself an object or array is
                // taken whole and later compared as one piece.
                member.array = true;
                if (!scan.take(']')) {
                    while (true) {
                        scan.skipSpace();
                        const qsizetype elementStart = scan.at();
                        if (!scan.value())
                            return std::nullopt;
                        member.elements.push_back(scan.from(elementStart));
                        if (scan.take(','))
                            continue;
                        if (scan.take(']'))
                            break;
                        return std::nullopt;
                    }
                }
            } else if (!scan.value()) {
                return std::nullopt;
            }
            member.value = scan.from(valueStart);
            cut.members.push_back(std::move(member));
            // After a comma the loop demands another name, so {"a":1,} is refused.
            if (scan.take(','))
                continue;
            if (scan.take('}'))
                break;
            return std::nullopt;
        }
    }
    if (!scan.atEnd())
        return std::nullopt;
    return cut;
}

QByteArray changeMessage(const JsonCut& before, const JsonCut& after, quint64 version)
{
    // Names go into these lists as spelled, with their quotes, and need no further escaping. The
    // version must be at least 1, since the base is version - 1 in unsigned arithmetic.
    QByteArray set;
    QByteArray unset;
    QByteArray splice;
    const auto add = [](QByteArray& list, QByteArrayView item) {
        if (!list.isEmpty())
            list += ',';
        list.append(item);
    };
    for (const JsonCut::Member& member : after.members) {
        const JsonCut::Member* old = memberNamed(before, member.name);
        // Equality is of bytes, so 1 turning into 1.0 is sent as a change.
        if (old && same(old->value, member.value))
            continue;
        // Splices need an array on both sides; a new member, or one that became or ceased to be an
        // array, is set whole.
        if (old && old->array && member.array) {
            add(splice, member.name);
            splice += ':' + arraySplices(old->elements, member.elements);
        } else {
            add(set, member.name);
            set += ':';
            set.append(member.value);
        }
    }
    for (const JsonCut::Member& member : before.members)
        if (!memberNamed(after, member.name))
            add(unset, member.name);
    QByteArray message = "{\"version\":" + QByteArray::number(version) + ",\"base\":" + QByteArray::number(version - 1);
    if (!set.isEmpty())
        message += ",\"set\":{" + set + '}';
    if (!unset.isEmpty())
        message += ",\"unset\":[" + unset + ']';
    if (!splice.isEmpty())
        message += ",\"splice\":{" + splice + '}';
    message += '}';
    // Measured against the bare snapshot: {"version":8,"base":7} alone takes 22 bytes, so a board
    // of up to 22 bytes is never sent as a change.
    if (message.size() >= after.text.size())
        return {};
    return message;
}

QByteArray wholeMessage(const QByteArray& json, quint64 version)
{
    QByteArray message;
    // The wrapping takes 21 bytes plus the version's digits, so 40 leaves room for 19 digits.
    message.reserve(json.size() + 40);
    message += "{\"version\":" + QByteArray::number(version) + ",\"board\":";
    message.append(json);
    message += '}';
    return message;
}

BoardFollower::Taken BoardFollower::take(const QByteArray& message)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Taken::Invalid;
    const QJsonObject root = document.object();
    // A version that is missing or not an integer becomes -1 and is refused together with 0, which
    // in m_version means no board yet.
    const qint64 version = root.value(QLatin1StringView("version")).toInteger(-1);
    if (version <= 0)
        return Taken::Invalid;
    if (root.contains(QLatin1StringView("board"))) {
        if (!root.value(QLatin1StringView("board")).isObject())
            return Taken::Invalid;
        // A whole board is taken whatever version was held before, even a higher one, which is how
        // a viewer recovers from a gap.
        m_board = root.value(QLatin1StringView("board")).toObject();
        m_version = static_cast<quint64>(version);
        return Taken::Whole;
    }
    const qint64 base = root.value(QLatin1StringView("base")).toInteger(-1);
    if (m_version == 0 || base < 0 || static_cast<quint64>(base) != m_version)
        return Taken::Gap;

    // The change is built on a copy and stored once all of it has fitted, so Invalid leaves the
    // board and its version as they were.
    QJsonObject board = m_board;
    const QJsonObject set = root.value(QLatin1StringView("set")).toObject();
    for (auto it = set.begin(); it != set.end(); ++it)
        board.insert(it.key(), it.value());
    for (const QJsonValue name : root.value(QLatin1StringView("unset")).toArray())
        board.remove(name.toString());
    const QJsonObject splices = root.value(QLatin1StringView("splice")).toObject();
    for (auto it = splices.begin(); it != splices.end(); ++it) {
        if (!board.value(it.key()).isArray())
            return Taken::Invalid;
        QJsonArray list = board.value(it.key()).toArray();
        for (const QJsonValue splice : it.value().toArray()) {
            const QJsonArray parts = splice.toArray();
            const qint64 at = parts.at(0).toInteger(-1);
            const qint64 remove = parts.at(1).toInteger(-1);
            // An at equal to the list's size is allowed and appends. Removals are compared with
            // size minus at, so a huge number cannot overflow a sum. Reading parts before checking
            // its size works because QJsonArray::at gives undefined past the end, which turns into
            // -1.
            if (parts.size() != 3 || !parts.at(2).isArray() || at < 0 || at > list.size() || remove < 0 ||
                remove > list.size() - at)
                return Taken::Invalid;
            for (qint64 k = 0; k < remove; ++k)
                list.removeAt(at);
            // Each item goes one place further on: two items at 2 land at 2 and 3, where inserting
            // both at 2 would reverse them.
            qint64 to = at;
            for (const QJsonValue item : parts.at(2).toArray())
                list.insert(to++, item);
        }
        board.insert(it.key(), list);
    }
    m_board = board;
    m_version = static_cast<quint64>(version);
    return Taken::Change;
}

} // namespace birzha::board
