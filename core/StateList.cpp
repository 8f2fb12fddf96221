/*
 * Reads the list of states and works out what it would be after adding or removing one; the
 * results are returned, and nothing here writes the file. Reading keeps at most MaxStates names
 * along with the full line count, and both edits refuse a list that was cut. For a removal,
 * listForRemoval supplies the list that statesKept then filters.
 */
#include "core/StateList.h"

#include "core/DataFiles.h"
#include "core/Encoding.h"

namespace birzha {

namespace {

// A rewrite from the first MaxStates names would drop the rest of the file.
void requireWhole(const StateListHead& list)
{
    if (list.overlong())
        throw Error(QStringLiteral("В файле «spisok» больше %1 названия (строк: %2): пока файл не сокращен, "
                                   "добавлять и удалять государства нельзя")
                        .arg(MaxStates)
                        .arg(list.lines));
}

} // namespace

StateListHead readStateListHead()
{
    StateListHead list;
    list.names = readStateList();
    // Counted before the cut, so the messages can report the real length of the file.
    list.lines = list.names.size();
    if (list.overlong())
        list.names.resize(MaxStates);
    return list;
}

QString overlongStateListMessage(qsizetype lines)
{
    return QStringLiteral("В файле «spisok» больше %1 названия (строк: %2): показаны первые %1")
        .arg(MaxStates)
        .arg(lines);
}

QStringList statesWithAdded(const StateListHead& list, const QString& name)
{
    requireWhole(list);
    if (name.trimmed().isEmpty())
        throw Error(QStringLiteral("Название государства не введено"));
    // The name is stored as typed, outer spaces included; trimming above serves only the blank
    // check.
    requireStorable(name, QStringLiteral("Название государства"));
    if (list.names.size() >= MaxStates)
        throw Error(QStringLiteral("В списке уже %1 государство: больше добавить нельзя").arg(MaxStates));
    QStringList names = list.names;
    names << name;
    return names;
}

// k counts empty names too, but they are dropped from the result: "A", "", "B", "C" with k = 2
// gives "A", "C".
QStringList statesKept(const StateListHead& list, int k)
{
    requireWhole(list);
    if (k < 0 || k >= list.names.size())
        throw Error(QStringLiteral("Не выбрано государство для удаления"));
    QStringList kept;
    for (int i = 0; i < list.names.size(); ++i)
        if (i != k && !list.names[i].isEmpty())
            kept << list.names[i];
    return kept;
}

StateListHead listForRemoval(const StateListHead* lastRead, const QStringList& shown, int k)
{
    if (lastRead)
        return *lastRead;
    // The empty list makes statesKept report that nothing is selected, without reading the file.
    if (k < 0)
        return {};
    StateListHead list = readStateListHead();
    // k is a position in the shown list, so after a change in the file it could point at another
    // state.
    if (list.names != shown)
        throw Error(QStringLiteral("Файл «spisok» изменился после показа списка: удаление отменено, закройте "
                                   "и откройте окно заново"));
    return list;
}

} // namespace birzha
