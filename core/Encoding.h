#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace birzha {

// Windows-1251 through Qt's codec: every byte maps to one character and back.
QString fromCp1251(QByteArrayView bytes);
QByteArray toCp1251(QStringView text);

// True when the text can stand as one value in a data file: it has no CR, no LF, no character 26
// and only characters that Windows-1251 has.
bool isStorable(QStringView text);

// Throws Error naming the field when the text is not storable. Messages are Russian, for example
// «Поле «Номер платежки» содержит символ, который нельзя сохранить в файле».
void requireStorable(QStringView text, const QString& fieldName);

} // namespace birzha
