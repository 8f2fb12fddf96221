#include "core/journal/JournalText.h"

#include <QByteArray>
#include <cstring>
#include <utility>

namespace birzha {

// Most texts of a line (times, payment orders) are ASCII, which is widened straight into the string
// made for it; any other text is decoded as UTF-8.
QString textFromUtf8(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    if (any < 0x80) {
        for (const char c : bytes)
            *out++ = QChar(static_cast<char16_t>(c));
        return text;
    }
    // Cyrillic takes two bytes a letter in UTF-8: a lead byte C2..DF and one continuation byte always
    // make a valid character. Anything else is left to the full decoder.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            *out++ = QChar(static_cast<char16_t>(*p++));
        } else if (*p >= 0xC2 && *p <= 0xDF && p + 1 < end && (p[1] & 0xC0) == 0x80) {
            *out++ = QChar(static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F)));
            p += 2;
        } else {
            return QString::fromUtf8(bytes);
        }
    }
    text.truncate(out - text.constData());
    return text;
}

JournalText::JournalText(const QString& text)
{
    *this = fromUtf8(text.toUtf8());
}

namespace {

// The bytes of the pointer to a long text, kept among the text's own bytes.
constexpr std::size_t PointerBytes = sizeof(void*);
static_assert(PointerBytes <= 15);

} // namespace

const QString* JournalText::longText() const
{
    const QString* text = nullptr;
    std::memcpy(&text, m_bytes.data(), PointerBytes);
    return text;
}

void JournalText::setLong(QString text)
{
    const QString* kept = new QString(std::move(text));
    m_bytes = {};
    std::memcpy(m_bytes.data(), &kept, PointerBytes);
    m_size = Long;
}

JournalText::JournalText(const JournalText& other) : m_bytes(other.m_bytes), m_size(other.m_size)
{
    if (m_size == Long)
        setLong(*other.longText());
}

JournalText::JournalText(JournalText&& other) noexcept : m_bytes(other.m_bytes), m_size(other.m_size)
{
    other.m_bytes = {};
    other.m_size = 0;
}

JournalText& JournalText::operator=(const JournalText& other)
{
    if (this != &other)
        *this = JournalText(other);
    return *this;
}

JournalText& JournalText::operator=(JournalText&& other) noexcept
{
    if (this != &other) {
        if (m_size == Long)
            delete longText();
        m_bytes = std::exchange(other.m_bytes, {});
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

JournalText::~JournalText()
{
    if (m_size == Long)
        delete longText();
}

JournalText JournalText::fromUtf8(QByteArrayView bytes)
{
    JournalText text;
    if (bytes.isEmpty())
        return text; // its bytes may be no pointer at all
    if (static_cast<std::size_t>(bytes.size()) <= Inline) {
        std::memcpy(text.m_bytes.data(), bytes.data(), static_cast<std::size_t>(bytes.size()));
        text.m_size = static_cast<std::uint8_t>(bytes.size());
    } else {
        text.setLong(textFromUtf8(bytes));
    }
    return text;
}

QString JournalText::toString() const
{
    if (m_size == Long)
        return *longText();
    return m_size == 0 ? QString() : QString::fromUtf8(m_bytes.data(), m_size);
}

qsizetype JournalText::size() const
{
    if (m_size == Long)
        return longText()->size();
    if (m_size == 0)
        return 0;
    // Every byte but a continuation byte (10xxxxxx) begins a character, and one that begins four bytes
    // (11110xxx) makes two units: both counted eight bytes at a time. The bytes past the text are zero,
    // so they do not count.
    static_assert(Inline <= 16);
    std::array<std::uint64_t, 2> words{};
    std::memcpy(words.data(), m_bytes.data(), Inline);
    constexpr std::uint64_t Tops = 0x8080808080808080ULL;
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    // The flags, one a byte, summed by a multiplication into the top byte.
    auto count = [](std::uint64_t flags) { return static_cast<qsizetype>(((flags >> 7) * Ones) >> 56); };
    qsizetype units = m_size;
    for (const std::uint64_t w : words)
        units += count(w & (w << 1) & (w << 2) & (w << 3) & Tops) - count(w & ~(w << 1) & Tops);
    return units;
}

} // namespace birzha
