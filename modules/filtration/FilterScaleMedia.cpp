/*
 * Describes voxel by voxel how the structure and the deposited particles act together: what blocks
 * a particle, what is porous and what resistivity results. init stores geometry, deposit model and
 * file names and has to run before the voxel queries. readPermeabilities fills the permeabilities,
 * and refreshComponents copies them into m_k, the table the queries read. The state methods
 * combine a voxel's material with its deposited volume fraction; writeStructure merges their
 * answers into one material grid, and writeResistivityFile writes one resistivity per voxel.
 */
#include "modules/filtration/FilterScaleMedia.h"

#include "core/errors/CmdError.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/filtration/ResistivityModel.h"
#include "modules/filtration/VolumeFractionField.h"
#include "modules/particles/ParticleDistribution.h"
#include "solverrun/solvers/ResistivityFileHeader.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QFile>
#include <QFileInfo>
#include <QLatin1Char>

#include <cmath>
#include <cstdio>

namespace tessaro {

namespace {

constexpr int kFsDeposit = ResistivityModel::kDepositMaterial;

// Pads the number to two digits, so id 5 gives Material05:Permeability.
QString fsPermeabilityKey(int id)
{
    return QStringLiteral("Material%1:Permeability").arg(id, 2, 10, QLatin1Char('0'));
}

}  // namespace

FilterScaleMedia::FilterScaleMedia(const MaterialList& commandMaterials)
    : materials(commandMaterials)
{
    // Zero permeability keeps material 0 from counting as porous unless readPermeabilities sets
    // another value. The refresh brings m_k in line from the start.
    permeability[0].setIsotropic(0.0);
    refreshComponents();
}

void FilterScaleMedia::init(const VG* structure, const ResistivityModel* depositModel, double voxelLengthM,
                            double viscosityPaS, int useResistivity, const QString& resistivityFile, bool useDensity,
                            const QString& densityFile, const ParticleDistribution* distribution,
                            const MaterialList& structureMaterials)
{
    // Structure, model and distribution are kept as pointers, so the caller has to keep those
    // objects alive while this one is in use.
    grid = structure;
    model = depositModel;
    voxelLength = voxelLengthM;
    viscosity = viscosityPaS;
    useResistivityFile = useResistivity;
    // An empty name leaves the earlier resistivity file in place, whereas the density file name is
    // always replaced.
    if (!resistivityFile.isEmpty())
        resistivityFileName = resistivityFile;
    useDensityFile = useDensity;
    densityFileName = densityFile;
    particleDistribution = distribution;
    nx = static_cast<std::int16_t>(grid->nx());
    ny = static_cast<std::int16_t>(grid->ny());
    nz = static_cast<std::int16_t>(grid->nz());
    // This list goes into the file of writeStructure. The other one, materials from the
    // constructor, decides which permeabilities are read and which voxels get a resistivity of
    // their own. The deposit entry is made solid because deposit voxels appear in the written
    // structure under that id.
    materialList = structureMaterials;
    materialList[kFsDeposit].setManualSolid();
    refreshComponents();
    // Comes last because the size check in readDensityFile compares with nx, ny and nz.
    if (useDensityFile)
        readDensityFile(densityFileName);
}

// Has to follow a change to permeability; the voxel queries look only at m_k and would go on with
// the old values.
void FilterScaleMedia::refreshComponents()
{
    for (std::size_t i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            m_k[i][std::size_t(c)] = permeability[i].component(c);
}

void FilterScaleMedia::readPermeabilities(SettingsMap& map, int version)
{
    if (version < Release2017) {
        // The key depends on the version: material 3 is Color3 before Release2014, Material3 at
        // Release2014 and MaterialID3 after it, up to Release2017.
        const QString word = version < Release2014 ? "Color" : version == Release2014 ? "Material" : "MaterialID";
        map.push("Permeabilities");
        for (int i = 1; i < 16; ++i) {
            const QString key = word + QString::number(i);
            const std::vector<double> values = map.getDoubleVector(key);
            // Three values are taken as one per direction. With any other nonzero number of values
            // the first one is used for all directions.
            if (values.size() == 3)
                permeability[std::size_t(i)].setAnisotropic(values[0], values[1], values[2]);
            else if (!values.empty())
                permeability[std::size_t(i)].setIsotropic(values[0]);
            else
                // No value to take: the material keeps its permeability.
                logDebug("Permeabilities:%s: missing, permeability of material %d kept\n", qPrintable(key), i);
        }
        map.pop(1);
    } else {
        map.push("ConstituentMaterials");
        for (int i = 0; i < 16; ++i) {
            if (i == kFsDeposit)
                continue;
            PermeabilityProperty& k = permeability[std::size_t(i)];
            // Type 3 materials have no entry to read, in line with writePermeabilities, which
            // leaves them out. The property is replaced first so that nothing from an earlier read
            // survives.
            if (materials[std::size_t(i)].materialType == 3) {
                k = PermeabilityProperty();
                k.setState(PropertyState::NotDefined);
            } else {
                k.read(map, version, fsPermeabilityKey(i));
            }
        }
        map.pop(1);
    }
    refreshComponents();
}

void FilterScaleMedia::writePermeabilities(SettingsMap& map)
{
    map.push("ConstituentMaterials");
    for (int i = 0; i < 16; ++i)
        if (materials[std::size_t(i)].materialType != 3)
            permeability[std::size_t(i)].write(map, fsPermeabilityKey(i));
    map.pop(1);
}

// One permeable direction is enough. The mask keeps the index within the 16 materials.
bool FilterScaleMedia::isPorous(int material) const
{
    const auto& k = m_k[std::size_t(material & 15)];
    return k[0] > 0.0 || k[1] > 0.0 || k[2] > 0.0;
}

int FilterScaleMedia::materialOf(int x, int y, int z) const
{
    return grid->get(x, y, z) & 15;
}

// Only the first particle type is consulted. Without a distribution or without types, everything
// passes.
int FilterScaleMedia::passThroughOf(int material) const
{
    if (particleDistribution == nullptr || particleDistribution->types.empty())
        return int(PassThroughModel::AllPass);
    return int(particleDistribution->types.front().passThroughModel[std::size_t(material & 15)]);
}

// A relative density of 1.0 leaves the resistivity unchanged, 1.1 multiplies it by e, about 2.72,
// and 0.9 divides it by the same amount.
double FilterScaleMedia::densityFactor(int x, int y, int z) const
{
    if (!useDensityFile)
        return 1.0;
    return std::exp(10.0 * (density[std::size_t(voxelIndex(x, y, z))] - 1.0));
}

// A solid voxel returns its own id and a porous one 0. Material 0 is left to the deposit model,
// which judges by the local volume fraction.
int FilterScaleMedia::mediaState(int x, int y, int z, const VolumeFractionField& field) const
{
    const int m = materialOf(x, y, z);
    if (m != 0)
        return isPorous(m) ? 0 : m;
    return model->collisionState(x, y, z, 0, field.fraction(x, y, z));
}

// Names the porous material instead of the blocking one. A medium needs all three components
// nonzero here, which is stricter than isPorous. Material 0 counts as deposit as soon as it holds
// any volume fraction, except with the one model excluded by name.
int FilterScaleMedia::porousState(int x, int y, int z, const VolumeFractionField& field) const
{
    const int m = materialOf(x, y, z);
    if (m != 0) {
        const auto& k = m_k[std::size_t(m)];
        return k[0] != 0.0 && k[1] != 0.0 && k[2] != 0.0 ? m : 0;
    }
    if (model->name() == "CakeAndDepthEmptySolidFS")
        return 0;
    return field.fraction(x, y, z) > 0.0f ? kFsDeposit : 0;
}

// Two limits apply. In a porous medium the fraction is compared with rhoMaxDepth, and a full voxel
// takes the id of the medium; in material 0 or deposit it is compared with rhoMaxCake, and a full
// voxel takes the deposit id. Solid material returns its id whatever the fraction.
int FilterScaleMedia::depositState(int material, double fraction) const
{
    if (material != 0 && material != kFsDeposit) {
        if (!isPorous(material))
            return material;
        return fraction < model->rhoMaxDepth() ? 0 : material;
    }
    return fraction >= model->rhoMaxCake() ? kFsDeposit : 0;
}

// Starts at 1, so material 0 is not listed by the loop. The deposit is appended when the first
// particle type cannot simply pass through it.
std::vector<int> FilterScaleMedia::porousMaterialIds() const
{
    std::vector<int> ids;
    for (int i = 1; i < 16; ++i)
        if (isPorous(i))
            ids.push_back(i);
    if (passThroughOf(kFsDeposit) != int(PassThroughModel::AllPass))
        ids.push_back(kFsDeposit);
    return ids;
}

void FilterScaleMedia::writeStructure(const VolumeFractionField& field, const QString& fileName) const
{
    VG states;
    states.resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                // Blocking material wins. Otherwise a porous id is written only where it is
                // impassable, and the other voxels become deposit once they reach the cake limit.
                // Passing 0 to depositState applies that limit inside porous media too.
                int s = mediaState(x, y, z, field);
                if (s == 0) {
                    const int e = porousState(x, y, z, field);
                    s = passThroughOf(e) == int(PassThroughModel::Impassable) ? e
                                                                              : depositState(0, field.fraction(x, y, z));
                }
                states.set(x, y, z, static_cast<unsigned char>(s));
            }
    states.gatherStatistics();
    VolumeFileTST file(fileName);
    VolumeFileTST::MaterialList list;
    for (std::size_t i = 0; i < list.size() && i < materialList.size(); ++i)
        list[i] = materialList[i];
    file.setConstituentMaterials(list);
    if (!file.writeStructure(states, voxelLength))
        throw FileWriteError(fileWriteErrorText(fileName));
}

void FilterScaleMedia::writeResistivityFile(const VolumeFractionField& field, const QString& fileName) const
{
    if (useResistivityFile != 0) {
        // Opening the source first makes an unreadable file fail before the existing target is
        // removed.
        QFile given(resistivityFileName);
        if (!given.open(QIODevice::ReadOnly))
            throw FileOpenError(fileOpenErrorText(resistivityFileName));
        given.close();
        // The given file may be the target itself: removing it first would
        // lose it.
        if (QFileInfo(resistivityFileName).canonicalFilePath() == QFileInfo(fileName).canonicalFilePath())
            return;
        // QFile::copy does not overwrite an existing file, so the old target has to go first.
        QFile::remove(fileName);
        QFile::copy(resistivityFileName, fileName);
        return;
    }
    TufFile container(fileName);
    putResistivityFileHeader(container, nx, ny, nz, voxelLength, viscosity, true);
    std::FILE* out = container.openTyped(TufFile::writeMode, "TFR1");
    if (out == nullptr)
        throw FileOpenError(fileOpenErrorText(fileName, QString::fromStdString(container.getErrorMessage())));
    // One float per voxel, with x running fastest and z slowest.
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const int m = materialOf(x, y, z);
                // This is the deposit model's part; for a permeable medium its own resistivity is
                // added below.
                float r = static_cast<float>(model->resistivity(x, y, z, m, field.fraction(x, y, z)));
                const auto& k = m_k[std::size_t(m)];
                // Darcy resistivity of the medium itself, mu / k; the scalar
                // file carries the x component only.
                if (materials[std::size_t(m)].materialType == 2 && k[0] > 0.0 && k[1] > 0.0 && k[2] > 0.0) {
                    // A viscosity of 1e-3 Pa s and a permeability of 1e-12 m^2 give 1e9, which the
                    // density factor then scales.
                    const float g = static_cast<float>(densityFactor(x, y, z));
                    r = static_cast<float>(r + g * (viscosity / k[0]));
                }
                if (std::fwrite(&r, sizeof r, 1, out) != 1)
                    throw FileWriteError(fileWriteErrorText(fileName));
            }
    if (!container.close())
        throw FileWriteError(fileWriteErrorText(fileName, QString::fromStdString(container.getErrorMessage())));
}

