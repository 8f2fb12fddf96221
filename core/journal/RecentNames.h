#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

namespace birzha {

// The journal's reader shares one string among the events that name the same state or resource, so a
// name met before is most often the very same string: a reader that looks names up remembers them by
// their text's address first, one a place (holding the string keeps that address from serving another
// text).
class RecentNames
{
public:
    const std::size_t* find(const QString& name) const
    {
        const Entry& known = m_entries[place(name)];
        return known.name.constData() == name.constData() && known.name.size() == name.size() ? &known.value : nullptr;
    }
    void remember(const QString& name, std::size_t value) { m_entries[place(name)] = {name, value}; }

private:
    struct Entry
    {
        QString name;
        std::size_t value = 0;
    };
    static constexpr std::size_t Places = 64;
    static std::size_t place(const QString& name)
    {
        return (reinterpret_cast<std::uintptr_t>(name.constData()) >> 4) % Places;
    }
    std::array<Entry, Places> m_entries;
};

} // namespace birzha
