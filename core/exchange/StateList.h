#pragma once

#include "core/exchange/Exchange.h"

#include <QString>
#include <QStringList>

namespace birzha {

// The state list as the windows hold it: the first MaxStates names of "spisok", and how many lines
// the file had, so that a longer file is noticed and never rewritten from its first part.
struct StateListHead
{
    QStringList names;
    qsizetype lines = 0;
    bool overlong() const { return lines > MaxStates; }
};

// Reads "spisok" (one name a line, an empty line an empty name) and keeps its first MaxStates names.
StateListHead readStateListHead();

// What the operator is told when "spisok" holds more names than the list takes.
QString overlongStateListMessage(qsizetype lines);

// The names after adding one at the end, exactly as typed: blanks around it and duplicates included.
// Refuses an empty or blank name (it would show as an invisible state), a name the file cannot hold,
// a full list and an overlong file.
QStringList statesWithAdded(const StateListHead& list, const QString& name);

// The names a removal keeps: every entry but the one at position k (counted from 0), and no empty
// entry. Refuses a position outside the list (-1: nothing picked) and an overlong file.
QStringList statesKept(const StateListHead& list, int k);

// The list a removal may work on. When the window's last reading of "spisok" succeeded, that is the
// list it shows (lastRead). After a reading that failed (nullptr) the names held are partial while the
// window still shows the earlier list: a fresh reading stands in for them, provided it is still the
// list on show (shown); otherwise the removal is refused. With nothing picked (k < 0) no file is read.
StateListHead listForRemoval(const StateListHead* lastRead, const QStringList& shown, int k);

// The state a name typed into a state picker names among the picker's names: the name typed exactly,
// or, with byPrefix, the one name it begins (letter case aside); an exact name wins over a longer one
// it begins ("Эль" and "Эльдорадо"). -1 when it names none, or several. Blanks around the typed text
// do not count.
int findStateName(const QStringList& names, const QString& typed, bool byPrefix);

// Why a bid or a deal cannot name the state shown, in the operator's words; empty when the name is one
// of the list. field is the caption of the picker or field where the state is shown.
QString stateProblem(const QStringList& names, const QString& shown, const QString& field);

} // namespace birzha
