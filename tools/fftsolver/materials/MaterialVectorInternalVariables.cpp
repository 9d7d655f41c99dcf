/*
 * Hands the internal-variable work of a run on to the elastic laws and estimates the run's memory.
 * Set-up, start values and loading walk the geometry's present colours and reach only laws that
 * keep variables in the keywords' formulation; setUpInternalVariables lays out the storage that
 * the other two then fill. The restart functions instead walk the holders in creation order and
 * leave it to each law what it writes, reads or names. The table itself stays const throughout, as
 * the state that changes belongs to the laws it points to.
 */
#include "tools/fftsolver/materials/MaterialVector.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"
#include "tools/fftsolver/materials/umat/UMAT.h"

#include <cmath>
#include <utility>

namespace tessaro::fft {

namespace {

// The laws of the present colours, in the geometry's order, that keep
// internal variables in the keywords' formulation.
template <typename Visit>
void forLawsWithInternalVariables(const MaterialVector& table, const KeywordsElasticity& keywords,
                                  const Geometry& geometry, Visit&& visit)
{
    for (unsigned char c : geometry.coloursPresent()) {
        DiscretizedElasticMaterial* law = table.elasticLaw(c);
        if (law && law->hasInternalVariables(keywords))
            visit(*law);
    }
}

}  // namespace

std::vector<unsigned char>
MaterialVector::coloursWithProperty(const std::function<bool(const DiscretizedElasticMaterial&)>& question) const
{
    std::vector<unsigned char> colours;
    // The counter is wider than a colour on purpose: an unsigned char would wrap from 255 to 0 and
    // never end the loop on a lookup of 256 entries.
    for (std::size_t c = 0; c < lookupLength(); ++c) {
        const DiscretizedElasticMaterial* law = elasticLaw(static_cast<unsigned char>(c));
        if (law && question(*law))
            colours.push_back(static_cast<unsigned char>(c));
    }
    return colours;
}

void MaterialVector::setUpInternalVariables(const KeywordsElasticity& keywords, const Geometry& geometry) const
{
    // Gathered once from the whole lookup before the walk, so each law is given the same list of
    // hybrid colours, whether or not those colours keep variables themselves.
    const std::vector<unsigned char> composite =
        coloursWithProperty([](const DiscretizedElasticMaterial& law) { return law.isHybrid(); });
    forLawsWithInternalVariables(*this, keywords, geometry, [&](DiscretizedElasticMaterial& law) {
        law.initInternalVariables(keywords, composite);
    });
}

void MaterialVector::initializeInternalVariablesParallel(const KeywordsElasticity& keywords,
                                                         const Geometry& geometry) const
{
    forLawsWithInternalVariables(*this, keywords, geometry,
                                 [&](DiscretizedElasticMaterial& law) { law.initializeInternalVariables(keywords); });
}

void MaterialVector::loadInternalVariables(const std::string& file, const KeywordsElasticity& keywords,
                                           const Geometry& geometry) const
{
    forLawsWithInternalVariables(*this, keywords, geometry,
                                 [&](DiscretizedElasticMaterial& law) { law.loadInternalVariables(file, keywords); });
}

bool MaterialVector::internalVariablesPresentInFile(const std::string& file) const
{
    // Stops at the first law that misses a variable; a table without elastic laws gives true. The
    // null test is needed because holders without an elastic law appear as null in the list.
    for (DiscretizedElasticMaterial* law : collectMaterials())
        if (law && !law->fileHasOutputVariables(file))
            return false;
    return true;
}

void MaterialVector::writeInternalVariables(const std::string& path) const
{
    for (DiscretizedElasticMaterial* law : collectMaterials())
        if (law)
            law->writeRestartVariables(path);
}

void MaterialVector::readInternalVariables(const std::string& path) const
{
    for (DiscretizedElasticMaterial* law : collectMaterials())
        if (law)
            law->readRestartVariables(path);
}

std::vector<std::string> MaterialVector::internalVariableFiles(const std::string& path) const
{
    std::vector<std::string> files;
    // The file names follow the creation order of the laws, and within a law the order in which it
    // lists them.
    for (DiscretizedElasticMaterial* law : collectMaterials())
        if (law)
            for (std::string& file : law->restartVariableFiles(path))
                files.push_back(std::move(file));
    return files;
}

const DiscretizedElasticMaterial* MaterialVector::lawWithStateOutsideFiles(const KeywordsElasticity& keywords,
                                                                           const Geometry& geometry) const
{
    const DiscretizedElasticMaterial* found = nullptr;
    // The walk cannot be broken off from inside the visitor, so once a law is found the remaining
    // calls return at once and the first one is kept.
    forLawsWithInternalVariables(*this, keywords, geometry, [&](DiscretizedElasticMaterial& law) {
        if (found)
            return;
        std::vector<InternalVariables*> sets;
        std::vector<std::string> names;
        law.getRestartVariables(sets, names);
        if (sets.empty() || dynamic_cast<const UMAT*>(&law))
            found = &law;
    });
    return found;
}

std::uint64_t MaterialVector::estimateMemoryKB(const KeywordsElasticity& keywords, const Geometry& geometry) const
{
    const std::string formulation = keywords.getProblemFormulation();
    if (formulation != "Strain" && formulation != "Stress" && formulation != "Polarization" &&
        formulation != "Eigenstrain" && formulation != "DeformationGradient")
        fatalInputError("Unknwon problem formulation " + formulation);
    // The extents are multiplied as doubles, so a large grid cannot overflow an integer on the
    // way.
    const auto& grid = geometry.realVoxelImage();
    const double slab = double(grid.getExtentX()), ny = double(grid.getGlobalExtentY());
    const std::uint64_t nz = grid.getGlobalExtentZ();
    // One byte per voxel; one padded FFT component holds (nz rounded down to
    // even) + 2 doubles per row.
    const double voxels = slab * ny * double(nz);
    // For nz = 4 and for nz = 5 alike a row takes 6 doubles: clearing the lowest bit gives 4, and
    // 2 are added.
    const double padded = double((nz & ~std::uint64_t(1)) + 2) * slab * ny;
    const double components = formulation == "DeformationGradient" ? 9.0 : 6.0;
    const double colours = double(geometry.coloursPresentCount());

    const std::string method = keywords.getIterativeMethod();
    // Counts whole tensor fields, each of 6 or 9 padded components; the steps below raise it
    // before it is turned into doubles.
    double fields = 0.0;
    if (method == "NeumannSeries")
        fields = 1.0;
    else if (method == "CG")
        fields = 4.0;
    else if (method == "slowCG")
        fields = 3.0;
    else if (method == "BiCGSTAB")
        fields = 7.0;
    else
        fatalInputError("Unknown iterative method" + method);
    if (method != "NeumannSeries" && !allLinear(keywords, geometry))
        fields += 1.0;
    const bool linearise = keywords.getLinearizeWithNR();
    if (!allLinearElastic(geometry) &&
        !(keywords.getNumberOfTimeSteps() == 1 && keywords.getNumberOfLoadCasesWithThermal() == 0 && !linearise))
        fields += linearise ? 2.0 : 1.0;
    // The doubling has to follow the additions, since it covers them too: CG with nonlinear laws
    // and the linearization has 4 + 1 + 2 = 7 fields, which become 14.
    if ((formulation == "Polarization" || formulation == "Eigenstrain") && !keywords.hasDefaultAlphaBeta())
        fields *= 2.0;

    // The internal variables are already a total in doubles, so they are added without the
    // component or padding factors.
    double doubles = fields * components * padded +
                     double(totalNumberOfInternalVariables(geometry, formulation, linearise ? 1 : 0));
    if (keywords.getExternalForce())
        doubles += 3.0 * padded;
    // Up to three colours add nothing; five colours add two unpadded images of one double per
    // voxel.
    if (keywords.getDeformGeometry() && colours > 3.0)
        doubles += (colours - 3.0) * voxels;
    // Orientation images: two angles where every law is transversely
    // isotropic, three otherwise.
    if (!allIsotropic(geometry))
        doubles += (allTransversalIsotropic(geometry) ? 2.0 : 3.0) * voxels;
    // The voxel image counts in bytes, everything else in doubles of 8 bytes. A 4 x 4 x 4 grid
    // with the Neumann series, strain formulation and isotropic linear elastic laws without extras
    // has 6 * 96 = 576 doubles, so 64 + 4608 = 4672 bytes, or 4.56 KB, which is returned as 5.
    const double bytes = voxels + 8.0 * doubles;
    return static_cast<std::uint64_t>(std::llround(bytes / 1024.0));
}

}  // namespace tessaro::fft
