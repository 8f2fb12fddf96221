// The state-list reader: the input is the whole "spisok" file.
//
// Checked against an independent split into lines: one name per line in file order, never an error
// for a file that exists; a list whose names can all be stored is written and read back unchanged.

#include "core/base/Encoding.h"
#include "core/files/DataFiles.h"
#include "fuzz/FuzzSupport.h"

using namespace birzha;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::enterScratchFolder();
    fuzz::writeFile("spisok", data, size);

    QStringList names;
    try {
        names = readStateList();
    } catch (const Error& e) {
        fuzz::fail("an existing state list always reads", e.message());
    }
    const auto lines = fuzz::referenceLines(fuzz::dataPart(data, size));
    fuzz::check(static_cast<std::size_t>(names.size()) == lines.size(), "one name per line",
                QStringLiteral("%1 names, %2 lines").arg(names.size()).arg(lines.size()));
    bool allStorable = true;
    for (qsizetype i = 0; i < names.size(); ++i) {
        fuzz::check(names[i] == fromCp1251(lines[static_cast<std::size_t>(i)]), "name as the line holds it",
                    QString::number(i + 1));
        allStorable = allStorable && isStorable(names[i]);
    }

    QByteArray bytes;
    try {
        bytes = linesBytes(names);
    } catch (const Error& e) {
        fuzz::check(!allStorable, "only an unstorable name is refused", e.message());
        return 0;
    }
    fuzz::check(allStorable, "an unstorable name is refused");
    fuzz::writeFile("spisok", bytes);
    fuzz::check(readStateList() == names, "the written list reads back unchanged");
    return 0;
}
