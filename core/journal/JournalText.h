#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

namespace birzha {

// A short text of an event (a bid's or order's own time, a payment order), in sixteen bytes. Up to fifteen
// bytes of UTF-8 are kept inside the event, so that reading a long journal makes no string for each of
// them; a longer text is kept as a string of its own, which the event owns through a pointer kept in the
// same bytes.
class JournalText
{
public:
    JournalText() = default;
    JournalText(const QString& text); // NOLINT(google-explicit-constructor): events are filled from records' texts
    JournalText(const JournalText& other);
    JournalText(JournalText&& other) noexcept;
    JournalText& operator=(const JournalText& other);
    JournalText& operator=(JournalText&& other) noexcept;
    ~JournalText();
    static JournalText fromUtf8(QByteArrayView bytes);
    QString toString() const;
    // Its length in UTF-16 units: toString()'s for any valid UTF-8.
    qsizetype size() const;

private:
    static constexpr std::size_t Inline = 15;
    static constexpr std::uint8_t Long = 0xFF; // m_size of a text kept as a string
    const QString* longText() const;
    void setLong(QString text);
    std::array<char, Inline> m_bytes{};
    std::uint8_t m_size = 0;
};
static_assert(sizeof(JournalText) == 16);

// UTF-8 bytes of the journal as a string: ASCII and two-byte letters (Cyrillic) are widened straight into
// the string made for them, anything else goes to the full decoder.
QString textFromUtf8(QByteArrayView bytes);

} // namespace birzha
