/*
 * Grows grains step by step on a fixed voxel grid until a solid percentage or a shrinkage is
 * reached, then shortens the voxel length so that the growth amounts to a denser packing. run()
 * keeps one label grid through the steps; the material structure, the orientation angles and the
 * label file are derived from it afterwards, in an order that matters because the labels are
 * renumbered on the way. Two static helpers, the interface rule and the search for a free material
 * ID, also serve the sedimentation growth command.
 */
#include "generators/objectediting/commands/TadSinterCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectediting/OrientationFile.h"
#include "generators/objectorder/ObjectOrder.h"
#include "modules/import/TadImport.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/objects/BaseTAD.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tessaro {

namespace {

// 1 / 1.005: the relative size of the pore structure after one step.
constexpr double stepShrink = 0.9950248756218907;

}  // namespace

// An ID counts as free when its volume fraction is exactly 0. ID 0 is not tried, as it stands for
// the pores in the structures built here. The result 16 is not a usable ID: checkPreconditions()
// turns it into an error.
int TadSinterCmd::firstFreeMaterialID()
{
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return 1;
    for (int id = 1; id <= 15; ++id)
        if (vg->volumeFraction(id) == 0.0)
            return id;
    return 16;
}

TadSinterCmd::TadSinterCmd(const QString& module) : m_name(module + QStringLiteral(":SinterTAD"))
{
}

bool TadSinterCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    // Missing keys read as false, 0, 0.0 or an empty string, whatever the member initializers say:
    // a map without 'TadMode' selects mode 0, although the member starts at 1.
    const auto b = [&map](const char* key) { return map.getBool(QString::fromLatin1(key), false); };
    const auto i = [&map](const char* key) { return map.getInt(QString::fromLatin1(key), 0); };
    const auto d = [&map](const char* key) { return map.getDouble(QString::fromLatin1(key), 0.0); };
    const auto t = [&map](const char* key) { return map.getString(QString::fromLatin1(key), QString()); };
    if (release >= Release2015) {
        m_sinterMode = t("SinterMode");
        m_shrinkage = d("Shrinkage");
        m_excludeMaterial = b("ExcludeMaterialID");
        m_materialToExclude = i("MaterialIDToExclude");
        m_exceedSVP = d("ExceedSVP");
        m_interfaceMaterial.read(map, release, QStringLiteral("Material"));
        m_interfaceID = firstFreeMaterialID();
    } else {
        // Maps before 2015 run by percentage, with the target under 'ExceedSVF'. Exclusion by
        // material is read for 2014 and switched off for older maps. The map names the interface
        // ID itself here, so it may equal the ID of a grain.
        m_sinterMode = QStringLiteral("SolidVolumePercentage");
        m_shrinkage = 0.0;
        if (release == Release2014) {
            m_excludeMaterial = b("ExcludeMaterial");
            m_materialToExclude = i("MaterialToExclude");
        } else {
            m_excludeMaterial = false;
            m_materialToExclude = 0;
        }
        m_exceedSVP = d("ExceedSVF");
        m_interfaceMaterial.setManualSolid();
        m_interfaceID = i("Material");
        d("InflationMultiplier");
    }
    if (release >= Release2014) {
        m_excludeType = b("ExcludeType");
        m_typeToExclude = t("TypeToExclude");
        m_orientation = b("Orientation");
        m_tofFileName = t("TOFFileName");
    } else {
        m_excludeType = b("DoNotInflatePredefinedObjects");
        m_typeToExclude = t("ObjectTypeToExclude");
        m_orientation = false;
        m_tofFileName.clear();
    }
    m_tadFileName = t("TADFileName");
    m_vg32FileName = t("VG32OutputFileName");
    m_writeVG32 = b("WriteVG32");
    m_markInterface = b("MarkInterfaceVoxels");
    m_randomSeed = i("RandomSeed");
    m_tadMode = i("TadMode");
    if (m_tadMode == 0)
        m_domain.read(map, release, QStringLiteral("automatic"));
    return true;
}

