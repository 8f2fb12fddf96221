#include "core/Encoding.h"

#include "core/Error.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <memory>

namespace birzha {

namespace {

constexpr char16_t EndOfData = 26;

// Windows-1251 is a single-byte code page, so Qt's codec is asked once for all 256 bytes and
// the answer kept in two tables. A byte whose character does not come back as the same byte
// decodes as usual, but that character is not taken as storable.
struct Cp1251Tables
{
    std::array<char16_t, 256> toUnicode{};
    std::unique_ptr<std::array<std::int16_t, 65536>> fromUnicode; // byte, or -1 for none

    Cp1251Tables() : fromUnicode(std::make_unique<std::array<std::int16_t, 65536>>())
    {
        fromUnicode->fill(-1);
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            QStringDecoder decoder("windows-1251");
            if (!decoder.isValid())
                throw Error(QStringLiteral("Кодировка Windows-1251 недоступна в этой сборке Qt"));
            const QString text = decoder(QByteArrayView(&byte, 1));
            if (decoder.hasError() || text.size() != 1) {
                toUnicode[b] = u'\uFFFD';
                continue;
            }
            toUnicode[b] = text.at(0).unicode();
            QStringEncoder encoder("windows-1251");
            const QByteArray back = encoder(text);
            if (!encoder.hasError() && back.size() == 1 && back.at(0) == byte)
                (*fromUnicode)[toUnicode[b]] = static_cast<std::int16_t>(b);
        }
    }
};

const Cp1251Tables& tables()
{
    static const Cp1251Tables instance;
    return instance;
}

} // namespace

QString fromCp1251(QByteArrayView bytes)
{
    const auto& table = tables().toUnicode;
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
    const auto& table = *tables().fromUnicode;
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::int16_t b = table[text[i].unicode()];
        bytes[i] = b < 0 ? '?' : static_cast<char>(b);
    }
    return bytes;
}

void assignFromCp1251(QString& target, QByteArrayView bytes)
{
    const auto& table = tables().toUnicode;
    const qsizetype size = bytes.size();
    if (target.size() == size) {
        const auto* held = reinterpret_cast<const char16_t*>(target.constData());
        qsizetype i = 0;
        while (i < size && held[i] == table[static_cast<unsigned char>(bytes[i])])
            ++i;
        if (i == size)
            return;
    }
    target.resize(size);
    char16_t* out = reinterpret_cast<char16_t*>(target.data());
    for (qsizetype i = 0; i < size; ++i)
        out[i] = table[static_cast<unsigned char>(bytes[i])];
}

char* encodeStorable(QStringView text, char* out)
{
    const auto& table = *tables().fromUnicode;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const std::int16_t b = table[u];
        if (b < 0 || u == u'\r' || u == u'\n' || u == EndOfData)
            return nullptr;
        *out++ = static_cast<char>(b);
    }
    return out;
}

bool isStorable(QStringView text)
{
    const auto& table = *tables().fromUnicode;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == EndOfData || table[u] < 0)
            return false;
    }
    return true;
}

void requireStorable(QStringView text, const QString& fieldName)
{
    const auto& table = *tables().fromUnicode;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == EndOfData)
            throw Error(QStringLiteral("Поле «%1» содержит перевод строки или управляющий символ, "
                                       "который нельзя сохранить в файле")
                            .arg(fieldName));
        if (table[u] < 0)
            throw Error(
                QStringLiteral("Поле «%1» содержит символ, которого нет в кодировке Windows-1251").arg(fieldName));
    }
}

} // namespace birzha
