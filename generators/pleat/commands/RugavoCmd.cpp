/*
 * Builds a pleated medium with up to two wire supports from a settings map, as analytic objects
 * and as a voxel grid, and hands both to the TS instance. readParameters must come before run,
 * which relies on its padded lists, converted radii and materials. The material list has a fixed
 * order: pore, layers, a pair of wire materials for each support present (inner support first),
 * overlap. readParameters builds it, while writeParameters and run index it by position, so a
 * change of the order concerns all three. Layers and wires alike go through addObject, which needs
 * the voxelizer that run holds.
 */
#include "generators/pleat/commands/RugavoCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/startup/NumberOfThreads.h"
#include "generators/pleat/PleatGeometry.h"
#include "generators/pleat/PleatSampling.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

constexpr double kRadian = M_PI / 180.0;

// Rounds rather than truncates, so that a quotient such as 199.9999 from a depth of 5 mm and
// voxels of 25 um still gives 200 voxels.
std::int32_t nearestCount(double value)
{
    return static_cast<std::int32_t>(std::lround(value));
}

// Only lengthens, filling up with zeros; a list that is already longer keeps its surplus entries.
// The indexing elsewhere relies on this minimum length.
template <class T>
void padTo(std::vector<T>& list, std::size_t n)
{
    if (list.size() < n)
        list.resize(n, T{});
}

// The inner name brings the dash that separates the two halves: an inner weave without an outer
// support gives "InnerWeave-None". Unknown modes are named like no support.
QString supportName(int mode, bool inner)
{
    if (mode == PleatNetting)
        return inner ? QStringLiteral("InnerNetting-") : QStringLiteral("OuterNetting");
    if (mode == PleatWeave)
        return inner ? QStringLiteral("InnerWeave-") : QStringLiteral("OuterWeave");
    return inner ? QStringLiteral("None-") : QStringLiteral("None");
}

// numbered("PleatMaterial", 2) gives "PleatMaterial2".
QString numbered(const char* key, int n)
{
    return QString::fromLatin1(key) + QString::number(n);
}

}  // namespace

RugavoCmd::RugavoCmd(int inner, int outer)
    : innerMode(inner), outerMode(outer),
      m_name(QStringLiteral("Rugavo:") + supportName(inner, true) + supportName(outer, false))
{
}

RugavoCmd::~RugavoCmd() = default;

// Takes a value out of the map and puts none in: saveTsf becomes the map's SaveTsf, with false as
// the default.
void RugavoCmd::writeExpertDefaults(SettingsMap& map)
{
    saveTsf = map.getBool(QStringLiteral("SaveTsf"), false);
}

// The comparison is exact, including upper and lower case. For releases before 2015 readParameters
// sets both modes itself to accepted values, so there the test can only fail before the parameters
// were read.
bool RugavoCmd::checkParameters()
{
    if (materialMode != QLatin1String("MaterialID") && materialMode != QLatin1String("Material")) {
        m_errorMessage = QStringLiteral("The 'MaterialMode' must be 'Material' or 'MaterialID'.");
        return false;
    }
    if (materialIDMode != QLatin1String("MaterialIDPerObjectType") &&
        materialIDMode != QLatin1String("MaterialIDPerMaterial")) {
        m_errorMessage =
            QStringLiteral("The 'MaterialIDMode' must be 'MaterialIDPerObjectType' or 'MaterialIDPerMaterial'.");
        return false;
    }
    return true;
}