bool TadSinterCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("SinterMode"), m_sinterMode);
    map.put(QStringLiteral("Shrinkage"), m_shrinkage);
    map.put(QStringLiteral("ExcludeType"), m_excludeType);
    map.put(QStringLiteral("TypeToExclude"), m_typeToExclude);
    map.put(QStringLiteral("ExcludeMaterialID"), m_excludeMaterial);
    map.put(QStringLiteral("MaterialIDToExclude"), m_materialToExclude);
    map.put(QStringLiteral("TADFileName"), m_tadFileName);
    map.put(QStringLiteral("VG32OutputFileName"), m_vg32FileName);
    map.put(QStringLiteral("ExceedSVP"), m_exceedSVP);
    map.put(QStringLiteral("WriteVG32"), m_writeVG32);
    map.put(QStringLiteral("MarkInterfaceVoxels"), m_markInterface);
    map.put(QStringLiteral("RandomSeed"), m_randomSeed);
    map.put(QStringLiteral("TadMode"), m_tadMode);
    map.put(QStringLiteral("Orientation"), m_orientation);
    map.put(QStringLiteral("TOFFileName"), m_tofFileName);
    m_interfaceMaterial.write(map, QStringLiteral("Material"));
    if (m_tadMode == 0)
        m_domain.write(map, PresentRelease, QStringLiteral("automatic"));
    return true;
}

bool TadSinterCmd::checkParameters()
{
    // run() takes any text other than 'SolidVolumePercentage' as shrinkage, so a misspelt mode has
    // to be stopped here.
    if (m_sinterMode != QLatin1String("SolidVolumePercentage") && m_sinterMode != QLatin1String("Shrinkage")) {
        m_errorMessage = QStringLiteral("The 'SinterMode' must be 'SolidVolumePercentage' or 'Shrinkage'.");
        return false;
    }
    // At 100 % the pores would have to vanish: the steps would never end.
    if (m_sinterMode == QLatin1String("Shrinkage") && !(m_shrinkage < 100.0)) {
        m_errorMessage = QStringLiteral("The 'Shrinkage' must be below 100 %.");
        return false;
    }
    return true;
}

bool TadSinterCmd::checkPreconditions()
{
    if (m_tadMode == 1 && getTadObjects().empty()) {
        m_errorMessage = QStringLiteral("No TAD data in memory.");
        return false;
    }
    if (m_tadMode == 0) {
        QString message;
        if (!m_domain.check(message)) {
            m_errorMessage = message;
            return false;
        }
        if (m_domain.getMatrixMaterial().materialType != 0) {
            m_errorMessage = QStringLiteral("The matrix material must be 'Pore'.");
            return false;
        }
    }
    if (m_interfaceID >= 16) {
        m_errorMessage = QStringLiteral("No free 'MaterialID' for the interface 'Material'.");
        return false;
    }
    return true;
}

