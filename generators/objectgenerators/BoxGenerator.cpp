/*
 * Creates randomly sized, placed and oriented boxes and moves existing ones to new places. Sizes,
 * centre and orientation come from distributions held by the base class, which also does the
 * shared reading, writing and size checks; the code here adds the box's setting keys, its corner
 * rounding and its messages. The centre distribution must be given the domain and a margin before
 * it is drawn from, which both creating and placing do.
 */
#include "generators/objectgenerators/BoxGenerator.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/Domain.h"

#include <cmath>

namespace tessaro {

namespace {
const CompactSizeKeys kBoxKeys{QStringLiteral("LengthCoupling"),
                            QStringLiteral("CoupledLengthDistribution"),
                            {QStringLiteral("Length1Distribution"), QStringLiteral("Length2Distribution"),
                             QStringLiteral("Length3Distribution")},
                            {QStringLiteral("Length1"), QStringLiteral("Length2"), QStringLiteral("Length3")}};
}  // namespace

BoxGenerator::BoxGenerator(int variant) : CompactShapeGenerator(variant, kBoxKeys)
{
    // With three equal constants, independent sizes give a cube of side 5e-6 until settings are
    // read.
    for (ValueDistribution& d : sizes)
        d.setConstant(5e-6);
}

BoxGenerator::~BoxGenerator() = default;

QString BoxGenerator::name() const
{
    return QStringLiteral("BoxGenerator");
}

// Draws sizes, then centre, then frame. Changing this order would give different boxes for the
// same random seed.
std::unique_ptr<BaseTAD> BoxGenerator::createObject(const Domain& domain)
{
    const std::array<double, 3> s = compact::drawSizes(coupled, sizes, coupledSizes);
    // Half the space diagonal.
    const double m = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / 2.0;
    // The margin is the distance from centre to corner, so it holds for whatever orientation is
    // drawn afterwards. A cube of side 5e-6 gives sqrt(3) * 5e-6 / 2, about 4.33e-6.
    center.setDomain(&domain, m);
    const Vec3<double> c = center.draw();
    Vec3<double> a1, a2, a3;
    orientation.draw(a1, a2, a3);
    return std::make_unique<BoxTAD>(c, a1, a2, s[0], s[1], s[2], cornerRadius, cornerMode);
}

// Only the centre is redrawn; size, frame and corners stay. An object that is not a box is refused
// before anything is drawn, so the random sequence does not advance.
bool BoxGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    auto* e = dynamic_cast<BoxTAD*>(&object);
    if (!e)
        return false;
    center.setDomain(&domain, e->radius());
    e->setCenter(center.draw());
    return true;
}

bool BoxGenerator::readFromMap(SettingsMap& map, int release)
{
    readShape(map, release);
    // Older sets have no corner keys; they read as sharp corners.
    const QString radiusKey = QStringLiteral("CornerRadius");
    const QString modeKey = QStringLiteral("CornerMode");
    cornerRadius = map.contains(radiusKey) ? map.getDouble(radiusKey) : 0.0;
    cornerMode = map.contains(modeKey) ? map.getInt(modeKey) : 0;
    return true;
}

bool BoxGenerator::writeToMap(SettingsMap& map)
{
    // Corner values are written even when zero, so a written set does not depend on the defaults
    // used in reading.
    writeShape(map);
    map.put(keys::CornerRadius, cornerRadius);
    map.put(keys::CornerMode, cornerMode);
    return true;
}

bool BoxGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    return checkMinimalShape(domain, QStringLiteral("The side length of a box must be at least sqrt(3)*voxel-length."),
                             message);
}

bool BoxGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    return checkMaximalShape(domain, planar, axis,
                             QStringLiteral("A box of maximal size might overlap with itself in a periodic domain."),
                             QStringLiteral("A box of maximal size might fill the complete domain."), message);
}

}  // namespace tessaro
