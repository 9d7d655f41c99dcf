#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"
#include "tools/fftsolver/materials/HeatLaws.h"

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tessaro::fft {

class IsotropicLinearElasticMaterial;
class Keywords;
class KeyWordsTessaro;

// A 6 x 6 stiffness or compliance in Voigt order XX, YY, ZZ, YZ, XZ, XY
// (engineering shear strains), as the effective-matrix writers take it.
using Voigt6x6 = Eigen::Matrix<double, 6, 6>;

// The laws of one colour; it owns them. The elastic table fills the
// elastic law, the heat table the heat law.
struct Material
{
    Material() = default;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    // The elastic law goes first, then the heat law.
    virtual ~Material()
    {
        elastic.reset();
        heat.reset();
    }

    std::unique_ptr<DiscretizedElasticMaterial> elastic;
    std::unique_ptr<DiscretizedHeatMaterial> heat;
};

// What the table needs to know of the structure: the colours that occur
// (in the geometry's order) with their voxel counts, the hybrid colours and
// the fluid colour. Without a geometry the colours 0 to 15 count as present.
struct MaterialColours
{
    std::vector<unsigned char> present;
    std::vector<std::uint64_t> voxelCounts;
    std::vector<unsigned char> hybrid;
    unsigned char fluidColour = 0;
    bool fromGeometry = false;
    // Each present colour's share of the volume when the voxel counts do
    // not tell it (hybrid voxels share theirs); empty: from the counts.
    std::vector<double> sharedFractions;

    static MaterialColours withoutGeometry();
    // The structure's colours (those of the grid until a resampling has
    // listed the structure's own), their voxel counts on the grid, the
    // hybrid colours with the shares of the hybrid voxels, and the deck's
    // fluid colour.
    static MaterialColours ofGeometry(const Geometry& geometry, const Keywords& keywords);
    // Each present colour's voxel count over their sum, or the shared
    // fractions when there are any.
    std::vector<double> volumeFractions() const;
};

// The elastic code table, in the order codes are looked up; the empty
// code is the orthotropic elastic-heat law.
const std::vector<std::string>& elasticMaterialCodes();
const std::vector<std::string>& heatMaterialCodes();

// The material table: colour -> laws, built once from the deck's material
// blocks (inline "input/MaterialData/Material", an XML material file or a
// ".pde" deck's ".cff" file) for exactly the colours of the structure, then
// only looked up. A lookup past the last colour or of a hole finds nothing.
class MaterialVector
{
public:
    // An empty table.
    MaterialVector() = default;
    // Reads the blocks of the deck at deckPath (parsed as deckRoot): "xml"
    // and "pde" decks have blocks, any other extension none, for the
    // colours of the geometry (without one the colours 0 to 15). Laws whose
    // code this release cannot evaluate yet end the run naming the code and
    // key. The laws get the geometry and the two integration rules (default
    // rules when none are given); the mixing laws the reference material
    // (not owned), user material routines the run folder, where they are
    // compiled.
    MaterialVector(const std::string& deckPath, const XmlNode& deckRoot, Geometry* geometry,
                   const IsotropicLinearElasticMaterial* referenceMaterial, const KeyWordsTessaro& keywords,
                   DiscretizedMaterial::RulePtr firstRule, DiscretizedMaterial::RulePtr secondRule,
                   const std::string& runFolder);
    // The heat form, for the geometry's colours: only "xml" decks have
    // blocks; a later block of a colour replaces an earlier one. Every
    // hybrid colour without a law gets the mixed law "AutoHybrid" with the
    // keywords' HybridMixingFormula ("rotatedLaminate" without keywords);
    // heatMixingInput is the reference law the "boundsPreserving" rule
    // mixes around (not owned). The laws get the two integration rules
    // (default rules when none are given).
    MaterialVector(const std::string& deckPath, const XmlNode& deckRoot, Geometry* geometry,
                   const DiscretizedHeatMaterial* heatMixingInput, const KeywordsElasticity* keywords,
                   DiscretizedMaterial::RulePtr firstRule, DiscretizedMaterial::RulePtr secondRule);
    virtual ~MaterialVector() = default;
    MaterialVector(const MaterialVector&) = delete;
    // Reads a ".cff" material parameter file into a tree of material blocks
    // as a "pde" deck's table reads them: a top element "Material" with one
    // child "Material<n>" per material number n, in order of first mention,
    // holding Type, MaterName, MaterNumber and MaterialParameters. Lines of
    // other than two space-separated tokens are skipped. Anything else the
    // file cannot mean (an unknown keyword, a material number outside 0 to
    // 255, an unknown type word, a names line without its values line or with
    // a different count) is a fatal input error naming the file and line,
    // what was found and what was expected.
    static XmlNode readMaterialParameterFile(const std::string& path);
    MaterialVector& operator=(const MaterialVector&) = delete;

    // The material of the colour, or null.
    const Material* find(unsigned char colour) const
    {
        return colour < m_byColour.size() ? m_byColour[colour] : nullptr;
    }
    DiscretizedElasticMaterial* elasticLaw(unsigned char colour) const
    {
        const Material* m = find(colour);
        return m ? m->elastic.get() : nullptr;
    }
    const DiscretizedHeatMaterial* heatLaw(unsigned char colour) const
    {
        const Material* m = find(colour);
        return m ? m->heat.get() : nullptr;
    }
    std::size_t createdCount() const { return m_created.size(); }
    // The holders in the order the material blocks created them.
    const std::vector<std::unique_ptr<Material>>& materialList() const { return m_created; }
    std::size_t lookupLength() const { return m_byColour.size(); }
    const std::string& paramFilePath() const { return m_paramFilePath; }
    const std::string& compiler() const { return m_compiler; }
    const std::string& compilerOptions() const { return m_compilerOptions; }

    // Walks over the laws of the present colours, passing over colours
    // without law and hybrid laws.
    bool hasRigidMaterial(const MaterialColours& colours) const;
    bool hasSoftMaterial(const MaterialColours& colours) const;
    bool hasThermalExpansion(const MaterialColours& colours) const;
    bool allLinear(const MaterialColours& colours, const std::string& formulation) const;
    bool allLinearInGeometry(const MaterialColours& colours) const;
    // Whether every present colour has an elastic law; the first present
    // colour without one, or -1.
    bool coversAllColours(const MaterialColours& colours) const;
    int colourWithoutMaterial(const MaterialColours& colours) const;
    // Whether a present colour's law needs per-voxel orientations, and
    // whether two angles per voxel serve every present law. A colour that a
    // resampled grid holds only inside composite voxels is still present
    // here, and its law reads the angles through the mixing law.
    bool hasAnisotropicMaterial(const MaterialColours& colours) const;
    bool allTransversalIsotropic(const MaterialColours& colours) const;

    // The orientation angles of the grid for the laws in material axes (not
    // owned; null: every voxel unturned), then the one-time set-up of every
    // law once geometry and orientations are complete.
    void setOrientations(const FieldView* angles) const;
    void initializeLaws() const;

    // Volume-weighted mean of the stiffnesses (Voigt) and of the
    // compliances (Reuss) of the present colours.
    Voigt6x6 voigtStiffness(const MaterialColours& colours) const;
    Voigt6x6 reussCompliance(const MaterialColours& colours) const;

    // ---- table queries ------------------------------------------------
    // Over the geometry's present colours (in its order), over the colours i
    // below min(holders, fractions) with fraction > 0, or over every holder
    // in creation order. Colours without a holder or without the law asked
    // are passed over; the soft, rigid, incompressible, expansion, regime,
    // linearity, initial-stress and internal-variable questions pass over
    // hybrid laws too. "any" is false and "all" true when nothing is asked.
    bool anyZeroStiffness(const Geometry& geometry) const;
    bool anyZeroStiffnessInFractions(const std::vector<double>& fractions) const;
    bool anyZeroStiffnessInTable() const;
    bool anyRigid(const Geometry& geometry) const;
    bool anyRigidInFractions(const std::vector<double>& fractions) const;
    bool anyRigidInTable() const;
    bool anyIncompressible(const Geometry& geometry) const;
    bool anyIncompressibleInTable() const;
    bool allIncompressible(const Geometry& geometry) const;
    bool allIncompressibleInTable() const;
    bool allIsotropic(const Geometry& geometry) const;
    bool allIsotropicInFractions(const std::vector<double>& fractions) const;
    bool allIsotropicInTable() const;
    bool allTransversalIsotropic(const Geometry& geometry) const;
    bool allTransversalIsotropicInFractions(const std::vector<double>& fractions) const;
    bool allTransversalIsotropicInTable() const;
    bool anyAnisotropic(const Geometry& geometry) const;
    bool anyHybrid(const Geometry& geometry) const;
    bool anyMixedHybrid(const Geometry& geometry) const;
    bool anyBoundsPreservingMixing(const Geometry& geometry) const;
    bool anyRotatedLaminateMixing(const Geometry& geometry) const;
    bool anyThermalExpansion(const Geometry& geometry) const;
    bool allSmallDeformations(const Geometry& geometry) const;
    bool allLargeDeformations(const Geometry& geometry) const;
    bool allLinearElastic(const Geometry& geometry) const;
    bool allHeatMaterials(const Geometry& geometry) const;
    // Linear without offset (with offset) in the keywords' formulation.
    bool allLinear(const KeywordsElasticity& keywords, const Geometry& geometry) const;
    bool allAffineLinear(const KeywordsElasticity& keywords, const Geometry& geometry) const;
    bool allStrictlyLinearStrainInFractions(const std::vector<double>& fractions) const;
    bool allLinearStrainInFractions(const std::vector<double>& fractions) const;
    // Stress at F = I for "Large" deformations, at zero strain otherwise.
    bool anyInitialStress(const KeywordsElasticity& keywords, const Geometry& geometry) const;
    // "Strain" ... "DeformationGradient"; another word ends the run
    // ("Unknown problem formulation <word>") at the first law asked.
    bool anyInternalVariables(const Geometry& geometry, const std::string& formulation) const;
    bool allColoursDefined(const Geometry& geometry) const;
    std::vector<unsigned char> zeroStiffnessColours(const Geometry& geometry) const;
    std::vector<unsigned char> rigidColours(const Geometry& geometry) const;
    // Soft or rigid colours, each once, ascending.
    std::set<unsigned char> infiniteContrastColours(const Geometry& geometry) const;
    // The present colours, ascending, whose law is not linear elastic
    // (hybrid laws passed over): empty exactly when allLinearElastic holds.
    std::set<unsigned char> listNonlinear(const Geometry& geometry) const;
    // Over the present colours in order, passing over colours without law
    // and rigid, soft and hybrid laws (asked in that order): each law's range
    // of the deformation gradient's reciprocal principal stretches over its
    // voxels of the field. The first law sets all four results; later laws
    // widen minOfMin/maxOfMin with their minimum and minOfMax/maxOfMax with
    // their maximum. No law left ends the run (exit 1).
    void getMinMaxTraceDeformationGradient(const Geometry& geometry, const FieldView& field, double& minOfMin,
                                           double& maxOfMin, double& minOfMax, double& maxOfMax) const;
    // Colours of the lookup, ascending, whose elastic (heat) law is hybrid.
    std::vector<unsigned char> hybridColours() const;
    std::vector<unsigned char> hybridHeatColours() const;
    // Colour -> not isotropic, for every colour with an elastic (heat) law.
    std::map<unsigned char, bool> anisotropyByColour() const;
    std::map<unsigned char, bool> heatAnisotropyByColour() const;
    DiscretizedElasticMaterial* getElasticMaterial(unsigned char colour) const { return elasticLaw(colour); }
    const DiscretizedHeatMaterial* getHeatMaterial(unsigned char colour) const { return heatLaw(colour); }
    // The laws of every holder in creation order, null where a holder has none.
    std::vector<DiscretizedElasticMaterial*> collectMaterials() const;
    // Whether the VTI result file holds every internal variable of every law
    // (as "<name>_<colour>"), so that a run can resume from it.
    bool hasInternalVariablesInFile(const std::string& vtiFile) const;
    std::vector<const DiscretizedHeatMaterial*> collectHeatMaterials() const;

    // Voxel-count weighted means of the laws' means over the present
    // colours, divided by the grid's voxel count; stiffness means are zero
    // with a rigid colour present, compliance means with a soft one. The
    // fields are handed on to the laws.
    VoigtMatrix getCVoigtAverageStrain(const Geometry& geometry, const FieldView& reference,
                                       const FieldView& field) const;
    VoigtMatrix getCVoigtAverageStress(const Geometry& geometry, const FieldView& reference,
                                       const FieldView& field) const;
    VoigtMatrix getCVoigtAveragePolarization(const Geometry& geometry, const FieldView& reference,
                                             const FieldView& field) const;
    VoigtMatrix getCVoigtAverageEigenstrain(const Geometry& geometry, const FieldView& reference,
                                            const FieldView& field) const;
    VoigtMatrix getCVoigtAverageDeformationGradient(const Geometry& geometry, const FieldView& reference,
                                                    const FieldView& field) const;
    VoigtMatrix getCVoigtInverseAverageStrain(const Geometry& geometry, const FieldView& reference,
                                              const FieldView& field) const;
    VoigtMatrix getCVoigtInverseAverageStress(const Geometry& geometry, const FieldView& reference,
                                              const FieldView& field) const;
    VoigtMatrix getCVoigtInverseAveragePolarization(const Geometry& geometry, const FieldView& reference,
                                                    const FieldView& field) const;
    VoigtMatrix getCVoigtInverseAverageEigenstrain(const Geometry& geometry, const FieldView& reference,
                                                   const FieldView& field) const;
    VoigtMatrix getCVoigtInverseAverageDeformationGradient(const Geometry& geometry, const FieldView& reference,
                                                           const FieldView& field) const;
    // Fraction-weighted stiffness (Voigt) and inverse of the fraction-weighted
    // compliance (Reuss) at voxel (0, 0, 0) and zero strain or stress; zero
    // with a rigid (soft) phase of positive fraction.
    VoigtMatrix voigtBound(const std::vector<double>& fractions) const;
    VoigtMatrix reussBound(const std::vector<double>& fractions) const;
    // Doubles of internal variables over the present colours for the formulation.
    std::uint64_t totalNumberOfInternalVariables(const Geometry& geometry, const std::string& formulation,
                                                 unsigned char flag) const;

    // ---- internal variables by problem formulation -----------------------
    // Colours of the lookup, ascending, whose elastic law answers yes.
    std::vector<unsigned char>
    coloursWithProperty(const std::function<bool(const DiscretizedElasticMaterial&)>& question) const;
    // Over the present colours, in order, whose law keeps internal variables
    // in the keywords' formulation: lay them out (the hybrid colours as the
    // composite list), set their start values at every point of the law's
    // voxels (in parallel), or load them from a result file.
    void setUpInternalVariables(const KeywordsElasticity& keywords, const Geometry& geometry) const;
    void initializeInternalVariablesParallel(const KeywordsElasticity& keywords, const Geometry& geometry) const;
    void loadInternalVariables(const std::string& file, const KeywordsElasticity& keywords,
                               const Geometry& geometry) const;
    // Whether the result file holds every output variable ("<name>_<colour>")
    // of every law whose colour is present; laws without variables pass.
    bool internalVariablesPresentInFile(const std::string& file) const;
    // The committed state of every law, in creation order: written to
    // "<stem>_<set>_<colour>.<extension>" beside the path, read back from
    // those ".zuz" files or from the arrays "<set>_<colour>" of a ".vti"
    // file; laws of absent colours take no part.
    void writeInternalVariables(const std::string& path) const;
    void readInternalVariables(const std::string& path) const;
    // The files writeInternalVariables writes for the path.
    std::vector<std::string> internalVariableFiles(const std::string& path) const;
    // The first law of a present colour that keeps a state in the keywords'
    // formulation which those files do not hold in full (null when there is
    // none): a law that names no committed set, or a user routine, whose
    // committed stresses lie outside its sets.
    const DiscretizedElasticMaterial* lawWithStateOutsideFiles(const KeywordsElasticity& keywords,
                                                               const Geometry& geometry) const;
    // The KB a run needs: the grid's bytes, the padded FFT fields its
    // iterative method, laws and scheme keep, the internal variables and the
    // extra images of body force, deformed geometry and orientations,
    // rounded to the nearest KB. An unknown method ends the run ("Unknown
    // iterative method<method>").
    std::uint64_t estimateMemoryKB(const KeywordsElasticity& keywords, const Geometry& geometry) const;

    // ---- solution-scheme checks -----------------------------------------
    // Refuses (exit 1, texts on standard error), warns about or adjusts the
    // formulation, method, discretisation and filter the run's materials
    // cannot serve; may clear the keywords' Voigt/Reuss flag.
    void checkSolutionScheme(KeywordsElasticity& keywords, const Geometry& geometry) const;
    // The iterative method against the formulation and the laws (part of
    // the check above): the polarization family takes only the Neumann
    // series, slowCG only the strain and deformation-gradient unknowns (both
    // refused, exit 1); a Krylov method on laws that are not affine linear
    // without the Newton linearization is warned about.
    void checkIterativeMethod(const KeywordsElasticity& keywords, const Geometry& geometry) const;
    // The stress formulation's materials; may switch the filter to Periodize.
    void checkStressScheme(Keywords& keywords, const Geometry& geometry) const;
    // The analytic Voigt/Reuss bounds need linear, transversely isotropic phases.
    // boundsRequested: the analytic build's keywords ask for Voigt or Reuss.
    void checkAnalyticBounds(bool boundsRequested, const std::vector<double>& fractions) const;

protected:
    void readElasticBlocks(const std::string& deckPath, const XmlNode& deckRoot, const MaterialColours& colours,
                           const KeyWordsTessaro& keywords);
    void createElasticMaterial(const XmlNode& block, unsigned char colour, const MaterialColours& colours,
                               const KeyWordsTessaro& keywords);
    void createHeatMaterial(const XmlNode& block, unsigned char colour);
    void addMixedHybridHeatMaterial(const std::string& name, const XmlNode& parameters, unsigned char colour);
    void store(std::unique_ptr<Material> material, unsigned char colour);

    std::vector<const Material*> m_byColour;
    std::vector<std::unique_ptr<Material>> m_created;
    std::string m_paramFilePath;
    std::string m_compiler;
    std::string m_compilerOptions;
    std::string m_runFolder;
    Geometry* m_geometry = nullptr;
    const IsotropicLinearElasticMaterial* m_referenceMaterial = nullptr;
    const KeywordsElasticity* m_heatKeywords = nullptr;
    const DiscretizedHeatMaterial* m_heatReference = nullptr;
    DiscretizedMaterial::RulePtr m_firstRule;
    DiscretizedMaterial::RulePtr m_secondRule;
};

// The table the solver program keeps for the whole run: broadcasts to the
// elastic laws of its entries (entries without one are passed over) and
// mean-field estimates of a matrix with ellipsoidal inclusions described
// analytically (colours, diameters, piece lists indexing the orientation
// list of Euler angles in radians).
class MaterialElasticVector : public MaterialVector
{
public:
    using MaterialVector::MaterialVector;
    ~MaterialElasticVector() override = default;

    using Triples = std::vector<std::vector<double>>;
    using PieceLists = std::vector<std::vector<int>>;

    void setTimeIncrement(double dt) const;
    // Before the new step is set, laminate laws report how many of their
    // iterations ended at the pass limit in the step that ends.
    void setLoadStep(std::int64_t step) const;
    // The one-time set-up once every law exists (hybrid laws collect their
    // members' answers).
    void prepareLaws() const;
    // Sizes the stress-formulation variables of the laws of the geometry's
    // colours that have them, for their voxels and the hybrid colours.
    void initStressInternalVariables(const Geometry& geometry) const;

    // Voigt: zero when a solid of positive fraction is rigid; Reuss: zero
    // when a phase of positive fraction is soft. Inclusions whose colour
    // has no law are passed over; a colour's fraction is shared by its
    // inclusions in proportion to their volumes.
    void voigtEstimate(VoigtMatrix& out, const int* matrixColour, const std::vector<int>& colours,
                       const std::vector<double>& fractions, const Triples& diameters, const Triples& orientations,
                       const PieceLists& pieces) const;
    void reussEstimate(VoigtMatrix& out, const int* matrixColour, const std::vector<int>& colours,
                       const std::vector<double>& fractions, const Triples& diameters, const Triples& orientations,
                       const PieceLists& pieces) const;
    // The matrix's point stiffness projected onto the isotropic ones is the
    // reference of the Eshelby tensors.
    void moriTanakaEstimate(VoigtMatrix& out, const int* matrixColour, const std::vector<int>& colours,
                            const std::vector<double>& fractions, const Triples& diameters,
                            const Triples& orientations, const PieceLists& pieces) const;
    // Every piece unturned.
    void moriTanakaEstimateUnoriented(VoigtMatrix& out, const int* matrixColour, const std::vector<int>& colours,
                                      const std::vector<double>& fractions, const Triples& diameters,
                                      const PieceLists& pieces) const;
    // With each inclusion's own fraction and distribution diameters.
    void iddEstimate(VoigtMatrix& out, const int* matrixColour, const std::vector<int>& colours,
                     const std::vector<double>& inclusionFractions, const Triples& diameters,
                     const Triples& distributionDiameters, const Triples& orientations,
                     const PieceLists& pieces) const;
    void transverselyIsotropicStiffness(VoigtMatrix& out, const std::array<std::array<double, 3>, 3>& structure,
                                        const VoigtMatrix& reference) const;
    // Replaces c by the nearest isotropic stiffness and returns its Poisson
    // ratio, -S12 / S11 of its inverse: the reference of the Eshelby tensors.
    static double isotropicPoissonRatio(VoigtMatrix& c);
};

// Ends the run: the colour occurs in the grid but has no material.
[[noreturn]] void refuseColourWithoutMaterial(int colour);

}  // namespace tessaro::fft