// Only the higher-labelled side of a boundary qualifies: between labels 3 and 5 the voxel with 5
// is interface, and the one with 3 is not unless it also touches a smaller label. A pore has label
// 0 and so never qualifies itself, while a grain voxel with a pore beside it does.
bool TadSinterCmd::isInterfaceVoxel(const VG32& labels, const Domain& domain, int x, int y, int z)
{
    const std::uint32_t l = labels.get(x, y, z);
    const int n[3] = {labels.nx(), labels.ny(), labels.nz()};
    const int offsets[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    bool other = false;
    std::uint32_t smallest = 0;
    for (const auto& o : offsets) {
        int c[3] = {x + o[0], y + o[1], z + o[2]};
        bool inside = true;
        for (int a = 0; a < 3; ++a) {
            if (c[a] >= 0 && c[a] < n[a])
                continue;
            if (!domain.periodic[std::size_t(a)]) {
                inside = false;
                break;
            }
            // C++ '%' keeps the sign of the dividend, hence the added length: with 20 voxels, -1 %
            // 20 is -1, and adding 20 gives 19. On a periodic axis one voxel thick the neighbour
            // is the voxel itself and drops out by the equal-label test.
            c[a] = ((c[a] % n[a]) + n[a]) % n[a];
        }
        if (!inside)
            continue;
        const std::uint32_t m = labels.get(c[0], c[1], c[2]);
        if (m == l)
            continue;
        smallest = other ? std::min(smallest, m) : m;
        other = true;
    }
    return other && l > smallest;
}

bool TadSinterCmd::run()
{
    // Seeding has to come before the first randomPermutation() call, because the order of the
    // objects decides which of them gets a contested voxel.
    seedRandom(std::uint64_t(std::int64_t(m_randomSeed)), true);
    TS& core = TS::instance();
    if (m_tadMode == 0 && !importTadFile(TadImportParameters::all(), m_tadFileName, getRelease(), m_domain, m_errorMessage))
        return false;
    const Domain* current = core.getDomain();
    if (!current || current->getMatrixMaterial().materialType != 0) {
        m_errorMessage = QStringLiteral("The matrix material must be 'Pore'.");
        return false;
    }
    // The steps scale these clones, so the objects held by the core keep their size.
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> ids = getTadMaterialIds();
    for (const BaseTAD* o : getTadObjects())
        objects.push_back(o->clone());
    ids.resize(objects.size(), 1);
    m_domain.assignFrom(*current);
    const int n = int(objects.size());
    // One pass in list order: the first object that fails either test names the failure.
    for (const auto& o : objects) {
        if (!o->isResizable()) {
            m_errorMessage = QStringLiteral("TAD file contained non-resizeable objects.");
            return false;
        }
        if (m_orientation && !o->providesOrientation()) {
            m_errorMessage = QStringLiteral("The tad-object with type ") + o->typeName() +
                             QStringLiteral(" does not provide an orientation.\n");
            return false;
        }
    }
    const int nx = m_domain.getNX(), ny = m_domain.getNY(), nz = m_domain.getNZ();
    VG32 labels(nx, ny, nz);
    if (m_excludeType)
        logDebug("Objects of type %s are not sinter.\n", m_typeToExclude.toUtf8().constData());
    if (m_excludeMaterial)
        logDebug("Objects of material %d are not sinter.\n", m_materialToExclude);

    // e is the relative edge length reached so far, s the solid volume in percent. Both steer the
    // loop, and e also sets the final voxel length.
    double e = 1.0;
    double s = 0.0;
    {
        ProgressScope outer(QStringLiteral("Performing Iteration ..."), 100);
        // No structure is passed: the voxelizer works on the labels, and the material grid is
        // built from them after the loop.
        Voxelizer voxelizer(nullptr, &labels, &m_domain, getNumberOfThreads());
        voxelizer.setOverlapCheck(0);
        voxelizer.setOverlapHandling(1);
        int k = 0;
        double s0 = 0.0;
        const bool bySVP = m_sinterMode == QLatin1String("SolidVolumePercentage");
        const auto excluded = [&](const BaseTAD& object, int m) {
            return (m_excludeType && object.typeName() == m_typeToExclude) ||
                   (m_excludeMaterial && m == m_materialToExclude);
        };
        bool anyGrows = false;
        for (int i = 0; i < n; ++i)
            anyGrows = anyGrows || !excluded(*objects[std::size_t(i)], ids[std::size_t(i)]);
        int stalled = 0;
        for (;;) {
            // For a shrinkage of 1 %, e takes the values 0.99502, 0.99007 and 0.98515. The first
            // two are still above 0.99, so three steps are made.
            if (bySVP ? !(m_exceedSVP > s) : !(e > 1.0 - m_shrinkage / 100.0))
                break;
            ++k;
            e *= stepShrink;
            // The permutation holds the numbers 1 to n, hence the p - 1 below. A new order per
            // step keeps an object from winning contested voxels each time just by its place in
            // the list.
            const std::vector<int> order = randomPermutation(n);
            {
                ProgressScope inner(QStringLiteral("Sintering TADs ..."), 100);
                for (int j = 0; j < n; ++j) {
                    ProgressData::instance().setValue(100 * j / n);
                    const int p = order[std::size_t(j)];
                    BaseTAD& object = *objects[std::size_t(p - 1)];
                    const int m = ids[std::size_t(p - 1)];
                    // The first step enters all objects at their original size, excluded ones
                    // included. Later steps skip the excluded objects; their voxels remain, since
                    // the labels are not cleared between steps.
                    if (k > 1) {
                        if (excluded(object, m))
                            continue;
                        object.scale(1.005);
                    }
                    // p runs from 1 to n, so objects[i] has label i + 2, and label 1 stays unused
                    // until the renumbering after the growth.
                    voxelizer.addToVG(&object, 0, std::int32_t(p + 1));
                }
            }
            const double before = s;
            s = voxelizer.solidVolumeFraction() * 100.0;
            logDebug("%d.) relative size = %lf, SVP = %lf.\n", k, e, s);
            if (k == 1)
                s0 = s;
            // Progress is measured from the packing after the first step: with 40 % there, a
            // target of 60 % and 50 % now, it shows 50. A span of 0 would divide by zero and a
            // negative one has no meaning, so both show 100.
            const double span = bySVP ? m_exceedSVP - s0 : m_shrinkage / 100.0;
            const double done = bySVP ? s - s0 : 1.0 - e;
            ProgressData::instance().setValue(span > 0.0 ? std::clamp(int(done * 100.0 / span), 0, 100) : 100);
            if (ProgressData::instance().isCancelled()) {
                m_errorMessage = QStringLiteral("Canceled!");
                return false;
            }
            // Without a growing object every later step adds nothing. A
            // growing grain can pass several steps without a new voxel (at 5
            // voxels radius, 1.005 per step reaches the next voxel centre
            // only every 4 to 7 steps), so only a long run of such steps
            // ends the growth.
            if (bySVP && !anyGrows && m_exceedSVP > s) {
                logMessage("Sintering stopped: no object can grow.\n");
                break;
            }
            // An exact comparison serves here, because a step without a new voxel repeats the
            // fraction. A single new voxel resets the count. The first step is left out, as it has
            // no predecessor.
            stalled = k > 1 && s == before ? stalled + 1 : 0;
            if (bySVP && stalled >= maxStalledSteps) {
                logMessage("Sintering stopped: %d steps added no voxel.\n", stalled);
                break;
            }
            if (k >= maxSteps) {
                logMessage("Sintering stopped after %d steps.\n", k);
                break;
            }
        }
        logDebug("Sintering complete - SVF = %e.\n", s);
    }

    auto structure = std::make_unique<VG>();
    structure->resize(nx, ny, nz);
    {
        ProgressScope progress(QStringLiteral("Determine interface voxels ..."), 100);
        for (int z = 0; z < nz; ++z) {
            ProgressData::instance().setValue(100 * z / std::max(1, nz));
            for (int y = 0; y < ny; ++y) {
                for (int x = 0; x < nx; ++x) {
                    const std::uint32_t l = labels.get(x, y, z);
                    // The interface test comes first, because an interface voxel has a nonzero
                    // label as well. Labels are not yet renumbered at this point, so label - 2 is
                    // the index of the object.
                    if (m_markInterface && isInterfaceVoxel(labels, m_domain, x, y, z))
                        structure->set(x, y, z, static_cast<unsigned char>(m_interfaceID & 15));
                    else if (l != 0)
                        structure->set(x, y, z, static_cast<unsigned char>(ids[std::size_t(l - 2)] & 15));
                }
            }
        }
    }
    // Renumbers for the output: labels 2 to n + 1 become 1 to n, and a marked interface voxel
    // becomes n + 1. With three objects 2, 3 and 4 turn into 1, 2 and 3, and the interface is 4.
    // This may run only once, and only after the structure is filled, since the structure tells
    // which voxels are interface.
    if (m_writeVG32 || m_orientation) {
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const std::uint32_t l = labels.get(x, y, z);
                    // Only marked interfaces become label n + 1: a grain whose
                    // own ID is the interface ID keeps its label otherwise.
                    if (m_markInterface && l != 0 && structure->get(x, y, z) == (m_interfaceID & 15))
                        labels.set(x, y, z, std::uint32_t(n + 1));
                    else if (l != 0)
                        labels.set(x, y, z, l - 1);
                }
    }
    if (m_orientation) {
        logDebug("Get orientation...\n");
        std::vector<float> angles(std::size_t(nx) * std::size_t(ny) * std::size_t(nz) * 3, 0.0f);
        std::vector<std::array<float, 3>> perObject(std::size_t(n), {0.0f, 0.0f, 0.0f});
        // One angle triple per object, taken at its position and used for all its voxels. Where
        // orientationAt() returns false the triple stays zero.
        for (int i = 0; i < n; ++i) {
            double phi = 0.0, theta = 0.0, psi = 0.0;
            if (objects[std::size_t(i)]->orientationAt(objects[std::size_t(i)]->position(), phi, theta, psi))
                perObject[std::size_t(i)] = {float(phi), float(theta), float(psi)};
        }
        {
            ProgressScope progress(QStringLiteral("Get Orientation"), std::max(1, nz));
            for (int z = 0; z < nz; ++z) {
                for (int y = 0; y < ny; ++y)
                    for (int x = 0; x < nx; ++x) {
                        const std::uint32_t l = labels.get(x, y, z);
                        // Leaves pores (0) and marked interface voxels (n + 1) with zero angles
                        // and keeps l - 1 within perObject.
                        if (l < 1 || l > std::uint32_t(n))
                            continue;
                        // x runs fastest and z slowest, with three floats per voxel: in a grid of
                        // 20 x 20 x 20, voxel (1, 2, 3) starts at (1 + 20 * (2 + 20 * 3)) * 3 =
                        // 3723.
                        const std::size_t v = (std::size_t(x) + std::size_t(nx) * (std::size_t(y) + std::size_t(ny) * std::size_t(z))) * 3;
                        std::copy(perObject[l - 1].begin(), perObject[l - 1].end(), angles.begin() + std::ptrdiff_t(v));
                    }
                ProgressData::instance().setValue(z + 1);
            }
        }
        logDebug("...done.\n");
        logDebug("Write orientation...");
        QString error;
        // A missing orientation file would leave the solver a stale one.
        if (!writeTofFile(m_tofFileName, m_domain, angles, error)) {
            m_errorMessage = error;
            return false;
        }
        logDebug("...done.\n");
    }
    if (m_writeVG32) {
        const QString suffix = m_vg32FileName.mid(m_vg32FileName.lastIndexOf(QLatin1Char('.')) + 1);
        bool written = false;
        // Without a dot lastIndexOf() gives -1 and mid(0) returns the whole name; the contains()
        // test keeps a file called just 't32' out of the binary branch. The comparison is
        // case-sensitive, so a name ending in '.T32' is written as ASCII.
        if (m_vg32FileName.contains(QLatin1Char('.')) && suffix == QLatin1String("t32")) {
            logDebug("VG32 from binary-file.\n");
            written = labels.writeT32File(m_vg32FileName, m_domain.voxelLength());
        } else {
            logDebug("VG32 from ASCII-file.\n");
            written = labels.writeLesFile(m_vg32FileName);
        }
        if (!written) {
            m_errorMessage = QStringLiteral("The file '") + m_vg32FileName + QStringLiteral("' could not be written.");
            return false;
        }
    }
    // Has to precede setVG(), because the move leaves the pointer empty.
    structure->gatherStatistics();
    // The grains grew while the voxels kept their size; multiplying the length by e turns that
    // into a shrinking packing. With voxels of 1 um, three steps give 0.98515 um.
    core.setVG(std::move(structure), m_domain.voxelLength() * e);
    // Unmarked, no voxel carries the interface record, and the interface ID
    // may be a grain's (a "2014" block names it): storing it then would take
    // the grains' material from them.
    if (m_markInterface)
        setConstituentMaterial(m_interfaceID, m_interfaceMaterial);
    return true;
}

}  // namespace tessaro
