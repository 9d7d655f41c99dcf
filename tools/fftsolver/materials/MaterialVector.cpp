/*
 * Builds the table that gives each material colour of a voxel structure its elastic or heat law,
 * and averages the elastic laws into bounds. One constructor fills the table with heat laws, the
 * other with elastic laws. Both take material blocks from the input deck or from a separate
 * parameter file, keep those whose number matches a wanted colour, check the type code and hand
 * the finished law to one common store step. Hybrid colours, whose voxels mix several materials,
 * are served after the structure's own colours. The orientation, initialisation and averaging
 * methods then work on the laws already stored.
 */
#include "tools/fftsolver/materials/MaterialVector.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/materials/ElasticLawFactory.h"
#include "tools/fftsolver/materials/HybridHeatLaws.h"
#include "tools/fftsolver/materials/MaterialParameterFile.h"
#include "tools/fftsolver/materials/OrientedLinearElasticMaterial.h"

#include <Eigen/LU>

#include <algorithm>
#include <iostream>

namespace tessaro::fft {

namespace {

std::string blockText(const XmlNode& block, const char* element)
{
    return readParameter(block, element, false, "", "value", "values");
}

bool contains(const std::vector<unsigned char>& list, unsigned char c)
{
    return std::find(list.begin(), list.end(), c) != list.end();
}

}  // namespace

// Without a structure the colours 0 to 15 are all taken as wanted, so a block numbered 16 is
// skipped by the reader. No voxel counts are filled in, so volumeFractions returns an empty list
// and both bounds come out as zero matrices.
MaterialColours MaterialColours::withoutGeometry()
{
    MaterialColours colours;
    for (int c = 0; c < 16; ++c)
        colours.present.push_back(static_cast<unsigned char>(c));
    return colours;
}

MaterialColours MaterialColours::ofGeometry(const Geometry& geometry, const Keywords& keywords)
{
    MaterialColours colours;
    const Geometry::Image& grid = geometry.realVoxelImage();
    // The structure's own colours; hybrid codes of a resampled grid are not
    // among them.
    colours.present = geometry.materialColors().empty() ? geometry.coloursPresent() : geometry.materialColors();
    // One count is pushed per entry of present, in the same order. The bounds rely on this,
    // because they use one index for both the fraction and the colour.
    for (unsigned char c : colours.present)
        colours.voxelCounts.push_back(grid.countColor(c));
    colours.hybrid = geometry.hybridColors();
    // The hybrid voxels' volume belongs to their materials (the bounds).
    if (!colours.hybrid.empty())
        colours.sharedFractions = geometry.materialVolumeFractions();
    colours.fluidColour = static_cast<unsigned char>(keywords.getFluidColor());
    colours.fromGeometry = true;
    return colours;
}

// Shared fractions, when there are any, replace the plain voxel counts and are returned as they
// are; they have to follow the order of present. Otherwise each count is divided by the sum of all
// counts: counts of 30 and 10 give 0.75 and 0.25.
std::vector<double> MaterialColours::volumeFractions() const
{
    if (!sharedFractions.empty())
        return sharedFractions;
    std::uint64_t total = 0;
    for (std::uint64_t n : voxelCounts)
        total += n;
    std::vector<double> fractions(voxelCounts.size(), 0.0);
    // The test on total sits in the loop condition, so a grid in which no listed colour has a
    // voxel keeps its zeros and nothing is divided by zero.
    for (std::size_t i = 0; i < voxelCounts.size() && total > 0; ++i)
        fractions[i] = static_cast<double>(voxelCounts[i]) / static_cast<double>(total);
    return fractions;
}

// Codes accepted in an elastic table. Being listed only gets a code past the spelling check;
// createElasticLaw must still return a law for it, or createElasticMaterial stops with a different
// message. The list is built on the first call and shared by reference afterwards.
const std::vector<std::string>& elasticMaterialCodes()
{
    static const std::vector<std::string> codes = {
        "LE",      "FLUID",   "COMPRESSIBLE_FLUID", "LETI",     "LVE",       "LED",    "RIGID",  "SOFT",
        "UMAT",    "LEH",     "LEHTI",              "NH",       "MR",        "MHE",    "LETE",   "LETITE",
        "UMATTE",  "LEORTH",  "LEORTHTE",           "LEANISO",  "LEANISOTE", "NHTE",   "MRTE",   "COMPRESSIBLE_FLUID_TE",
        "KNOWLES", "NHP",     "ANHP",               "LHTI",     ""};
    return codes;
}

// Codes accepted in a heat table. createHeatMaterial has a named branch for all of them except
// MHH, which takes the final else. A code added here without its own branch would therefore
// silently become a mixed hybrid law. LEH, LEHTI and LHTI also stand in the elastic list, so one
// block can serve both tables.
const std::vector<std::string>& heatMaterialCodes()
{
    static const std::vector<std::string> codes = {"LH", "LEH", "LHTI", "LEHTI", "ISOLATE", "PERFECTCONDUCTING",
                                                   "MHH"};
    return codes;
}

// Fills the table with heat laws: first the blocks whose number is a structure colour, then an
// automatic mixed law for each hybrid colour that still has none. A null quadrature rule is
// replaced by a default one, so the laws are handed a rule in either case. The geometry is
// dereferenced right after the null check, which relies on fatalInputError not returning.
MaterialVector::MaterialVector(const std::string& deckPath, const XmlNode& deckRoot, Geometry* geometry,
                               const DiscretizedHeatMaterial* heatMixingInput, const KeywordsElasticity* keywords,
                               DiscretizedMaterial::RulePtr firstRule, DiscretizedMaterial::RulePtr secondRule)
    : m_geometry(geometry)
    , m_heatKeywords(keywords)
    , m_heatReference(heatMixingInput)
    , m_firstRule(firstRule ? std::move(firstRule) : std::make_shared<QuadratureRule>())
    , m_secondRule(secondRule ? std::move(secondRule) : std::make_shared<QuadratureRule>())
{
    // The colours come from the structure; a heat table without one has none to serve.
    if (geometry == nullptr)
        fatalInputError("The heat material table needs the structure's geometry");
    // The structure's own colours; hybrid codes of a resampled grid are not among them.
    const std::vector<unsigned char> present =
        geometry->materialColors().empty() ? geometry->coloursPresent() : geometry->materialColors();
    XmlNode blocks;
    if (extensionOf(deckPath) == "xml") {
        m_paramFilePath = directoryOf(deckPath) +
                          readParameter(deckRoot, "input/MaterialData/MaterParamFile", false, "", "value", "values");
        // Blocks written directly in the deck take precedence. The parameter file is checked and
        // opened only when the deck has none, so a deck with its own blocks may name a file that
        // does not exist.
        blocks = deckRoot.childByPath("input/MaterialData/Material", false, '/');
        if (blocks.isEmpty()) {
            if (!fileExists(m_paramFilePath))
                fatalInputError("Material parameter file " + m_paramFilePath + " does not exist!");
            blocks = XmlNode::openFile(m_paramFilePath);
        }
    }
    for (int i = 0; i < blocks.childCount(); ++i) {
        const XmlNode block = blocks.child(i);
        const int number = toInt(blockText(block, kMaterialNumberElement), 0);
        // The range test has to come before the cast to unsigned char, which keeps only the low
        // eight bits: number 300 would otherwise turn into colour 44 and attach its law to the
        // wrong voxels.
        if (number >= 0 && number <= 255 && contains(present, static_cast<unsigned char>(number)))
            createHeatMaterial(block, static_cast<unsigned char>(number));
    }
    // This runs after the block loop so that a law read from a block wins over the automatic one.
    // The mixing formula comes from the keywords, or is rotatedLaminate when no keywords were
    // passed.
    for (unsigned char c : geometry->hybridColors()) {
        if (find(c))
            continue;
        const XmlNode parameters = XmlNode::createTopNode("MaterialParameters");
        parameters.childByPath("mixingFormula", true, '/')
            .addText(m_heatKeywords ? m_heatKeywords->getHybridMixingFormula() : std::string("rotatedLaminate"));
        addMixedHybridHeatMaterial("AutoHybrid", parameters, c);
    }
}

// Creates and stores a law that is handed this table itself as well as the geometry. For an MHH
// block this happens in the order of the blocks, so the table may still lack the colours of later
// blocks while the law is being constructed. The automatic laws come last, when the block loop has
// finished.
void MaterialVector::addMixedHybridHeatMaterial(const std::string& name, const XmlNode& parameters,
                                                unsigned char colour)
{
    auto material = std::make_unique<Material>();
    material->heat = std::make_unique<MixedHybridHeatMaterial>(name, parameters, colour, m_geometry, m_heatReference,
                                                               this, m_heatKeywords, m_firstRule, m_secondRule);
    store(std::move(material), colour);
}

void MaterialVector::createHeatMaterial(const XmlNode& block, unsigned char colour)
{
    const std::string code = blockText(block, kMaterialTypeElement);
    const auto& codes = heatMaterialCodes();
    const std::string where = "Type of material " + toString(static_cast<int>(colour));
    // A misspelt "LHTI" would otherwise run as an isotropic law of zero
    // conductivity, its kappa1 and kappa2 unread.
    if (std::find(codes.begin(), codes.end(), code) == codes.end())
        fatalInputError("Unknown material type \"" + code + "\" (" + where + ")");
    const XmlNode parameters = block.childByPath(kMaterialParametersElement, false, '/');
    auto material = std::make_unique<Material>();
    const std::string name = blockText(block, kMaterialNameElement);
    if (code == "LH" || code == "LEH")
        material->heat = std::make_unique<IsotropicLinearHeatMaterial>(name, parameters, colour, m_geometry, m_heatKeywords,
                                                                       m_firstRule, m_secondRule);
    else if (code == "LHTI" || code == "LEHTI")
        material->heat = std::make_unique<TransversalIsotropicLinearHeatMaterial>(
            name, parameters, colour, m_geometry, m_heatKeywords, m_firstRule, m_secondRule);
    else if (code == "ISOLATE")
        material->heat =
            std::make_unique<IsolatingMaterial>(name, colour, m_geometry, m_heatKeywords, m_firstRule, m_secondRule);
    else if (code == "PERFECTCONDUCTING")
        material->heat = std::make_unique<PerfectConductingMaterial>(name, parameters, colour, m_geometry,
                                                                     m_heatKeywords, m_firstRule, m_secondRule);
    else {
        // The helper stores its own material, so the method must return here. Falling through to
        // the store below would point the colour at a Material without a heat law.
        addMixedHybridHeatMaterial(name, parameters, colour);
        return;
    }
    store(std::move(material), colour);
}

// Takes ownership in m_created and keeps a plain pointer in m_byColour for lookup by colour. The
// index grows only as far as needed: storing colour 5 in an empty table gives six entries, with 0
// to 4 null. The materials live on the heap, so the pointers stay valid when either vector
// reallocates. Storing a colour again redirects its entry, while the earlier material stays alive
// in m_created.
void MaterialVector::store(std::unique_ptr<Material> material, unsigned char colour)
{
    if (m_byColour.size() < static_cast<std::size_t>(colour) + 1)
        m_byColour.resize(static_cast<std::size_t>(colour) + 1, nullptr);
    // The raw pointer must be taken before the move below, which leaves material null.
    m_byColour[colour] = material.get();
    m_created.push_back(std::move(material));
}

// Fills the table with elastic laws. Unlike the heat constructor it accepts a null geometry and
// then works with the fixed colour range. The rules, reference material and run folder are set in
// the initialiser list because reading the blocks already passes them to each new law.
MaterialVector::MaterialVector(const std::string& deckPath, const XmlNode& deckRoot, Geometry* geometry,
                               const IsotropicLinearElasticMaterial* referenceMaterial,
                               const KeyWordsTessaro& keywords, DiscretizedMaterial::RulePtr firstRule,
                               DiscretizedMaterial::RulePtr secondRule, const std::string& runFolder)
    : m_runFolder(runFolder)
    , m_geometry(geometry)
    , m_referenceMaterial(referenceMaterial)
    , m_firstRule(firstRule ? std::move(firstRule) : std::make_shared<QuadratureRule>())
    , m_secondRule(secondRule ? std::move(secondRule) : std::make_shared<QuadratureRule>())
{
    readElasticBlocks(deckPath, deckRoot,
                      geometry ? MaterialColours::ofGeometry(*geometry, keywords) : MaterialColours::withoutGeometry(),
                      keywords);
}

// Gets the blocks from an xml or pde deck, then creates laws in two passes: structure colours
// first, hybrid colours second. Laws of purely hybrid colours are thus created when those of the
// structure colours are already in the table. A block whose number belongs to neither group is
// ignored.
void MaterialVector::readElasticBlocks(const std::string& deckPath, const XmlNode& deckRoot,
                                       const MaterialColours& colours, const KeyWordsTessaro& keywords)
{
    const std::string extension = extensionOf(deckPath);
    const std::string folder = directoryOf(deckPath);
    XmlNode blocks;
    if (extension == "xml") {
        m_paramFilePath =
            folder + readParameter(deckRoot, "input/MaterialData/MaterParamFile", false, "", "value", "values");
        blocks = deckRoot.childByPath("input/MaterialData/Material", false, '/');
        if (blocks.isEmpty()) {
            if (!fileExists(m_paramFilePath))
                fatalInputError("Material parameter file " + m_paramFilePath + " does not exist!");
            blocks = XmlNode::openFile(m_paramFilePath);
        }
        // The compiler settings must be read before the loops below, since createElasticMaterial
        // passes them on with every law.
        m_compiler = readParameter(deckRoot, "input/MaterialData/FortranCompiler", true, "", "value", "values");
        m_compilerOptions =
            readParameter(deckRoot, "input/MaterialData/FortranCompilerOptions", true, "", "value", "values");
    } else if (extension == "pde") {
        m_paramFilePath =
            folder + readParameter(deckRoot, "input/MaterParamValues/MaterParamFile", false, "", "value", "values");
        // The parameter file is delivered as the same kind of node tree as an xml deck, so the
        // loops below need not know which format was read.
        blocks = readMaterialParameterFile(m_paramFilePath);
        m_compiler = readParameter(deckRoot, "input/FortranCompiler", true, "", "value", "values");
    }

    for (int i = 0; i < blocks.childCount(); ++i) {
        const XmlNode block = blocks.child(i);
        const int number = toInt(blockText(block, kMaterialNumberElement), 0);
        if (number >= 0 && number <= 255 && contains(colours.present, static_cast<unsigned char>(number)))
            createElasticMaterial(block, static_cast<unsigned char>(number), colours, keywords);
    }
    if (!colours.fromGeometry)
        return;
    // With the fast estimate, purely hybrid colours get an automatic MHE law and their own blocks
    // are not used. The return after the loop matters: the second pass would meet such a block,
    // find the colour taken and stop the run as a duplicate.
    if (keywords.getFastEstimateSolution()) {
        for (unsigned char c : colours.hybrid) {
            // The automatic mixing law of a hybrid colour without a block.
            if (!find(c)) {
                // The automatic law is written as an ordinary block so that it passes through the
                // same checks and the same factory call as one read from a file.
                const XmlNode block = XmlNode::parse(
                    "<Material><MaterNumber>" + toString(static_cast<int>(c)) +
                        "</MaterNumber><MaterName>AutoHybrid</MaterName><Type>MHE</Type><MaterialParameters>"
                        "<mixingFormula><value>" +
                        keywords.getHybridMixingFormula() + "</value></mixingFormula></MaterialParameters></Material>",
                    "AutoHybrid");
                createElasticMaterial(block, c, colours, keywords);
            }
        }
        return;
    }
    // The hybrid colours' own blocks, in the file's order; a colour that is
    // also a structure colour already has its law from the first pass.
    for (int i = 0; i < blocks.childCount(); ++i) {
        const XmlNode block = blocks.child(i);
        const int number = toInt(blockText(block, kMaterialNumberElement), 0);
        if (number < 0 || number > 255)
            continue;
        const auto c = static_cast<unsigned char>(number);
        // Excluding the structure colours keeps a block from being created twice, which would end
        // in the duplicate error. With structure colours 0 and 1 and hybrid colours 1 and 20,
        // block 1 is handled in the first pass and only block 20 here.
        if (contains(colours.hybrid, c) && !contains(colours.present, c))
            createElasticMaterial(block, c, colours, keywords);
    }
}

// Turns one block into a stored law. An unknown code, a listed code for which the factory returns
// nothing, and a colour that already has a law each end in a fatal input error; a FLUID law on a
// colour other than the fluid colour only gives a warning.
void MaterialVector::createElasticMaterial(const XmlNode& block, unsigned char colour,
                                           const MaterialColours& colours, const KeyWordsTessaro& keywords)
{
    const std::string code = blockText(block, kMaterialTypeElement);
    const auto& codes = elasticMaterialCodes();
    const auto it = std::find(codes.begin(), codes.end(), code);
    const std::string where = "Type of material " + toString(static_cast<int>(colour));
    // A misspelt type would otherwise run as an isotropic law on whatever
    // parameters the block holds.
    if (it == codes.end())
        fatalInputError("Unknown material type \"" + code + "\" (" + where + ")");
    const XmlNode parameters = block.childByPath(kMaterialParametersElement, false, '/');
    auto material = std::make_unique<Material>();
    const std::string name = blockText(block, kMaterialNameElement);
    // The colours are cast to int for the message because a stream prints an unsigned char as a
    // character: colour 65 would appear as the letter A.
    if (code == "FLUID" && colour != colours.fluidColour)
        std::cerr << "Warning: IncompressibleFluid used for color " << static_cast<int>(colour) << "\n"
                  << "         Fluid color should be equal to " << static_cast<int>(colours.fluidColour)
                  << std::endl;
    material->elastic = createElasticLaw(
        code, ElasticLawArguments{name, parameters, colour, m_geometry, &keywords, m_firstRule, m_secondRule,
                                   m_compiler, m_compilerOptions, m_runFolder, this, m_referenceMaterial});
    if (!material->elastic)
        fatalInputError("The material law \"" + code + "\" (" + where + ") is not available yet");
    // This check must precede the store, after which the lookup would find the new law itself.
    // Heat tables have no such check.
    if (find(colour))
        fatalInputError(
            "Specifying the same material number multiple times in the material file is not supported");
    store(std::move(material), colour);
}

// Passes the angles to each oriented law and leaves the others alone. A material without an
// elastic law is skipped too, as dynamic_cast of a null pointer gives null. The method can be
// const although the laws change, because constness does not reach through the owning pointers.
void MaterialVector::setOrientations(const FieldView* angles) const
{
    for (const auto& material : m_created)
        if (auto* oriented = dynamic_cast<OrientedLinearElasticMaterial*>(material->elastic.get()))
            oriented->setOrientations(angles);
}

// Initialises the elastic laws in the order they were created, so structure colours come before
// purely hybrid ones. Heat materials have no elastic law and are passed over.
void MaterialVector::initializeLaws() const
{
    for (const auto& material : m_created)
        if (material->elastic)
            material->elastic->initialize();
}

// Volume-weighted arithmetic mean of the stiffnesses, the Voigt upper bound. For a single entry,
// fractions 0.75 and 0.25 with stiffnesses 200 and 40 give 150 + 10 = 160. Every colour with a
// positive fraction needs an elastic law, because the pointer is used unchecked; a colour without
// volume is skipped and needs none.
Voigt6x6 MaterialVector::voigtStiffness(const MaterialColours& colours) const
{
    const std::vector<double> fractions = colours.volumeFractions();
    // The explicit zero is required, since a fixed-size Eigen matrix starts with undefined entries
    // and the loop only adds to it.
    Voigt6x6 mean = Voigt6x6::Zero();
    for (std::size_t i = 0; i < fractions.size(); ++i)
        if (fractions[i] > 0.0) {
            const DiscretizedElasticMaterial* law = elasticLaw(colours.present[i]);
            // A turned law's matrix in material axes is no voxel's: its share splits by orientation.
            if (const auto turned = law->orientationWeightedStiffness())
                mean += fractions[i] * turned->entries();
            else
                mean += fractions[i] * law->getCVoigt().entries();
        }
    return mean;
}

// The same weighting applied to compliances, for the Reuss lower bound. The result stays a
// compliance, so a caller wanting a stiffness has to invert it. In a scalar picture, 0.75/200 +
// 0.25/40 = 0.01, which corresponds to a stiffness of 100, against 160 from the Voigt mean.
Voigt6x6 MaterialVector::reussCompliance(const MaterialColours& colours) const
{
    const std::vector<double> fractions = colours.volumeFractions();
    Voigt6x6 mean = Voigt6x6::Zero();
    for (std::size_t i = 0; i < fractions.size(); ++i)
        if (fractions[i] > 0.0) {
            const DiscretizedElasticMaterial* law = elasticLaw(colours.present[i]);
            // A turned law's matrix in material axes is no voxel's: its share splits by orientation.
            if (const auto turned = law->orientationWeightedCompliance())
                mean += fractions[i] * turned->entries();
            else
                mean += fractions[i] * law->getCVoigtInverse().entries();
        }
    return mean;
}

}  // namespace tessaro::fft
