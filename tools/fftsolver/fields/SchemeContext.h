#pragma once

#include "tools/fftsolver/kernels/GreenConstants.h"
#include "tools/fftsolver/kernels/ImageViews.h"
#include "tools/fftsolver/kernels/MixedControl.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tessaro::fft {

class FFTImage;
class KeyWordsTessaro;

// The law of one colour as the small-strain schemes reach it, taken once
// before the solve so that no voxel asks the material table: the law that
// answers the point evaluations, and its constant stiffness and compliance
// for the choice of the reference medium.
struct SmallStrainLaw
{
    DiscretizedElasticMaterial* law = nullptr;
    Voigt6x6 stiffness = Voigt6x6::Zero();
    Voigt6x6 compliance = Voigt6x6::Zero();
    // Linear in the formulation. A nonlinear law's stiffness and compliance
    // are its start tangent's (useStartTangents).
    bool linear = true;
};

// The isotropic reference medium of the Green operator, with the Lame pair
// of the hourglass term of the eight-point element kind (zero otherwise).
struct ReferenceMaterial
{
    double lambda0 = 0.0;
    double mu0 = 0.0;
    double bulk0 = 0.0;
    double lambdaHourglass = 0.0;
    double muHourglass = 0.0;
    void setHourglassParameters(double lambdaHg, double muHg)
    {
        lambdaHourglass = lambdaHg;
        muHourglass = muHg;
    }
    GreenConstants record() const
    {
        return GreenConstants::smallStrain(lambda0, mu0, lambdaHourglass, muHourglass);
    }
};

// Everything a scheme step reads besides the field: the colours of the
// grid, the laws by colour, the reference medium, the voxel lengths, the
// load control and the discretisation.
struct SchemeContext
{
    const KeyWordsTessaro* keywords = nullptr;
    ByteImageView colours;
    std::array<SmallStrainLaw*, 256> laws{};
    std::vector<SmallStrainLaw> lawStorage;
    // The laws of the hybrid colours: they answer their voxels' points but
    // take no part in the choice of the reference medium (their members do).
    std::vector<SmallStrainLaw> hybridLawStorage;
    std::vector<unsigned char> presentColours;
    std::vector<std::uint64_t> voxelCounts;
    // The table's laws in the order their blocks created them: the result
    // files list the laws' state variables in this order.
    std::vector<DiscretizedElasticMaterial*> entryOrder;
    ReferenceMaterial reference;
    kernels::VoxelLengths lengths;
    // Projectors of the strain- and stress-controlled load components and the
    // reference stiffness in tensor form; the load itself is set per step.
    kernels::MixedControlInputs control;
    int greenOperatorType = 0;
    // 0 none, 1 "Periodize" (squared sinc weights), 2 "NonConsistent"
    // (squared cosine weights with the seven aliased frequencies).
    int filterType = 0;
    bool strainBased = true;
    // All load components strain-controlled (strain formulation) or stress-
    // controlled (stress formulation): the mean is the load itself.
    bool loadMatchesFormulation = true;
    // A body force, null without one: the strain it causes in the reference
    // medium (real space, six components per rule point or one set for all),
    // which the strain field's scheme steps add while bodyForceOn, and its
    // spectrum (three components), which the equilibrium residuum adds.
    FFTImage* bodyForceStrain = nullptr;
    FFTImage* bodyForceSpectrum = nullptr;
    // Cleared only for the duration of a homogeneous step (BodyForceOff).
    mutable bool bodyForceOn = true;
    bool bodyForceActive() const { return bodyForceStrain != nullptr && bodyForceOn; }
};

// Switches the body force off for its lifetime and restores the previous
// setting after: the homogeneous steps are the operator's product, whose
// right-hand side carries the force once.
class BodyForceOff
{
public:
    explicit BodyForceOff(const SchemeContext& context)
        : m_context(context)
        , m_was(context.bodyForceOn)
    {
        context.bodyForceOn = false;
    }
    ~BodyForceOff() { m_context.bodyForceOn = m_was; }
    BodyForceOff(const BodyForceOff&) = delete;
    BodyForceOff& operator=(const BodyForceOff&) = delete;

private:
    const SchemeContext& m_context;
    bool m_was;
};

// The laws of the present colours, taken from the table. A colour whose law
// has no finite response in the formulation (rigid under strain, soft
// under stress), a composite-voxel law and a nonlinear law without small
// deformations are refused through the fatal input error ("... is not
// available yet").
void fillSchemeLaws(SchemeContext& context, const MaterialVector& materials, const MaterialColours& colours);
// The table's laws in entry order (every fill of the laws sets it).
void fillEntryOrder(SchemeContext& context, const MaterialVector& materials);

// The stiffness and compliance a nonlinear law gives the reference medium:
// its tangent at zero strain in its first voxel, with the states as they
// start (the stiffest a damage law gets; for a viscoelastic law the
// instantaneous one while its time increment is 0). Call after the laws'
// states are initialised, before the reference medium is chosen.
void useStartTangents(SchemeContext& context);

// Control projectors, coordinate system and discretisation from the keywords.
void setSchemeControl(SchemeContext& context, const KeyWordsTessaro& keywords);

// Whether a law takes part in the reference medium: present, neither rigid,
// soft nor composite (composite voxels answer through their members).
inline bool isElasticPhase(const DiscretizedElasticMaterial* law)
{
    return law != nullptr && !law->isRigid() && !law->isSoft() && !law->isHybrid();
}

// The bounds of the Mandel-form eigenvalues over the present laws that are
// neither rigid, soft nor composite (of the stiffness for strain-based
// fields, of the compliance otherwise): smallest minimum, largest minimum,
// smallest maximum, largest maximum. Ends the run through the fatal input
// error, with the message of the formulation, when no law is left.
std::array<double, 4> eigenvalueBounds(const SchemeContext& context);

// The colours the Tikhonov regularisation acts on: the present soft and
// rigid phases, composite voxels not among them; none without the flag.
std::bitset<256> regularizedColours(const SchemeContext& context);

// The mean correction of the regularisation, six values per point of the
// view: over the voxels of the regularised colours the sum of (value [+ the
// companion's value] - target) in the components the load leaves free to
// the field (the stress-controlled ones of a strain field, the
// strain-controlled ones of a stress field), times alpha / (nx ny nz);
// zeros without the flag. Sums the local slab; read in real space.
std::vector<double> tikhonovMeanCorrection(const FieldView& view, const FieldView* companion,
                                           const SchemeContext& context, const double* target);

// The isotropic reference medium for the formulation, the discretisation,
// the filter and the method of the keywords; writes the reference block
// with "Noisy" set. Sets context.reference and the control's tensor form.
void setupReferenceMaterial(SchemeContext& context, const KeyWordsTessaro& keywords, std::ostream& out);

}  // namespace tessaro::fft
