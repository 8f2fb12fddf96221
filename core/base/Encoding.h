#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace birzha {

// Windows-1251: every byte maps to one character and back (the undefined 0x98 to U+0098).
QString fromCp1251(QByteArrayView bytes);
QByteArray toCp1251(QStringView text);

// Puts the decoded bytes into target. A target that already holds that text is left as it is
// (nothing is copied or allocated), so rereading an unchanged file costs no new strings.
void assignFromCp1251(QString& target, QByteArrayView bytes);

// Writes the text in Windows-1251 at out, which has room for text.size() bytes, and returns the end
// of what it wrote; nullptr when the text is not storable (see isStorable), out then holding junk.
char* encodeStorable(QStringView text, char* out);

// True when the text can stand as one value in a data file: it has no CR, no LF, no character 26
// and only characters that Windows-1251 has.
bool isStorable(QStringView text);

// Throws Error naming the field when the text is not storable. Messages are Russian, for example
// «Поле «Номер платежки» содержит символ, который нельзя сохранить в файле».
void requireStorable(QStringView text, const QString& fieldName);

} // namespace birzha
