// A tiny object plug-in built by the tests: it knows one type, "TestCube",
// an axis-aligned cube given by "Position" and "Edge".

#include "core/settings/SettingsMap.h"
#include "structure/objects/SphereBaseTAD.h"

#include <cmath>
#include <memory>

namespace {

using tessaro::Vec3;

class TestCube : public tessaro::SphereBaseTAD
{
public:
    QString typeName() const override { return QStringLiteral("TestCube"); }
    Vec3<double> position() const override { return m_centre; }
    // Faces, edges and corners count as inside. With edge 2 at the origin h is 1, so (1, 1, 1) is
    // contained and (1.01, 0, 0) is not; with the default edge 0 just the centre itself is.
    bool contains(const Vec3<double>& p) const override
    {
        const double h = m_edge / 2;
        return std::abs(p.x - m_centre.x) <= h && std::abs(p.y - m_centre.y) <= h && std::abs(p.z - m_centre.z) <= h;
    }
    bool readFromMap(tessaro::SettingsMap& map, QString& errorText) override
    {
        // Both keys are checked before either member is set, so a refused map leaves the cube as
        // it was. The text is appended, keeping what errorText already held.
        if (!map.contains(QStringLiteral("Position")) || !map.contains(QStringLiteral("Edge"))) {
            errorText += QStringLiteral(" Position/Edge is missing");
            return false;
        }
        m_centre = map.getVec3(QStringLiteral("Position"));
        m_edge = map.getDouble(QStringLiteral("Edge"));
        return true;
    }
    bool writeToMap(tessaro::SettingsMap& map) const override
    {
        map.put(QStringLiteral("Type"), typeName());
        map.put(QStringLiteral("Position"), m_centre);
        map.put(QStringLiteral("Edge"), m_edge);
        return true;
    }
    std::unique_ptr<tessaro::BaseTAD> clone() const override { return std::make_unique<TestCube>(*this); }
    // Half the space diagonal, the distance from the centre to a corner: edge 2 gives about 1.732.
    double radius() const override { return m_edge * std::sqrt(3.0) / 2; }
    void setCenter(const Vec3<double>& p) override { m_centre = p; }

private:
    Vec3<double> m_centre;
    double m_edge = 0.0;
};

int g_entries = 0;

}  // namespace

extern "C" {

// The caller owns the returned object, as no pointer is kept here. The comparison is
// case-sensitive, and an unknown name gives null.
__attribute__((visibility("default"))) tessaro::BaseTAD* makeTAD_UDF(QString typeName)
{
    return typeName == QLatin1String("TestCube") ? new TestCube : nullptr;
}

__attribute__((visibility("default"))) void udf_entryMessage()
{
    ++g_entries;
}

__attribute__((visibility("default"))) int testPluginEntries()
{
    return g_entries;
}
}