// Key names and the form of the materials depend on the release the map was written for. The
// thicknesses have to be summed before the radii are converted, and the materials are settled
// before the wire lists are read. The values are taken as they come; run refuses those it cannot
// work with.
bool RugavoCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    const bool oldestReleases = release == Release2012R1 || release == Release2012R2;
    setResultFileName(map.getString(oldestReleases ? QStringLiteral("FileName") : QStringLiteral("ResultFileName")));

    saveAsTad = map.getBool(QStringLiteral("SaveAsTAD"));
    saveOrientation = map.getBool(QStringLiteral("SaveOrientation"));
    height = map.getDouble(QStringLiteral("PleatHeight"));
    inflowRegion = map.getDouble(QStringLiteral("InflowRegion"));
    outflowRegion = map.getDouble(QStringLiteral("OutflowRegion"));
    voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
    double opening = map.getDouble(QStringLiteral("PleatOpeningAngle"));
    // Parallel flanks would give a zero tangent in the period.
    if (opening == 0.0)
        opening = 1e-5;
    halfAngle = opening * 0.5 * kRadian;
    numberLayers = map.getInt(QStringLiteral("NumberLayers"));
    thicknesses = map.getDoubleVector(QStringLiteral("MediaThickness"));
    topLength = map.getDouble(QStringLiteral("PleatTopLength"));
    resultName = getResultName();

    // Guards the loops and sizes against a negative count; numberLayers itself stays as read and
    // is written back unchanged.
    const int N = std::max(numberLayers, 0);
    if (release < Release2015) {
        materialMode = QStringLiteral("MaterialID");
        materialIDMode = QStringLiteral("MaterialIDPerMaterial");
    } else {
        materialMode = map.getString(QStringLiteral("MaterialMode"));
        materialIDMode = map.getString(QStringLiteral("MaterialIDMode"));
    }

    std::vector<ConstituentMaterial> list;
    std::vector<std::int32_t> ids;
    // The number is both the suffix of the material keys and, less one, the index into the wire
    // lists; 0 means the support is absent. An outer support keeps 2 even when there is no inner
    // one.
    const int supportIndex[2] = {hasInner() ? 1 : 0, hasOuter() ? 2 : 0};
    if (release >= Release2015 && materialMode == QLatin1String("Material")) {
        ConstituentMaterial m;
        m.read(map, release, QStringLiteral("PoreMaterial"));
        list.push_back(m);
        for (int j = 1; j <= N; ++j) {
            m.read(map, release, numbered("PleatMaterial", j));
            list.push_back(m);
        }
        for (int s : supportIndex) {
            if (s == 0)
                continue;
            m.read(map, release, numbered("InnerWireMaterial", s));
            list.push_back(m);
            m.read(map, release, numbered("OuterWireMaterial", s));
            list.push_back(m);
        }
        m.read(map, release, QStringLiteral("OverlapMaterial"));
        list.push_back(m);
    } else {
        // Here the materials are bare IDs in one vector per kind, and the key names gained the
        // ending "ID" with release 2015. Missing entries are padded with 0 below, so a short list
        // does not end in a read past its end.
        const bool old = release < Release2015;
        std::vector<std::int32_t> layerIDs =
            map.getIntVector(old ? QStringLiteral("PleatMaterial") : QStringLiteral("PleatMaterialID"));
        // Without a support there are no wire keys to read.
        std::vector<std::int32_t> innerIDs, outerIDs;
        if (hasSupport()) {
            innerIDs = map.getIntVector(old ? QStringLiteral("InnerWireMaterial") : QStringLiteral("InnerWireMaterialID"));
            outerIDs = map.getIntVector(old ? QStringLiteral("OuterWireMaterial") : QStringLiteral("OuterWireMaterialID"));
        }
        padTo(layerIDs, std::size_t(N));
        padTo(innerIDs, 2);
        padTo(outerIDs, 2);
        ConstituentMaterial pore;
        pore.setPore();
        ConstituentMaterial solid;
        solid.setManualSolid();
        list.push_back(pore);
        ids.push_back(0);
        for (int j = 0; j < N; ++j) {
            list.push_back(solid);
            ids.push_back(layerIDs[std::size_t(j)]);
        }
        for (int s : supportIndex) {
            if (s == 0)
                continue;
            list.push_back(solid);
            ids.push_back(innerIDs[std::size_t(s - 1)]);
            list.push_back(solid);
            ids.push_back(outerIDs[std::size_t(s - 1)]);
        }
        list.push_back(solid);
        // Comes last because the overlap ID must differ from the ID of the pore, of the layers and
        // of the wires, which are all in the list by now.
        ids.push_back(firstUnusedMaterialID(ids));
    }
    // The pore's fluid is passed on to the materials of type 0 and 2, so that they do not name
    // different fluids. The name is copied first because the loop writes to the list it comes
    // from.
    if (list.front().hasFluid) {
        const QString fluid = list.front().fluidName;
        for (ConstituentMaterial& m : list)
            if (m.materialType == 0 || m.materialType == 2) {
                m.fluidName = fluid;
                m.hasFluid = 1;
            }
    }
    materials.setMaterialIDMode(materialIDMode);
    // In the "Material" mode the list of IDs is still empty and the IDs have to be assigned from
    // the materials; otherwise both lists were filled side by side and have the same length.
    if (materialMode == QLatin1String("Material"))
        materials.assignMaterialIDs(list);
    else
        materials.setMaterials(list, ids);

    // Only the first N entries count towards the total; surplus thicknesses stay in the list and
    // are written back, but build no layer.
    padTo(thicknesses, std::size_t(N));
    totalThickness = 0.0;
    for (int j = 0; j < N; ++j)
        totalThickness += thicknesses[std::size_t(j)];
    // The map holds the radii of the medium's middle line, the members those of the inflow face.
    // With both keys at 2.5 mm and a total of 0.6 mm, r1 becomes 2.8 mm and r2 2.2 mm.
    // writeParameters undoes this with the same total.
    r1 = map.getDouble(QStringLiteral("PleatRadius1")) + totalThickness / 2;
    r2 = map.getDouble(QStringLiteral("PleatRadius2")) - totalThickness / 2;
    depth = map.getDouble(QStringLiteral("PleatDepth"));

    if (hasSupport()) {
        // The two arrays are paired by position, so an entry added to one needs its partner at the
        // same place in the other. In each list index 0 belongs to the inner and index 1 to the
        // outer support.
        std::vector<double>* lists[] = {&innerWirePitch,  &outerWirePitch,   &tiltAngle,        &mediaNettingOverlap,
                                        &wireOverlap,     &parInnerDiameter, &perInnerDiameter, &parOuterDiameter,
                                        &perOuterDiameter, &outerWireYShift, &outerWireXShift,  &relativeBending,
                                        &deformationShift};
        const char* keys[] = {"InnerWirePitch",   "OuterWirePitch",   "TiltAngle",        "MediaNettingOverlap",
                              "WireOverlap",      "ParInnerDiameter", "PerInnerDiameter", "ParOuterDiameter",
                              "PerOuterDiameter", "OuterWireYShift",  "OuterWireXShift",  "RelativeBending",
                              "DeformationShift"};
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            *lists[i] = map.getDoubleVector(QString::fromLatin1(keys[i]));
            padTo(*lists[i], 2);
        }
        angle = map.getDoubleVector(QStringLiteral("Angle"));
        padTo(angle, 2);
        // Warp and weft always cross at right angles.
        if (innerMode == PleatWeave)
            angle[0] = 90.0;
        if (outerMode == PleatWeave)
            angle[1] = 90.0;
        weaveType = map.getIntVector(QStringLiteral("WeaveType"));
        padTo(weaveType, 2);
    }

    logDebug("   - from-map:\n");
    for (const ConstituentMaterial& m : materials.getMaterials())
        logDebug("   - %s\n", m.displayName(true).toUtf8().constData());
    return true;
}

