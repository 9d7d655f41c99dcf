/*
 * Writes the flow resistivity of a StokesSolver, viscosity divided by permeability, as a binary
 * voxel file. writeFlowResistivityFile either copies a file the user supplied or computes the
 * values from the permeability of each voxel's material, optionally scaled by a density file read
 * beforehand. One isotropy decision sets both the header and the number of floats per voxel, so
 * the two must stay in step. Density is read before the output file is opened, so a bad density
 * file leaves the target untouched.
 */
#include "solverrun/solvers/StokesSolver.h"

#include "app/commands/CmdError.h"
#include "solverrun/solvers/ResistivityFileHeader.h"
#include "structure/voxelizer/StructureHost.h"
#include "core/startup/FileDialogs.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "structure/grid/VG.h"

#include <QFile>

#include <cmath>
#include <cstring>
#include <vector>

namespace tessaro {

namespace {

// Ten significant digits, independent of the locale: 1e-6 becomes "1e-06".
std::string g10(double value)
{
    return QString::number(value, 'g', 10).toStdString();
}

// Joins with commas and no trailing one: ("float", 3) gives "float,float,float", and a count of 0
// gives an empty text.
std::string repeated(const char* word, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? "," : "") + std::string(word);
    return text;
}

}  // namespace

void putResistivityFileHeader(TufFile& file, int nx, int ny, int nz, double voxelLength, double viscosity,
                              bool isotropic)
{
    const int entries = isotropic ? 1 : 6;
    file.put("Nx", static_cast<std::int32_t>(nx));
    file.put("Ny", static_cast<std::int32_t>(ny));
    file.put("Nz", static_cast<std::int32_t>(nz));
    file.put("VoxelLength", g10(voxelLength));
    file.put("NumberOfImages", "1");
    file.put("NamesOfImages", "Flow Resistivity");
    file.put("EntriesOfImages", isotropic ? "1" : "6");
    // The order of these names fixes what values[0] to values[5] mean in writeFlowResistivityFile;
    // change both together.
    file.put("Image1:Names", isotropic ? "Isotropic Flow Resistivity" : "XX,YY,ZZ,YZ,XZ,XY");
    file.put("Image1:Types", repeated("float", entries));
    file.put("Image1:Units", repeated("kg/s/m^3", entries));
    file.put("Image1:Grids", repeated("center", entries));
    file.put("Image1:Meaning", isotropic ? "scalar" : "tensor");
    file.put("Info:Viscosity", g10(viscosity));
}

double StokesSolver::densityFactor(double relativeDensity) const
{
    return loadDensity ? std::exp(10.0 * (relativeDensity - 1.0)) : 1.0;
}

// Compares the three diagonal values exactly for IDs 1 to 15; ID 0 is not looked at. IDs without
// voxels are skipped, so an unused anisotropic material does not force the six-entry layout. With
// no grid, all 15 are compared.
bool StokesSolver::permeabilitiesIsotropic() const
{
    const VG* grid = StructureHost::current().getVG();
    for (int id = 1; id < 16; ++id) {
        if (grid && grid->voxelCount(id) == 0)
            continue;
        const auto& k = materialPermeability[static_cast<std::size_t>(id)];
        if (k[0] != k[1] || k[1] != k[2])
            return false;
    }
    return true;
}

