#pragma once

#include "core/settings/SettingsMap.h"
#include "structure/materials/PropertyMapAccess.h"

#include <QString>

#include <cassert>
#include <cstdint>
#include <vector>

namespace tessaro {

// An ordered list of property records of one kind (the conductivities of the
// fluids of a porous material, the laws of a material) with a current index
// and a flag that says whether the list holds anything to write. Entry needs
// a default constructor and check(QString&).
template <typename Entry>
class PropertyList {
public:
    const std::vector<Entry>& entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    Entry& entry(int i) { return m_entries.at(std::size_t(i)); }
    const Entry& entry(int i) const { return m_entries.at(std::size_t(i)); }

    // 0-based; not range-tested here, check() reports it.
    std::int32_t currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(std::int32_t index) { m_currentIndex = index; }
    bool isDefined() const { return m_defined; }

    void add(const Entry& entry)
    {
        m_entries.push_back(entry);
        m_defined = true;
    }

    // Removes all entries and clears the defined flag; the index stays.
    void clear()
    {
        m_entries.clear();
        m_defined = false;
    }

    // Replaces the entry at the current index, which the caller keeps valid.
    void setCurrent(const Entry& entry)
    {
        assert(m_currentIndex >= 0 && m_currentIndex < count());
        if (m_currentIndex >= 0 && m_currentIndex < count())
            m_entries[std::size_t(m_currentIndex)] = entry;
    }

    // The index must address an entry; then every entry is checked, and a
    // later failing entry's message replaces an earlier one.
    bool check(QString& message)
    {
        if (m_currentIndex < 0 || m_currentIndex >= count()) {
            message = QStringLiteral("The current property index ") + QString::number(qint64(m_currentIndex) + 1) +
                      QStringLiteral(" is out of the allowed range [1 , ") + QString::number(count()) +
                      QStringLiteral("].");
            return false;
        }
        bool valid = true;
        for (Entry& e : m_entries) {
            if (!e.check(message))
                valid = false;
        }
        return valid;
    }

protected:
    // List form: the blocks stemN (N = 1, 2, ... up to the first missing one)
    // below the prefix, in the material form with a 1-based "Current";
    // single form: one entry at the prefix itself.
    template <typename ReadEntry>
    void readList(SettingsMap& map, const QString& prefix, const QString& stem, bool materialForm,
                  ReadEntry readEntry)
    {
        using A = PropertyMapAccess;
        clear();
        auto blockKey = [&](int n) { return A::key(prefix, stem + QString::number(n)); };
        if (!map.contains(blockKey(1))) {
            Entry e;
            readEntry(e, prefix);
            add(e);
            return;
        }
        m_currentIndex = materialForm ? A::integer(map, A::key(prefix, QStringLiteral("Current"))) - 1 : 0;
        for (int n = 1; map.contains(blockKey(n)); ++n) {
            Entry e;
            readEntry(e, blockKey(n));
            add(e);
        }
    }

    // Replaces the whole block at the prefix; nothing is written while the
    // list is not defined.
    template <typename WriteEntry>
    void writeList(SettingsMap& map, const QString& prefix, const QString& stem, bool materialForm,
                   WriteEntry writeEntry)
    {
        if (!m_defined)
            return;
        PropertyMapAccess::PrefixScope scope(map, prefix);
        // Whole sub-blocks go, so that no emptied block of a longer list
        // is left behind to be read as an entry.
        for (const QString& name : map.childNames(true))
            map.remove(name);
        if (materialForm)
            map.put(QStringLiteral("Current"), QString::number(qint64(m_currentIndex) + 1), QString());
        for (int i = 0; i < count(); ++i)
            writeEntry(m_entries[std::size_t(i)], stem + QString::number(i + 1));
    }

    std::vector<Entry> m_entries;
    std::int32_t m_currentIndex = 0;
    bool m_defined = false;
};

}  // namespace tessaro
