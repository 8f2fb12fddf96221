#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace birzha::board {

// The live stream's messages, UTF-8 JSON, each carrying the version of the board it brings the viewer to:
//   the whole board:  {"version":7,"board":{...the snapshot...}}
//   what changed:     {"version":8,"base":7,"set":{"time":"12:00:01"},"unset":["k"],
//                      "splice":{"sale":[[at,remove,[items...]],...]}}
// A change applies only to the board of its base version: members in "set" take their new value, those in
// "unset" go, and each array of "splice" has its splices applied in order, each at an index of the array as
// the splices before it left it (JavaScript's Array.prototype.splice). A viewer whose version is not the
// base asks for the whole board by sending the text message "whole".
inline constexpr QByteArrayView WholeRequest = "whole";

// A JSON object cut into its members as they are spelled in its text: each member's name and value, and an
// array's elements, as views of the text. Two cuts compare member by member and element by element by
// their bytes, without reading a value. The text is kept (shared) so that the views stay valid.
struct JsonCut
{
    struct Member
    {
        QByteArrayView name;  // with its quotes, as spelled
        QByteArrayView value; // as spelled
        bool array = false;
        std::vector<QByteArrayView> elements; // an array's elements
    };
    QByteArray text;
    std::vector<Member> members;
};

// The object's cut; nothing when the text is not one JSON object (the change is then never said).
std::optional<JsonCut> cutObject(const QByteArray& json);

// The message that brings a viewer of `before` (at version - 1) to `after`; empty when it would be no
// smaller than the whole board's.
QByteArray changeMessage(const JsonCut& before, const JsonCut& after, quint64 version);

// The message of the whole board.
QByteArray wholeMessage(const QByteArray& json, quint64 version);

// A viewer's side of the stream, as the page follows it: takes each message and keeps the board it brings.
class BoardFollower
{
public:
    enum class Taken {
        Whole,   // the whole board, at the message's version
        Change,  // a change to the board it had
        Gap,     // a change to another version: the whole board is to be asked for
        Invalid, // not a message of the stream, or a change that does not fit the board
    };
    Taken take(const QByteArray& message);
    const QJsonObject& board() const { return m_board; }
    quint64 version() const { return m_version; }

private:
    QJsonObject m_board;
    quint64 m_version = 0; // 0: no board yet
};

} // namespace birzha::board
