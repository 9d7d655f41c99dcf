/*
 * Implements the commands that change the extent of the structure by six margins: cropping,
 * embedding, periodic repetition and mirrored extension. Their checkPreconditions methods ask for
 * a structure and for margins that are not negative, and run relies on both. Cropping and
 * embedding can carry the objects along by changing a copy of them and voxelizing it again;
 * otherwise the grid is changed directly through VGOperations. After a direct change,
 * finishStructureChange completes the work, and objects that are to survive are set only after it.
 */
#include "generators/processing/commands/CropLayerCmd.h"
#include "generators/processing/commands/EmbedLayerCmd.h"
#include "generators/processing/commands/MirrorLayerCmd.h"
#include "generators/processing/commands/RepeatLayerCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"

namespace tessaro {

namespace {

// Negative margins would address voxels outside the grid.
template <class LayerCmd>
bool refuseNegativeMargins(const LayerCmd& m, const char* word, QString& errorText)
{
    if (!anyNegativeMargin(m))
        return true;
    errorText = QStringLiteral("The number of voxels for %1 is not allowed to be negative.").arg(QLatin1String(word));
    return false;
}

}  // namespace

// --- Crop ---

bool CropLayerCmd::checkPreconditions()
{
    const VG* vg = processedStructure(m_errorMessage);
    if (!vg)
        return false;
    // Comes before the size test, which a negative margin could fool: -5 and 10 add up to only 5.
    if (!refuseNegativeMargins(*this, "crop", m_errorMessage))
        return false;
    // Equality is refused too, so at least one layer remains on each axis. With 10 voxels, margins
    // of 4 and 5 leave one layer, while 5 and 5 are rejected.
    if (xMinus + xPlus >= vg->nx() || yMinus + yPlus >= vg->ny() || zMinus + zPlus >= vg->nz()) {
        m_errorMessage = QStringLiteral("Structure not large enough to crop so much.");
        return false;
    }
    return true;
}

bool CropLayerCmd::run()
{
    TS& core = TS::instance();
    VG* vg = core.getVG();
    const int state = core.getTADState();
    // Taken before the grid changes, because finishing without objects drops those of the core.
    // The copy may be null, which the tests below allow for.
    std::unique_ptr<TadGeometry> copy = copyCoreObjects();
    if (copy)
        copy->exposeAndCrop(xMinus, xPlus, yMinus, yPlus, zMinus, zPlus);
    if (copy && state == kObjectsMatching) {
        // Voxelizing the cropped objects builds the cropped structure.
        QString error;
        // On failure the command ends with the error before the direct crop is reached.
        if (!copy->voxelizeAsCurrent(false, error)) {
            m_errorMessage = error;
            return false;
        }
        return true;
    }
    VGOperations(true).crop(vg, xMinus, xPlus, yMinus, yPlus, zMinus, zPlus);
    finishStructureChange(nullptr);
    // The cropped copy carries its own, moved domain.
    if (copy)
        copy->setAsCurrent(kObjectsNotMatching, nullptr);
    // Comes after finishStructureChange(nullptr), which would otherwise drop the objects again.
    return true;
}

bool CropLayerCmd::readParameters(SettingsMap& map)
{
    readMargins(map, *this);
    return true;
}

bool CropLayerCmd::writeParameters(SettingsMap& map)
{
    writeMargins(map, *this);
    return true;
}

// --- Embed ---

bool EmbedLayerCmd::checkPreconditions()
{
    if (!processedStructure(m_errorMessage))
        return false;
    if (!refuseNegativeMargins(*this, "embed", m_errorMessage))
        return false;
    if (!isMaterialId(materialId)) {
        m_errorMessage = QStringLiteral("The embed material must be in the range from 0 to 15.");
        return false;
    }
    // Only object embedding needs matching objects; plain embedding works on the grid alone.
    if (useTad && TS::instance().getTADState() != kObjectsMatching) {
        m_errorMessage = QStringLiteral("To embed the tad-objects you need the complete tad-data (green dot in the "
                                        "upper left of the GUI).");
        return false;
    }
    return true;
}

bool EmbedLayerCmd::run()
{
    TS& core = TS::instance();
    // The state is tested again here, so without matching objects the command falls back to
    // embedding on the grid, even with useTad set.
    if (!useTad || core.getTADState() != kObjectsMatching) {
        VGOperations(true).embed(core.getVG(), xMinus, xPlus, yMinus, yPlus, zMinus, zPlus, materialId);
        finishStructureChange(nullptr);
        return true;
    }
    std::unique_ptr<TadGeometry> copy = copyCoreObjects();
    copy->enlargeDomain(xMinus, xPlus, yMinus, yPlus, zMinus, zPlus);
    // A failed voxelization keeps the old structure; the margins are then
    // filled on what is there.
    QString ignored;
    copy->voxelizeAsCurrent(false, ignored);
    // New margins are pore already, so there is nothing to fill and the object state is left
    // alone.
    if (materialId == 0)
        return true;
    VG* vg = core.getVG();
    // Read after the voxelization, so the sizes are those of the enlarged grid if it succeeded.
    const int nx = vg->nx(), ny = vg->ny(), nz = vg->nz();
    const auto id = static_cast<unsigned char>(materialId);
    // Writes pore voxels only, so objects that reach into the margins keep their material. Edges
    // and corners belong to several margins and are visited again, but by then they hold the
    // non-zero id and are skipped.
    auto fillPore = [&](int x, int y, int z) {
        if (vg->get(x, y, z) == 0)
            vg->set(x, y, z, id);
    };
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y) {
            // The limits keep the loops inside the grid even if it was not enlarged and is thinner
            // than the margin. With nz = 10 and zPlus = 3 the upper loop covers z = 7 to 9.
            for (int z = 0; z < std::min(zMinus, nz); ++z)
                fillPore(x, y, z);
            for (int z = std::max(nz - zPlus, 0); z < nz; ++z)
                fillPore(x, y, z);
        }
    for (int x = 0; x < nx; ++x)
        for (int z = 0; z < nz; ++z) {
            for (int y = 0; y < std::min(yMinus, ny); ++y)
                fillPore(x, y, z);
            for (int y = std::max(ny - yPlus, 0); y < ny; ++y)
                fillPore(x, y, z);
        }
    for (int y = 0; y < ny; ++y)
        for (int z = 0; z < nz; ++z) {
            for (int x = 0; x < std::min(xMinus, nx); ++x)
                fillPore(x, y, z);
            for (int x = std::max(nx - xPlus, 0); x < nx; ++x)
                fillPore(x, y, z);
        }
    vg->gatherStatistics();
    core.notifyVGModified(true);
    // The filled margins are not part of any object, so voxelizing the objects would no longer
    // give this grid.
    core.setTADState(kObjectsNotMatching);
    return true;
}