// The counterpart of readParameters: converted values are turned back before they are stored, and
// the materials are split up again by their position in the list.
bool RugavoCmd::writeParameters(SettingsMap& map)
{
    logDebug("   - to-map:\n");
    std::vector<ConstituentMaterial> list = materials.getMaterials();
    for (const ConstituentMaterial& m : list)
        logDebug("   - %s\n", m.displayName(true).toUtf8().constData());
    const int release = getRelease();
    const bool oldestReleases = release == Release2012R1 || release == Release2012R2;
    // The oldest releases keep the result file under "FileName"; the result
    // name must not overwrite it there.
    map.put(oldestReleases ? QStringLiteral("FileName") : QStringLiteral("ResultFileName"), getResultFileName());
    map.put(QStringLiteral("PleatHeight"), height);
    map.put(QStringLiteral("InflowRegion"), inflowRegion);
    map.put(QStringLiteral("OutflowRegion"), outflowRegion);
    map.put(QStringLiteral("VoxelLength"), voxelLength);
    if (!oldestReleases)
        map.put(QStringLiteral("FileName"), resultName);
    // An opening of 0 was replaced on reading, so it comes back as 1e-5 degrees, up to rounding.
    map.put(QStringLiteral("PleatOpeningAngle"), 2.0 * halfAngle / kRadian);
    map.put(QStringLiteral("PleatRadius1"), r1 - totalThickness / 2);
    map.put(QStringLiteral("PleatRadius2"), r2 + totalThickness / 2);
    map.put(QStringLiteral("PleatTopLength"), topLength);
    map.put(QStringLiteral("NumberLayers"), numberLayers);
    map.put(QStringLiteral("MediaThickness"), thicknesses);
    map.put(QStringLiteral("PleatDepth"), depth);
    map.put(QStringLiteral("SaveAsTAD"), saveAsTad);
    map.put(QStringLiteral("SaveOrientation"), saveOrientation);
    map.put(QStringLiteral("MaterialMode"), materialMode);
    map.put(QStringLiteral("MaterialIDMode"), materialIDMode);

    const int N = std::max(numberLayers, 0);
    const std::vector<std::int32_t> ids = materials.getMaterialIDs();
    const std::size_t supports = std::size_t(hasInner()) + std::size_t(hasOuter());
    // Pore, overlap, the layers and two entries per support: three layers and one support make 7.
    // With any other size the positions used below would not fit, so the material keys are then
    // left out and the rest is still written.
    if (list.size() == std::size_t(N) + 2 * supports + 2) {
        if (materialMode == QLatin1String("Material")) {
            list[0].write(map, QStringLiteral("PoreMaterial"));
            for (int j = 1; j <= N; ++j)
                list[std::size_t(j)].write(map, numbered("PleatMaterial", j));
            std::size_t next = std::size_t(N) + 1;
            for (int s : {hasInner() ? 1 : 0, hasOuter() ? 2 : 0}) {
                if (s == 0)
                    continue;
                list[next++].write(map, numbered("InnerWireMaterial", s));
                list[next++].write(map, numbered("OuterWireMaterial", s));
            }
            list.back().write(map, QStringLiteral("OverlapMaterial"));
        } else {
            // The pore and overlap IDs are not stored; on reading the pore gets 0 and the overlap
            // the first unused ID.
            map.put(QStringLiteral("PleatMaterialID"), std::vector<std::int32_t>(ids.begin() + 1, ids.begin() + 1 + N));
            if (hasSupport()) {
                // Both vectors have two places even with one support, so that the outer support's
                // IDs stay at index 1, where readParameters looks for them; the absent support
                // gets 0.
                std::vector<std::int32_t> inner(2, 0), outer(2, 0);
                std::size_t next = std::size_t(N) + 1;
                if (hasInner()) {
                    inner[0] = ids[next++];
                    outer[0] = ids[next++];
                }
                if (hasOuter()) {
                    inner[1] = ids[next++];
                    outer[1] = ids[next++];
                }
                map.put(QStringLiteral("InnerWireMaterialID"), inner);
                map.put(QStringLiteral("OuterWireMaterialID"), outer);
            }
        }
    }

    if (hasSupport()) {
        map.put(QStringLiteral("MediaNettingOverlap"), mediaNettingOverlap);
        map.put(QStringLiteral("InnerWirePitch"), innerWirePitch);
        map.put(QStringLiteral("OuterWirePitch"), outerWirePitch);
        map.put(QStringLiteral("ParInnerDiameter"), parInnerDiameter);
        map.put(QStringLiteral("PerInnerDiameter"), perInnerDiameter);
        map.put(QStringLiteral("ParOuterDiameter"), parOuterDiameter);
        map.put(QStringLiteral("PerOuterDiameter"), perOuterDiameter);
        map.put(QStringLiteral("WireOverlap"), wireOverlap);
        map.put(QStringLiteral("OuterWireYShift"), outerWireYShift);
        map.put(QStringLiteral("OuterWireXShift"), outerWireXShift);
        map.put(QStringLiteral("TiltAngle"), tiltAngle);
        map.put(QStringLiteral("RelativeBending"), relativeBending);
        map.put(QStringLiteral("DeformationShift"), deformationShift);
        map.put(QStringLiteral("Angle"), angle);
        map.put(QStringLiteral("WeaveType"), weaveType);
    }
    return true;
}

