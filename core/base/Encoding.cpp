#include "core/base/Encoding.h"

#include "core/base/Error.h"

#include <array>
#include <cstdint>

namespace birzha {

namespace {

constexpr char16_t EndOfData = 26;

// Windows-1251: the bytes 0x00-0x7F are ASCII, the upper half is this table. The one byte the code
// page leaves undefined, 0x98, stands for U+0098, so that every byte reads and writes back as itself
// (as Qt's codec has it). The tables are built when the program is compiled: no codec is loaded.
constexpr std::array<char16_t, 128> UpperHalf{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // 0xF8
};

// Every character the code page has lies below U+2200.
constexpr char16_t Beyond = 0x2200;

struct Cp1251Tables
{
    std::array<char16_t, 256> toUnicode{};
    std::array<std::int16_t, Beyond> fromUnicode{}; // byte, or -1 for none
    // The same without CR, LF and character 26, which no value in a data file may hold.
    std::array<std::int16_t, Beyond> storable{};
};

constexpr Cp1251Tables makeTables()
{
    Cp1251Tables t;
    for (auto& b : t.fromUnicode)
        b = -1;
    for (int b = 0; b < 256; ++b) {
        const char16_t c = b < 0x80 ? char16_t(b) : UpperHalf[std::size_t(b - 0x80)];
        t.toUnicode[std::size_t(b)] = c;
        t.fromUnicode[c] = std::int16_t(b);
    }
    t.storable = t.fromUnicode;
    for (const char16_t c : {u'\r', u'\n', EndOfData})
        t.storable[c] = -1;
    return t;
}

constexpr Cp1251Tables Tables = makeTables();

std::int16_t byteFor(char16_t u)
{
    return u < Beyond ? Tables.fromUnicode[u] : std::int16_t(-1);
}

} // namespace

QString fromCp1251(QByteArrayView bytes)
{
    const auto& table = Tables.toUnicode;
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = table[static_cast<unsigned char>(bytes[i])];
    return text;
}

QByteArray toCp1251(QStringView text)
{
    // A character the code page lacks becomes '?', never byte 26, which would end the data.
    // Writers check texts with isStorable() first, so this only matters to careless callers.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::int16_t b = byteFor(text[i].unicode());
        bytes[i] = b < 0 ? '?' : static_cast<char>(b);
    }
    return bytes;
}

void assignFromCp1251(QString& target, QByteArrayView bytes)
{
    const auto& table = Tables.toUnicode;
    const qsizetype size = bytes.size();
    if (target.size() == size) {
        const auto* held = reinterpret_cast<const char16_t*>(target.constData());
        qsizetype i = 0;
        while (i < size && held[i] == table[static_cast<unsigned char>(bytes[i])])
            ++i;
        if (i == size)
            return;
    }
    if (target.isDetached() && target.capacity() >= size)
        target.resize(size);
    else
        target = QString(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(target.data());
    for (qsizetype i = 0; i < size; ++i)
        out[i] = table[static_cast<unsigned char>(bytes[i])];
}

char* encodeStorable(QStringView text, char* out)
{
    const auto* p = reinterpret_cast<const char16_t*>(text.data());
    const auto* end = p + text.size();
    for (; p != end; ++p) {
        const char16_t u = *p;
        const std::int16_t b = u < Beyond ? Tables.storable[u] : std::int16_t(-1);
        if (b < 0)
            return nullptr;
        *out++ = static_cast<char>(b);
    }
    return out;
}

bool isStorable(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == EndOfData || byteFor(u) < 0)
            return false;
    }
    return true;
}

void requireStorable(QStringView text, const QString& fieldName)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == EndOfData)
            throw Error(QStringLiteral("Поле «%1» содержит перевод строки или управляющий символ, "
                                       "который нельзя сохранить в файле")
                            .arg(fieldName));
        if (byteFor(u) < 0)
            throw Error(
                QStringLiteral("Поле «%1» содержит символ, которого нет в кодировке Windows-1251").arg(fieldName));
    }
}

} // namespace birzha
