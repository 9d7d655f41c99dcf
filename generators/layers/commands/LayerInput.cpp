/*
 * Prepares the input file of the layer commands and holds the checks they share. A volume file
 * passes through under its own name, while a .tad file is imported, voxelized into a local grid
 * and written to a temporary file that the destructor removes. A LayerInput must therefore outlive
 * each use of its path().
 */
#include "generators/layers/commands/LayerInput.h"

#include "app/core/TS.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/files/VolumeFile.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <memory>

namespace tessaro {

// m_temporary is set only for .tad input, so a volume file named by the user is not removed.
LayerInput::~LayerInput()
{
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
}

// Only the part after the last dot counts, and its case matters.
bool LayerInput::isTadFile(const QString& fileName)
{
    return QFileInfo(fileName).suffix() == QLatin1String("tad");
}

double LayerInput::fileVoxelLength(const QString& fileName, int release)
{
    if (isTadFile(fileName)) {
        TadFile file(fileName);
        if (!file.open(1, release))
            return 0.0;
        // The domain is fetched while the file is open and owned here, so it can still be read
        // after close().
        const std::unique_ptr<Domain> domain = file.domain();
        file.close();
        return domain ? domain->voxelLength() : 0.0;
    }
    const std::unique_ptr<VolumeFile> file = VolumeFile::create(fileName);
    if (!file)
        return 0.0;
    // A header without a voxel length leaves this 0, not the reader's 1 m.
    file->setVoxelLength(0.0);
    // The extents themselves are not used; the call is made because reading the header also sets
    // the voxel length.
    int nx = 0, ny = 0, nz = 0;
    if (!file->readFileExtents(nx, ny, nz))
        return 0.0;
    return file->voxelLength();
}

bool LayerInput::prepare(int release, double voxelLength, QString& errorText)
{
    // A volume file is not opened here, so an unreadable one shows up only when the command reads
    // path().
    if (!isTadFile(m_fileName)) {
        m_path = m_fileName;
        return true;
    }
    TadGeometry geometry;
    // The import call fills these two; nothing here uses them afterwards.
    bool hasMaterials = false;
    std::array<ConstituentMaterial, 16> materials;
    if (!geometry.importTadFile(m_fileName, release, errorText, hasMaterials, materials, true, nullptr))
        return false;
    if (!geometry.domain) {
        errorText = QStringLiteral("The file '%1' has no domain.").arg(m_fileName);
        return false;
    }
    const Domain& domain = *geometry.domain;
    const int nx = domain.getNX(), ny = domain.getNY(), nz = domain.getNZ();
    // Zero or negative extents are refused before the grid and the stacks are sized with them.
    if (nx <= 0 || ny <= 0 || nz <= 0) {
        errorText = QStringLiteral("The domain of '%1' has no voxels (%2 x %3 x %4).")
                        .arg(m_fileName).arg(nx).arg(ny).arg(nz);
        return false;
    }
    // The objects go into a grid of their own, so a failure here leaves the core's structure
    // alone.
    VG grid;
    grid.resize(nx, ny, nz);
    VoxelStacks stats(nx, ny, nz);
    if (!geometry.addObjectsToVG(grid, stats, errorText))
        return false;
    // The ending is added to the whole name: "sphere.tad" becomes "sphere.tadLamivo.tst".
    const QString temporary = m_fileName + QStringLiteral("Lamivo.tst");
    // Recorded before the write, so that a half-written file goes as well.
    m_temporary = temporary;
    VolumeFileTST writer(temporary);
    // The file gets the structure's voxel length, not the domain's. Voxel counts are kept: a
    // domain 6 voxels wide at 1e-6 m stays 6 wide in a structure of 2e-6 m voxels.
    if (!writer.writeStructure(grid, voxelLength)) {
        errorText = QStringLiteral("Could not write file '%1'.").arg(temporary);
        return false;
    }
    m_path = temporary;
    return true;
}

bool structurePresent(QString& errorText)
{
    if (TS::instance().getVG())
        return true;
    errorText = QStringLiteral("No geometry created yet.");
    return false;
}

bool sameVoxelLength(const QString& fileName, int release, QString& errorText)
{
    const QString notice =
        voxelLengthNotice(LayerInput::fileVoxelLength(fileName, release), TS::instance().getVoxelLength());
    if (notice.isEmpty())
        return true;
    errorText = notice;
    return false;
}

QString voxelLengthNotice(double fileVoxelLength, double structureVoxelLength)
{
    // An undefined value (NaN) compares unequal and gets the notice too.
    if (fileVoxelLength == structureVoxelLength)
        return {};
    // The text has six significant digits while the comparison is exact, so 1.0000001e-6 and 1e-6
    // differ yet both print as 1e-06.
    return QStringLiteral("Attention: attached file has voxel length: %1 m\nUsing voxel length %2 m from current structure.")
        .arg(QString::number(fileVoxelLength, 'g', 6), QString::number(structureVoxelLength, 'g', 6));
}

}  // namespace tessaro