bool EmbedLayerCmd::readParameters(SettingsMap& map)
{
    readMargins(map, *this);
    // Reset first, as neither branch below runs for a release before 2014 and values from an
    // earlier read would stay.
    useTad = false;
    materialId = 0;
    if (getRelease() >= Release2015) {
        useTad = map.getBool(QStringLiteral("UseTAD"), false);
        materialId = map.getInt(QStringLiteral("MaterialID"), 0);
    } else if (getRelease() == Release2014) {
        useTad = map.getBool(QStringLiteral("UseTAD"), false);
        materialId = map.getInt(QStringLiteral("Material"), 0);
    }
    return true;
}

bool EmbedLayerCmd::writeParameters(SettingsMap& map)
{
    writeMargins(map, *this);
    map.put(QStringLiteral("UseTAD"), useTad);
    // Written under the key used from 2015 on, also when the value was read from the 2014 key.
    map.put(QStringLiteral("MaterialID"), materialId);
    return true;
}

// --- Repeat and Mirror ---

bool RepeatLayerCmd::checkPreconditions()
{
    // The margins are tested only once a structure is found, so the message about a missing
    // structure is not overwritten. There is no upper limit as there is for cropping.
    return processedStructure(m_errorMessage) && refuseNegativeMargins(*this, "repeat", m_errorMessage);
}

bool RepeatLayerCmd::run()
{
    VGOperations(true).extendPeriodically(TS::instance().getVG(), xMinus, xPlus, yMinus, yPlus, zMinus, zPlus);
    // Passing no objects drops them, since they do not describe the added layers.
    finishStructureChange(nullptr);
    return true;
}

bool RepeatLayerCmd::readParameters(SettingsMap& map)
{
    readMargins(map, *this);
    return true;
}

bool RepeatLayerCmd::writeParameters(SettingsMap& map)
{
    writeMargins(map, *this);
    return true;
}

bool MirrorLayerCmd::checkPreconditions()
{
    return processedStructure(m_errorMessage) && refuseNegativeMargins(*this, "mirror", m_errorMessage);
}

bool MirrorLayerCmd::run()
{
    VGOperations(true).extendMirrored(TS::instance().getVG(), xMinus, xPlus, yMinus, yPlus, zMinus, zPlus);
    finishStructureChange(nullptr);
    return true;
}

bool MirrorLayerCmd::readParameters(SettingsMap& map)
{
    readMargins(map, *this);
    return true;
}

bool MirrorLayerCmd::writeParameters(SettingsMap& map)
{
    writeMargins(map, *this);
    return true;
}

}  // namespace tessaro
