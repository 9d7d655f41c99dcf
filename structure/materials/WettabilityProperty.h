#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tessaro {

class SettingsMap;

// Whether a fluid is the wetting or the non-wetting phase: an index into
// wettabilityNames(), -1 while undefined.
class WettabilityProperty {
public:
    static const QStringList& wettabilityNames();  // "Wetting", "NonWetting"

    WettabilityProperty() = default;

    std::int32_t index() const { return m_index; }
    void setIndex(std::int32_t index) { m_index = index; }

    bool check(QString& message) const;

    void read(SettingsMap& map, int release, const QString& prefix);
    void write(SettingsMap& map, const QString& prefix) const;

private:
    std::int32_t m_index = -1;
};

}  // namespace tessaro
