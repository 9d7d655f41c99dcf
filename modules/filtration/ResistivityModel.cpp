/*
 * Turns the deposit fraction and material ID of a voxel into a flow resistivity and into the
 * material IDs seen by particle tracking and by the flow. The factory picks a model by type name
 * and fromMap fills it from the settings; until that has happened its limits are all zero, so
 * queries give no useful answer. State queries go through one shared clogging rule, and the
 * resistivities that are not constant go through one shared ramp. The models differ in which
 * limits they apply and in whether z or the material selects the limits. Queries change no member,
 * so results depend only on the arguments and the parameters read before.
 */
#include "modules/filtration/ResistivityModel.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "modules/filtration/ResistivityModels.h"

namespace tessaro {

namespace {

constexpr int kDeposit = ResistivityModel::kDepositMaterial;

// Pore or deposit: the voxels the filter-scale models treat as cake.
bool isCakeMaterial(int material)
{
    // Material 14 counts as cake so that a voxel already turned into deposit is still judged by
    // its fraction and can become pore again if that falls below the limit.
    return material == 0 || material == kDeposit;
}

// The material a model reports: media keep theirs, the rest clog at limit.
int clogState(int material, bool keep, bool clogged)
{
    // The caller decides what counts as media. With keep set the fraction has no influence, so
    // material 3 stays 3 however full it is; otherwise the incoming ID is dropped and the result
    // is 14 or 0.
    if (keep)
        return material;
    return clogged ? kDeposit : 0;
}

// The linear ramp (f - a)·s / (b - a). A set with b equal to a has no
// ramp: it is a step, 0 below b and s from b on.
double resistivityRamp(double f, double a, double b, double s)
{
    // Equal limits would divide by zero below, so this case has to be handled first.
    if (b == a)
        return f >= b ? s : 0.0;
    // With a = 0.2, b = 0.6 and s = 1000, f = 0.4 gives 0.2 * 1000 / 0.4 = 500. Nothing is
    // clamped: f below a gives a negative value and f above b exceeds s, so callers check the
    // range first.
    return (f - a) * s / (b - a);
}

}  // namespace

ResistivityModel::~ResistivityModel() = default;

std::unique_ptr<ResistivityModel> ResistivityModel::create(const QString& typeName)
{
    // The names must match what name() returns for the same model, or a stored type could not be
    // created again.
    if (typeName == "EmptySolid")
        return std::make_unique<EmptySolidResModel>();
    if (typeName == "Linear")
        return std::make_unique<LinearResModel>();
    if (typeName == "LinearExtended")
        return std::make_unique<LinearExtendedResModel>();
    if (typeName == "CakeAndDepthLinear")
        return std::make_unique<CakeDepthResModel>();
    if (typeName == "CakeAndDepthLinearFS")
        return std::make_unique<CakeDepthResModelFS>(false);
    if (typeName == "CakeAndDepthLinearExtendedFS")
        return std::make_unique<CakeDepthResModelFS>(true);
    if (typeName == "CakeAndDepthEmptySolidFS")
        return std::make_unique<CakeDepthEmptySolidModelFS>();
    return nullptr;
}

std::unique_ptr<ResistivityModel> ResistivityModel::fromMap(SettingsMap& map, int version)
{
    // The model's keys are looked up inside this block, so readParameters has to run between push
    // and pop. The pop is also reached for an unknown type, which leaves the map at the caller's
    // level.
    map.push("ResistivityModel");
    std::unique_ptr<ResistivityModel> model = create(map.getString("Type"));
    if (model)
        model->readParameters(map, version);
    else
        logDebug("Could not create ResistivityModel class.\n");
    map.pop(1);
    return model;
}

// --- EmptySolid ---

void EmptySolidResModel::writeParameters(SettingsMap& map, int) const
{
    map.put("RhoMax", rhoMax);
}

void EmptySolidResModel::readParameters(SettingsMap& map, int)
{
    rhoMax = map.getDouble("RhoMax");
}

int EmptySolidResModel::collisionState(int, int, int, int material, double fraction) const
{
    // Any nonzero material is kept, 14 included, so only pore voxels can change state here.
    return clogState(material, material != 0, fraction >= rhoMax);
}

int EmptySolidResModel::flowState(int x, int y, int z, int material, double fraction) const
{
    // Flow and tracking share one threshold: a voxel blocks both or neither.
    return collisionState(x, y, z, material, fraction);
}

// --- Linear ---

void LinearResModel::writeParameters(SettingsMap& map, int) const
{
    map.put("RhoMin", rhoMin);
    map.put("RhoMax", rhoMax);
    map.put("SigmaMax", sigmaMax);
}

void LinearResModel::readParameters(SettingsMap& map, int)
{
    rhoMin = map.getDouble("RhoMin");
    rhoMax = map.getDouble("RhoMax");
    sigmaMax = map.getDouble("SigmaMax");
}

namespace {

// The one-set resistivity of Linear and CakeAndDepthLinear in a pore voxel:
// the ramp, SigmaMax up to a full voxel, which the flow sees as solid.
double linearResistivity(int material, double f, double a, double b, double s)
{
    if (material != 0)
        return 0.0;
    // Both ends belong to the ramp, giving 0 at a and s at b. With a equal to b, the single
    // matching fraction gives s through the step case.
    if (a <= f && f <= b)
        return resistivityRamp(f, a, b, s);
    if (b < f && f < 1.0)
        return s;
    return 0.0;
}

}  // namespace

double LinearResModel::resistivity(int, int, int, int material, double fraction) const
{
    return linearResistivity(material, fraction, rhoMin, rhoMax, sigmaMax);
}

int LinearResModel::collisionState(int, int, int, int material, double fraction) const
{
    // Tracking sees an obstacle from rhoMax on, while flowState waits for a full voxel. In
    // between, particles are stopped but the flow still passes against sigmaMax.
    return clogState(material, material != 0, fraction >= rhoMax);
}

int LinearResModel::flowState(int, int, int, int material, double fraction) const
{
    return clogState(material, material != 0, fraction >= 1.0);
}

// --- LinearExtended ---

void LinearExtendedResModel::writeParameters(SettingsMap& map, int) const
{
    map.put("RhoMin", rhoMin);
    map.put("RhoMax", rhoMax);
    map.put("RhoInf", rhoInf);
    map.put("RhoColl", rhoColl);
    map.put("SigmaMax", sigmaMax);
}

void LinearExtendedResModel::readParameters(SettingsMap& map, int)
{
    rhoMin = map.getDouble("RhoMin");
    rhoMax = map.getDouble("RhoMax");
    rhoInf = map.getDouble("RhoInf");
    rhoColl = map.getDouble("RhoColl");
    sigmaMax = map.getDouble("SigmaMax");
}

double LinearExtendedResModel::resistivity(int, int, int, int material, double f) const
{
    if (material != 0 || f < rhoMin)
        return 0.0;
    if (f <= rhoMax)
        return resistivityRamp(f, rhoMin, rhoMax, sigmaMax);
    // The limit is inclusive here and strict in flowState, so a pore voxel at exactly rhoInf still
    // resists with sigmaMax and turns solid only above it.
    if (f <= rhoInf)
        return sigmaMax;
    return 0.0;
}

int LinearExtendedResModel::collisionState(int, int, int, int material, double fraction) const
{
    return clogState(material, material != 0, fraction >= rhoColl);
}

int LinearExtendedResModel::flowState(int, int, int, int material, double fraction) const
{
    return clogState(material, material != 0, fraction > rhoInf);
}

// --- CakeAndDepthLinear ---

void CakeDepthResModel::writeParameters(SettingsMap& map, int version) const
{
    // Parameter sets below version 2 use unsuffixed keys for the cake and a trailing 2 for the
    // depth set. readParameters makes the same choice, so both must change together; OffsetZ has
    // one name in either case.
    const bool current = version >= 2;
    map.put(current ? "RhoMinCake" : "RhoMin", rhoMinCake_);
    map.put(current ? "RhoMaxCake" : "RhoMax", rhoMaxCake_);
    map.put(current ? "SigmaMaxCake" : "SigmaMax", sigmaMaxCake);
    map.put(current ? "RhoMinDepth" : "RhoMin2", rhoMinDepth_);
    map.put(current ? "RhoMaxDepth" : "RhoMax2", rhoMaxDepth_);
    map.put(current ? "SigmaMaxDepth" : "SigmaMax2", sigmaMaxDepth);
    map.put("OffsetZ", static_cast<int>(offsetZ));
}

void CakeDepthResModel::readParameters(SettingsMap& map, int version)
{
    const bool current = version >= 2;
    rhoMinCake_ = map.getDouble(current ? "RhoMinCake" : "RhoMin");
    rhoMaxCake_ = map.getDouble(current ? "RhoMaxCake" : "RhoMax");
    sigmaMaxCake = map.getDouble(current ? "SigmaMaxCake" : "SigmaMax");
    rhoMinDepth_ = map.getDouble(current ? "RhoMinDepth" : "RhoMin2");
    rhoMaxDepth_ = map.getDouble(current ? "RhoMaxDepth" : "RhoMax2");
    sigmaMaxDepth = map.getDouble(current ? "SigmaMaxDepth" : "SigmaMax2");
    offsetZ = map.getInt("OffsetZ");
}

double CakeDepthResModel::resistivity(int, int, int z, int material, double fraction) const
{
    // Position alone selects the set: with offsetZ = 10, z = 9 is cake and z = 10 is depth. Voxels
    // with a nonzero material get 0 from either set.
    if (isCake(z))
        return linearResistivity(material, fraction, rhoMinCake_, rhoMaxCake_, sigmaMaxCake);
    return linearResistivity(material, fraction, rhoMinDepth_, rhoMaxDepth_, sigmaMaxDepth);
}

int CakeDepthResModel::collisionState(int x, int y, int z, int material, double fraction) const
{
    // The threshold follows z through maxFraction, so the same fraction can clog a voxel in one
    // zone and leave it open in the other.
    return clogState(material, material != 0, fraction >= maxFraction(x, y, z, material));
}

int CakeDepthResModel::flowState(int, int, int, int material, double fraction) const
{
    return clogState(material, material != 0, fraction >= 1.0);
}

double CakeDepthResModel::maxFraction(int, int, int z, int) const
{
    return isCake(z) ? rhoMaxCake_ : rhoMaxDepth_;
}

double CakeDepthResModel::minFraction(int, int, int z, int) const
{
    return isCake(z) ? rhoMinCake_ : rhoMinDepth_;
}

// --- CakeAndDepthLinear(Extended)FS ---

void CakeDepthResModelFS::writeParameters(SettingsMap& map, int) const
{
    // The key names do not depend on the version, unlike those of CakeAndDepthLinear.
    map.put("RhoMinCake", rhoMinCake_);
    map.put("RhoMaxCake", rhoMaxCake_);
    map.put("SigmaMaxCake", sigmaMaxCake);
    map.put("RhoMinDepth", rhoMinDepth_);
    map.put("RhoMaxDepth", rhoMaxDepth_);
    map.put("SigmaMaxDepth", sigmaMaxDepth);
}

void CakeDepthResModelFS::readParameters(SettingsMap& map, int)
{
    rhoMinCake_ = map.getDouble("RhoMinCake");
    rhoMaxCake_ = map.getDouble("RhoMaxCake");
    sigmaMaxCake = map.getDouble("SigmaMaxCake");
    rhoMinDepth_ = map.getDouble("RhoMinDepth");
    rhoMaxDepth_ = map.getDouble("RhoMaxDepth");
    sigmaMaxDepth = map.getDouble("SigmaMaxDepth");
}

double CakeDepthResModelFS::resistivity(int, int, int, int material, double f) const
{
    // The material, not z, selects the set, and media voxels get a deposit resistivity too instead
    // of 0.
    const bool cake = isCakeMaterial(material);
    const double a = cake ? rhoMinCake_ : rhoMinDepth_;
    const double b = cake ? rhoMaxCake_ : rhoMaxDepth_;
    const double s = cake ? sigmaMaxCake : sigmaMaxDepth;
    if (a <= f && f <= b)
        return resistivityRamp(f, a, b, s);
    // With a = 0.2, b = 0.6, s = 1000 and f = 0.8, the extended ramp gives 1500 and the plain one
    // stays at 1000. If a equals b, both give s, since the ramp is then a step.
    if (b < f && f < 1.0)
        return extended != 0 ? resistivityRamp(f, a, b, s) : s;
    return 0.0;
}

int CakeDepthResModelFS::collisionState(int, int, int, int material, double fraction) const
{
    // The cake limit is enough here: media voxels keep their ID whatever their fraction, so the
    // depth limit would never decide anything.
    return clogState(material, !isCakeMaterial(material), fraction >= rhoMaxCake_);
}

int CakeDepthResModelFS::flowState(int, int, int, int material, double fraction) const
{
    return clogState(material, !isCakeMaterial(material), fraction >= 1.0);
}

double CakeDepthResModelFS::maxFraction(int, int, int, int material) const
{
    return isCakeMaterial(material) ? rhoMaxCake_ : rhoMaxDepth_;
}

double CakeDepthResModelFS::minFraction(int, int, int, int material) const
{
    return isCakeMaterial(material) ? rhoMinCake_ : rhoMinDepth_;
}

// --- CakeAndDepthEmptySolidFS ---

void CakeDepthEmptySolidModelFS::writeParameters(SettingsMap& map, int) const
{
    map.put("RhoMaxCake", rhoMaxCake_);
}

void CakeDepthEmptySolidModelFS::readParameters(SettingsMap& map, int)
{
    rhoMaxCake_ = map.getDouble("RhoMaxCake");
}

int CakeDepthEmptySolidModelFS::collisionState(int, int, int, int material, double fraction) const
{
    // Pore and deposit voxels are judged afresh by fraction: at a limit of 0.5, a deposit voxel
    // holding 0.4 is reported as 0, and one holding 0.5 as 14.
    return clogState(material, !isCakeMaterial(material), fraction >= rhoMaxCake_);
}

int CakeDepthEmptySolidModelFS::flowState(int x, int y, int z, int material, double fraction) const
{
    return collisionState(x, y, z, material, fraction);
}

}  // namespace tessaro