// Collects the values of one support, 0 for the inner and 1 for the outer. The lists have their
// two entries only when readParameters found a support, so this must not be called without one.
PleatSupportParams RugavoCmd::supportParams(int s) const
{
    const std::size_t i = std::size_t(s);
    PleatSupportParams p;
    p.inner = s == 0;
    p.weave = (s == 0 ? innerMode : outerMode) == PleatWeave;
    p.alpha = angle[i];
    p.tau = tiltAngle[i];
    p.p1 = innerWirePitch[i];
    p.p2 = outerWirePitch[i];
    p.a1 = parInnerDiameter[i];
    p.b1 = perInnerDiameter[i];
    p.a2 = parOuterDiameter[i];
    p.b2 = perOuterDiameter[i];
    p.w = wireOverlap[i];
    p.e = mediaNettingOverlap[i];
    p.rb = relativeBending[i];
    p.m = deformationShift[i];
    p.sx = outerWireXShift[i];
    p.sy = outerWireYShift[i];
    p.type = weaveType[i];
    return p;
}

// Voxelizes the object while it is still at hand and then keeps it. Object numbers start at 1 and
// follow the order of the calls, which is why the size is taken before the object is stored. The
// grid gets only the lower four bits of the ID, so 18 arrives as 2, while objectMaterialIDs keeps
// the full value at the object's own index.
void RugavoCmd::addObject(std::unique_ptr<BaseTAD> object, std::int32_t id)
{
    m_voxelizer->addToVG(object.get(), static_cast<unsigned char>(id & 0x0f), std::int32_t(objects.size() + 1));
    objectMaterialIDs.push_back(id);
    objects.push_back(std::move(object));
}

