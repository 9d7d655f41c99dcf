/*
 * Supplies the answers of an object type that supports none of the optional abilities, so a
 * derived class overrides just what it can do. The queries say no, the modifiers do nothing, and
 * the writers report success without output. A caller therefore has to ask the matching query
 * first, because the writer's result doesn't reveal that nothing was written. The radius or
 * diameter setting is shared by the whole process.
 */
#include "structure/objects/BaseTAD.h"

#include <atomic>

namespace tessaro {

namespace {

std::atomic<bool> s_useDiameter{true};

}  // namespace

BaseTAD::~BaseTAD() = default;

bool BaseTAD::isResizable() const
{
    return false;
}

void BaseTAD::translate(const Vec3<double>&) {}

void BaseTAD::scale(double) {}

void BaseTAD::rotate(const Vec3<double>&, const Vec3<double>&, const Vec3<double>&, bool, const Vec3<double>&) {}

bool BaseTAD::canTriangulate(QString& reason) const
{
    reason = QStringLiteral("Object-type not supported.");
    return false;
}

void BaseTAD::triangulate(PolygonList&, unsigned) const {}

bool BaseTAD::canWriteVrml() const
{
    return false;
}

bool BaseTAD::writeVrml(std::FILE*, double, double, double, unsigned, double) const
{
    return true;
}

bool BaseTAD::canWriteSolidModel() const
{
    return false;
}

// With first = 7 the caller goes on numbering at 7, so an object without output leaves no gap.
bool BaseTAD::writeSolidModel(unsigned long, unsigned long first, unsigned long& next, std::FILE*) const
{
    // Nothing written: the next free number is the first one.
    next = first;
    return true;
}

bool BaseTAD::canWriteBeam() const
{
    return false;
}

bool BaseTAD::writeBeam(unsigned, std::uint32_t&, std::FILE*, const QString&) const
{
    return true;
}

bool BaseTAD::isJointed() const
{
    return false;
}

double BaseTAD::deformationEnergy(bool& ok) const
{
    // Marks the returned zero as "no value" rather than a computed energy.
    ok = false;
    return 0.0;
}

bool BaseTAD::hasVolume() const
{
    return false;
}

bool BaseTAD::orientationAt(const Vec3<double>&, double& phi, double& theta, double& psi) const
{
    phi = 0.0;
    theta = 0.0;
    psi = 0.0;
    return false;
}

bool BaseTAD::isHollow() const
{
    return false;
}

std::unique_ptr<BaseTAD> BaseTAD::makeFilledObject() const
{
    return nullptr;
}

bool BaseTAD::canGrow() const
{
    return false;
}

void BaseTAD::grow(double) {}

bool BaseTAD::useDiameter()
{
    // Relaxed order suffices because the flag stands alone and publishes no other data.
    return s_useDiameter.load(std::memory_order_relaxed);
}

void BaseTAD::setUseDiameter(bool on)
{
    s_useDiameter.store(on, std::memory_order_relaxed);
}

}  // namespace tessaro
