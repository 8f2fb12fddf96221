#pragma once

// The participants' access codes: each state of the list has a code of 128 random bits, with which its
// delegation's phone will speak for that state. The codes are secrets of the console: they live in a
// file of the console's own settings folder, one file per data folder, readable by the operator alone,
// and nowhere else (not in the data folder, the journal, a command line or the environment).

#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace birzha {

// A code is 128 bits written in base32 (RFC 4648's alphabet, in lower case, no padding): 26 letters
// and digits, every one of them unreserved in a URL, so the code stands in an address's fragment as it
// is; the alphabet has no 0, 1, 8 or 9, so nothing reads as another character when it is typed by hand.
constexpr qsizetype CodeLength = 26;
// The largest codes file read. 101 states with names of a few thousand characters fit well below it.
constexpr qint64 MaxCodesBytes = 1024 * 1024;

// A fresh code from the system's generator.
QString newParticipantCode();
// Whether a text is a code as newParticipantCode writes it (the 26 characters of the alphabet, the
// last one carrying 3 bits and zeros).
bool isParticipantCode(QStringView text);
// Whether two texts are the same code. The time taken depends on the length of `expected` alone, not
// on where the texts differ: a guesser learns nothing from how long a refusal took.
bool sameCode(QStringView given, QStringView expected);

// The codes file of a data folder: in the console's settings folder (configFolder, the folder that
// holds windows.conf), named after the SHA-256 of the data folder's canonical path, so that every data
// folder keeps codes of its own and none can take another's.
QString participantCodesPath(const QString& configFolder, const QString& dataFolder);
// The codes file of the data folder the console works on (the current directory).
QString consoleParticipantCodesPath();

// The codes of one data folder: a code a state name. States are told apart by their names, as the bids
// name them; two entries of the list with one name share its code.
class ParticipantCodes
{
public:
    explicit ParticipantCodes(QString path);

    // Reads the file. A missing file is no codes and no note. A file that is no regular file of the
    // operator's own (a link, a FIFO, another user's), that others may read or write, or that is larger
    // than MaxCodesBytes is not read and never replaced: refused() says so and note() says why. A line
    // that is no "CODE NAME" (or repeats a name or a code) is skipped, noted, and goes at the next write.
    void load();
    const QString& path() const { return m_path; }
    bool refused() const { return m_refused; }
    const QString& note() const { return m_note; }

    // The state's code, empty when it has none.
    QString codeOf(const QString& state) const { return m_codes.value(state); }
    // The state a code given from outside belongs to, empty when none: every code is compared, each in
    // constant time, whether one matched or not.
    QString stateOfCode(QStringView given) const;
    const QMap<QString, QString>& codes() const { return m_codes; }

    // Makes the codes follow the list: a state no longer on it loses its code, a state without one gets
    // a fresh one (a blank name gets none). True when something changed.
    bool follow(const QStringList& states);
    // Only drops the codes of states no longer on the list. True when something changed.
    bool dropAbsent(const QStringList& states);
    // Gives the state a fresh code in place of its old one.
    void renew(const QString& state);
    bool changed() const { return m_changed; }

    // Writes every code: a fresh file made readable and writable by its owner alone from its creation,
    // synced and renamed into place, the settings folder made (for the owner alone) when missing.
    // Throws the reason when it cannot, and always for a file that was refused.
    void save();

private:
    QString m_path;
    QString m_note;
    bool m_refused = false;
    bool m_changed = false;
    QMap<QString, QString> m_codes;
};

// After a state left the list: the codes file at `path`, when there is one, loses the codes of the
// states no longer on it at once, so that an old card stops working even before codes are next needed.
// Writes nothing when there is no file or nothing to drop. Returns why it could not, empty otherwise.
QString dropCodesOfRemovedStates(const QString& path, const QStringList& states);

} // namespace birzha