void FilterScaleMedia::readDensityFile(const QString& fileName)
{
    logDebug("%-30s: %s\n", "Tessaro Density File", qPrintable(fileName));
    TufFile container(fileName);
    std::FILE* in = container.open(TufFile::readMode);
    if (in == nullptr)
        throw FileOpenError(fileOpenErrorText(fileName, QString::fromStdString(container.getErrorMessage())));
    // A missing size entry reads as -1 and is rejected like a wrong one.
    if (container.getInt64("Nx", -1) != nx || container.getInt64("Ny", -1) != ny || container.getInt64("Nz", -1) != nz)
        throw CmdError("The size of " + fileName + " is not compatible with the geometry!");
    const std::vector<std::string> types = container.getStringVector("Image1:Types", {});
    // The type of the first image decides for the whole file; anything that does not begin with
    // "double" is read as float.
    const bool isDouble = !types.empty() && types.front().rfind("double", 0) == 0;
    const std::int64_t entries = container.getInt64("EntriesOfImages", 0);
    if (entries != 1 && entries != 3 && entries != 6)
        throw CmdError("EntriesOfImages in " + fileName + " is not 1, 3, or 6.");
    // Multiplied as size_t because the product can exceed an int: 2000 voxels in each direction
    // make 8e9.
    const std::size_t voxels = std::size_t(nx) * std::size_t(ny) * std::size_t(nz);
    density.assign(voxels, 0.0);
    const std::size_t n = std::size_t(entries);
    std::vector<double> doubles(n);
    std::vector<float> floats(n);
    // Each voxel holds n consecutive values. All of them are read to stay in step with the file,
    // but only the first is kept. The values are stored in file order, so voxelIndex has to count
    // voxels the same way.
    for (std::size_t i = 0; i < voxels; ++i) {
        const std::size_t got = isDouble ? std::fread(doubles.data(), sizeof(double), n, in)
                                         : std::fread(floats.data(), sizeof(float), n, in);
        if (got != n)
            throw FileReadError(fileReadErrorText(fileName, QString("the data end at voxel %1").arg(i),
                                                  QString("%1 voxels of %2 values").arg(voxels).arg(n)));
        density[i] = isDouble ? doubles[0] : double(floats[0]);
    }
    container.close();
}

}  // namespace tessaro
