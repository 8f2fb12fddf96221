/*
 * Reads the state names from disk into a capped list that still knows the file's true length,
 * works out the lists an addition or a removal would leave, and matches typed names against a
 * list. Nothing here writes the file: both edits return a new list and leave their input
 * untouched. A removal takes its list from listForRemoval and passes it to statesKept with the
 * same k, which counts empty names too. Refused edits throw Error, while the name checks answer
 * through their return value.
 */
#include "core/exchange/StateList.h"

#include "core/base/Encoding.h"
#include "core/files/DataFiles.h"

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
    list.lines = list.names.size();
    // The line count is taken before this cut, so overlong() stays true afterwards and
    // requireWhole can still refuse an edit.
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
    requireStorable(name, QStringLiteral("Название государства"));
    if (list.names.size() >= MaxStates)
        throw Error(QStringLiteral("В списке уже %1 государство: больше добавить нельзя").arg(MaxStates));
    QStringList names = list.names;
    names << name;
    return names;
}

QStringList statesKept(const StateListHead& list, int k)
{
    requireWhole(list);
    if (k < 0 || k >= list.names.size())
        throw Error(QStringLiteral("Не выбрано государство для удаления"));
    QStringList kept;
    // k is compared with positions in the uncompacted list: with "A", "", "B" and k = 2, only "A"
    // is kept.
    for (int i = 0; i < list.names.size(); ++i)
        if (i != k && !list.names[i].isEmpty())
            kept << list.names[i];
    return kept;
}

StateListHead listForRemoval(const StateListHead* lastRead, const QStringList& shown, int k)
{
    if (lastRead)
        return *lastRead;
    // The empty list makes statesKept refuse the negative k as nothing picked.
    if (k < 0)
        return {};
    StateListHead list = readStateListHead();
    if (list.names != shown)
        throw Error(QStringLiteral("Файл «spisok» изменился после показа списка: удаление отменено, закройте "
                                   "и откройте окно заново"));
    return list;
}

int findStateName(const QStringList& names, const QString& typed, bool byPrefix)
{
    // The untrimmed text goes first because a stored name may itself carry blanks.
    if (const qsizetype exact = names.indexOf(typed); exact >= 0 && !typed.isEmpty())
        return static_cast<int>(exact);
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return -1;
    if (const qsizetype exact = names.indexOf(name); exact >= 0)
        return static_cast<int>(exact);
    if (!byPrefix)
        return -1;
    int found = -1;
    for (int i = 0; i < names.size(); ++i) {
        if (!names[i].startsWith(name, Qt::CaseInsensitive))
            continue;
        // Repeats of one name are not ambiguous; the first position is returned.
        if (found >= 0 && names[found] != names[i])
            return -1; // it begins several states' names
        found = found >= 0 ? found : i;
    }
    return found;
}

QString stateProblem(const QStringList& names, const QString& shown, const QString& field)
{
    if (names.isEmpty())
        return QStringLiteral("Список государств пуст: добавьте государства (главное окно, «Настройка»)");
    if (shown.trimmed().isEmpty())
        return QStringLiteral("%1 не выбрано: выберите его из списка").arg(field);
    // The match is exact, so letter case and surrounding blanks count here, unlike in
    // findStateName.
    if (!names.contains(shown))
        return QStringLiteral("%1: «%2» нет в списке государств").arg(field, shown);
    return {};
}

} // namespace birzha