// Fills values, which must hold nx * ny * nz doubles, and returns 0. Code 1 means the file did not
// open or ended early, 2 that its size differs from the structure, 3 an unsupported entry count.
int StokesSolver::readDensityFile(double* values, std::int16_t nx, std::int16_t ny, std::int16_t nz) const
{
    logDebug("%-30s: %s\n", "Tessaro Density File", densityFile.toLocal8Bit().constData());
    TufFile file(densityFile);
    std::FILE* stream = file.open(TufFile::readMode);
    if (!stream)
        return 1;
    if (file.getLong("Nx", -1) != nx || file.getLong("Ny", -1) != ny || file.getLong("Nz", -1) != nz)
        return 2;
    // Only the first type is compared, so "double,double,double" counts as double; any other text,
    // or none, is read as float.
    const bool isDouble = std::strncmp(file.get("Image1:Types", ""), "double", 6) == 0;
    const int entries = file.getLong("EntriesOfImages", 0);
    if (entries != 1 && entries != 3 && entries != 6)
        return 3;
    const std::size_t size = isDouble ? 8 : 4;
    std::vector<unsigned char> voxel(size * static_cast<std::size_t>(entries));
    for (std::int64_t z = 0; z < nz; ++z)
        for (std::int64_t y = 0; y < ny; ++y)
            for (std::int64_t x = 0; x < nx; ++x) {
                if (std::fread(voxel.data(), 1, voxel.size(), stream) != voxel.size()) {
                    file.close();
                    return 1;
                }
                double value = 0.0;
                if (isDouble) {
                    std::memcpy(&value, voxel.data(), 8);
                } else {
                    float f = 0.0f;
                    std::memcpy(&f, voxel.data(), 4);
                    value = f;
                }
                // Only the voxel's first entry is kept. With nx = 4 and ny = 3, voxel (1, 1, 1)
                // lands at 1 + 4 * (1 + 3 * 1) = 17.
                values[x + nx * (y + ny * z)] = value;
            }
    file.close();
    return 0;
}

void StokesSolver::writeFlowResistivityFile(const VG& structure, double voxelLength, const QString& baseName)
{
    const QString target = baseName + QStringLiteral(".tfr");
    if (resistivityFromFile) {
        if (loadDensity)
            logDebug("LoadTsf and TfrInputFromFile cannot coexist right now.\n");
        std::FILE* given = openVolumeFile(resistivityFile, "rb", false);
        if (!given)
            throw FileOpenError(QStringLiteral("Could not open file '") + resistivityFile + QStringLiteral("'."));
        std::fclose(given);
        if (QFile::copy(resistivityFile, target))
            logDebug("%s is copied successfully!\n", resistivityFile.toLocal8Bit().constData());
        return;
    }

    const auto nx = static_cast<std::int16_t>(structure.nx());
    const auto ny = static_cast<std::int16_t>(structure.ny());
    const auto nz = static_cast<std::int16_t>(structure.nz());
    std::vector<double> density;
    if (loadDensity) {
        density.resize(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz));
        const int code = readDensityFile(density.data(), nx, ny, nz);
        if (code != 0)
            throw CmdError(QStringLiteral("Error reading ") + densityFile + QStringLiteral(" with error code ")
                           + QString::number(code));
    }
    const bool isotropic = permeabilitiesIsotropic();
    const int entries = isotropic ? 1 : 6;

    TufFile file(target);
    putResistivityFileHeader(file, nx, ny, nz, voxelLength, viscosity, isotropic);
    std::FILE* stream = file.openTyped(TufFile::writeMode, "TFR1");
    if (!stream)
        throw FileOpenError(QString::fromStdString(file.getErrorMessage()));

    const double mu = viscosity;
    // j counts voxels with x fastest, the same order in which readDensityFile fills its array.
    std::size_t j = 0;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x, ++j) {
                // The zeros stay when a permeability is not positive, which also keeps the
                // divisions below from dividing by zero.
                float values[6] = {0, 0, 0, 0, 0, 0};
                const auto& k = materialPermeability[structure.get(x, y, z) & 15u];
                if (k[0] > 0 && k[1] > 0 && k[2] > 0) {
                    const double f = loadDensity ? static_cast<float>(densityFactor(density[j])) : 1.0;
                    values[0] = static_cast<float>(f * mu / k[0]);
                    values[1] = static_cast<float>(f * mu / k[1]);
                    values[2] = static_cast<float>(f * mu / k[2]);
                    // Each off-diagonal entry is the mean of its two axes' resistivities: with YY
                    // = 9.2e6 and ZZ = 4.6e6, YZ is 6.9e6.
                    values[3] = static_cast<float>(f * (mu / k[2] + mu / k[1]) / 2);
                    values[4] = static_cast<float>(f * (mu / k[2] + mu / k[0]) / 2);
                    values[5] = static_cast<float>(f * (mu / k[1] + mu / k[0]) / 2);
                }
                std::fwrite(values, sizeof(float), static_cast<std::size_t>(entries), stream);
            }
    // Buffered data may reach the disk only now, so a write error can first show up here.
    if (!file.close())
        throw FileOpenError(QString::fromStdString(file.getErrorMessage()));
}

}  // namespace tessaro