// Checks the domain, creates the grid and its voxelizer, then adds the layers from the inflow face
// outwards and after them the wires, inner support first. Returning false leaves the reason in
// m_errorMessage for the checks and the files written here. Warnings are shown but do not stop the
// run.
bool RugavoCmd::run()
{
    SettingsMap result;
    const QString description = QStringLiteral("File information:\n - the *.tad file contains the analytic geometry information");
    // resultName is used below without a folder, so the .tof and .tsf files rely on this to land
    // beside the result.
    QDir::setCurrent(getResultFolder());

    const double v = voxelLength;
    const double t = totalThickness;
    const int N = std::max(numberLayers, 0);
    // A macro can carry what the dialog would refuse; such a domain has no voxels.
    if (!(v > 0.0)) {
        m_errorMessage = QStringLiteral("The 'VoxelLength' must be positive.");
        return false;
    }
    // These divide by the voxel length and must stay below the check above.
    NY = nearestCount(depth / v);
    NX = computePleatNX(height, t, v, r2, r1, halfAngle, topLength);
    // A pleat of 10 mm with 1 mm of inflow and outflow region each and voxels of 25 um gives 480
    // voxels. The sum is rounded once, not region by region.
    NZ = nearestCount((height + outflowRegion + inflowRegion) / v);
    if (NX < 1 || NY < 1 || NZ < 1) {
        m_errorMessage = QStringLiteral("The pleat domain must be at least one voxel long in each direction.");
        return false;
    }
    for (int s = 0; s < 2; ++s) {
        // generatePleatSupport divides by the smaller pitch to find how many wires it has to try,
        // so zero must be stopped here. The pitches of an absent support are not looked at.
        if ((s == 0 ? hasInner() : hasOuter()) && !(std::min(innerWirePitch[s], outerWirePitch[s]) > 0.0)) {
            m_errorMessage = QStringLiteral("The wire pitches of a supporting structure must be positive.");
            return false;
        }
    }

    const std::vector<std::int32_t> ids = materials.getMaterialIDs();
    const std::vector<ConstituentMaterial> list = materials.getMaterials();
    const std::int32_t overlapID = ids.back();
    const bool byMaterial = materialMode == QLatin1String("Material");

    auto domain = std::make_unique<Domain>();
    domain->setByVoxelNumber(Vec3<double>(0, 0, 0), NX, NY, NZ, v, {false, false, false});
    // The domain and the voxelizer are given the same overlap mode and material ID; a change here
    // has to be made below as well.
    domain->OverlapMode = byMaterial ? 3 : 0;
    domain->OverlapMaterialID = overlapID;
    domain->setMatrixMaterial(list.front());
    auto grid = std::make_unique<VG>();
    grid->resize(NX, NY, NZ);
    m_voxelizer = std::make_unique<Voxelizer>(grid.get(), nullptr, domain.get(),
                                              std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads));
    m_voxelizer->setOverlapCheck(0);
    m_voxelizer->setGivenMaterial(unsigned(overlapID));
    m_voxelizer->setOverlapMode(byMaterial ? 3 : 0);
    // The voxelizer borrows the grid, so it goes first on every way out.
    struct VoxelizerRelease
    {
        std::unique_ptr<Voxelizer>& voxelizer;
        ~VoxelizerRelease() { voxelizer.reset(); }
    } releaseVoxelizer{m_voxelizer};

    // Only the entries of supports that are present get filled; the wire loop further down uses
    // the same condition and so does not touch the others.
    PleatSupportPlacement placements[2];
    for (int s = 0; s < 2; ++s)
        if (s == 0 ? hasInner() : hasOuter())
            placements[s] = placePleatSupport(supportParams(s), t);

    // Rounded to whole voxels so that the medium starts on a voxel boundary: 1.01 mm at 25 um is
    // 40.4 voxels, which becomes 40, or 1.00 mm. Medium and wires share this lift.
    const double z0 = nearestCount(inflowRegion / v) * v;
    {
        ProgressScope progress(QStringLiteral("Generating the pleat media layers"), N);
        if (t > 0.0) {
            PleatProfile profile;
            computePleatProfile(r2, r1, topLength, height - t, halfAngle, 50, 50, 20, topLength != 0.0 ? 20 : 0,
                                profile, NX * v / 2, false);
            for (double& z : profile.z)
                z += z0;
            std::unique_ptr<PleatSampling> sampling;
            // Stays null unless one of the two files is wanted, and every use below tests for
            // that.
            if (saveOrientation || saveTsf)
                sampling = std::make_unique<PleatSampling>(
                    NX, NY, NZ, v, saveTsf, PleatSampling::Fold{t, r1, r2, inflowRegion, height});
            double below = 0.0;
            for (int j = 1; j <= N; ++j) {
                const double tj = thicknesses[std::size_t(j - 1)];
                // A layer without thickness builds no object, but j still moves on, so the
                // following layers keep their own material.
                if (!(tj > 0.0))
                    continue;
                ProgressData::instance().setValue(j);
                // The middle of this layer, measured from the inflow face. Three layers of 0.2 mm
                // lie at 0.1, 0.3 and 0.5 mm; the added 0.0033 v is the same for all and leaves
                // their distances unchanged.
                const double offset = 0.0033 * v + below + tj / 2;
                below += tj;
                std::unique_ptr<CurvedFiberTAD> layer = makePleatLayer(profile, offset, tj, NY * v, NY * v / 2);
                if (sampling) {
                    // Only the layer's box can hold its voxels; the rounded
                    // ends reach at most one thickness beyond the centre line.
                    double xmin = 1e300, xmax = -1e300, zmin = 1e300, zmax = -1e300;
                    for (std::size_t i = 0; i < profile.size(); ++i) {
                        const double cx = profile.x[i] + offset * profile.nx[i];
                        const double cz = profile.z[i] + offset * profile.nz[i];
                        xmin = std::min(xmin, cx);
                        xmax = std::max(xmax, cx);
                        zmin = std::min(zmin, cz);
                        zmax = std::max(zmax, cz);
                    }
                    // One voxel more than the thickness leaves room for rounding to voxel indices.
                    // The box may pass the edge of the grid, where sampleLayer clips it.
                    const double reach = tj + v;
                    sampling->sampleLayer(*layer, int(std::floor((xmin - reach) / v)), int(std::ceil((xmax + reach) / v)),
                                          0, NY - 1, int(std::floor((zmin - reach) / v)),
                                          int(std::ceil((zmax + reach) / v)));
                }
                // Has to follow the sampling, because the layer is given away here. Index 0 of ids
                // is the pore, so layer j finds its ID at j.
                addObject(std::move(layer), ids[std::size_t(j)]);
            }
            // One box for all such voxels: one per voxel could be thousands.
            if (sampling && sampling->negativeDensityCount() > 0)
                messageBoxWarning(nullptr, QStringLiteral("warning"),
                                  QStringLiteral("Density <0, please make sure R > d/2!\n(%1 voxels)")
                                      .arg(sampling->negativeDensityCount()),
                                  MsgOk, MsgOk);
            // A requested file that cannot be written fails the run rather
            // than leave a result without it.
            QString error;
            if (sampling && saveOrientation && !sampling->writeOrientation(resultName + QStringLiteral(".tof"), error)) {
                m_errorMessage = error;
                return false;
            }
            if (sampling && saveTsf) {
                if (!sampling->writeDensity(resultName + QStringLiteral(".tsf"), error)) {
                    m_errorMessage = error;
                    return false;
                }
                logDebug("Tessaro Density File .tsf is written\n");
            }
        }
        ProgressData::instance().finish();
    }

    // Also shown when there is no medium at all, since a total of 0 is below the limit.
    if (t < 2 * v)
        messageBoxWarning(nullptr, QStringLiteral("warning"),
                          QStringLiteral("A pleat media thickness smaller than two times the voxel length may lead to "
                                         "artifacts in the geometry."),
                          MsgOk, MsgOk);
    // Each layer is judged by itself and brings its own box; a total of several voxels can still
    // hide a layer thinner than one.
    for (int j = 1; j <= N; ++j)
        if (v >= thicknesses[std::size_t(j - 1)])
            messageBoxWarning(nullptr, QStringLiteral("warning"),
                              QStringLiteral("A pleat medium layer thickness <= than the voxel length may lead to "
                                             "artifacts in the geometry."),
                              MsgOk, MsgOk);

    if (hasSupport()) {
        ProgressScope progress(QStringLiteral("Generating the supporting structure"), 2);
        ProgressData::instance().setValue(0);
        PleatFrame frame;
        frame.H = height;
        frame.t = t;
        frame.v = v;
        frame.r1 = r1;
        frame.r2 = r2;
        frame.L = topLength;
        frame.f = halfAngle;
        frame.depth = depth;
        frame.z0 = z0;
        frame.NX = NX;
        frame.NY = NY;
        frame.NZ = NZ;
        // The first wire material follows the pore and the layers. With three layers the inner
        // support uses entries 4 and 5 and the outer one 6 and 7; without an inner support the
        // outer one uses 4 and 5. The step of 2 is therefore taken only for supports that are
        // present.
        std::size_t firstEntry = std::size_t(N) + 1;
        for (int s = 0; s < 2; ++s) {
            if (!(s == 0 ? hasInner() : hasOuter()))
                continue;
            const std::size_t entry = firstEntry;
            generatePleatSupport(frame, supportParams(s), placements[s],
                                 [&](std::unique_ptr<BaseTAD> wire, int family) {
                                     addObject(std::move(wire), ids[entry + std::size_t(family)]);
                                 });
            firstEntry += 2;
            ProgressData::instance().setValue(s + 1);
        }
        ProgressData::instance().finish();
    }

    // The statistics are gathered while the grid is still owned here; after setVG the local
    // pointer is empty.
    grid->gatherStatistics();
    TS& core = TS::instance();
    core.setVG(std::move(grid), v);
    logDebug("Hold the tad-objects in memory.\n");
    core.setCurrentTad(std::move(objects), objectMaterialIDs, std::move(domain), 0);
    // A moved-from list is cleared so that it is certain to be empty, since addObject takes the
    // next object number from its size.
    objects.clear();
    auto stacks = std::make_unique<VoxelStacks>(NX, NY, NZ);
    // The stacks come from the voxelizer and so have to be fetched before it is released.
    VoxelStacks columns = m_voxelizer->getStacks();
    stacks->assign(columns);
    core.setTADStats(std::move(stacks));
    m_voxelizer.reset();

    materials.writeToSettings();
    saveResultStructure();
    // The outcome of the run is that of writing the file: it can still be false although the
    // structure has already been handed over.
    return writeResultFile(result, description);
}

}  // namespace tessaro
