#pragma once

#include "tools/fftsolver/schemes/StopTests.h"
#include "tools/fftsolver/schemes/StoppingChain.h"

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tessaro::fft {

class KeyWordsTessaro;
class ElasticityHyperelasticityImage;
struct SchemeContext;

// What the accelerated and Krylov solves of one load case or time step
// share: the load, the stop rules with their stores, and the reference
// value of the Simple and Stress tests.
struct KrylovStart
{
    std::vector<double> load;
    // The mean of the solve y = mean + S(y) (macroscopicMeanValue).
    std::vector<double> mean;
    StopStores stores;
    DivergenceStores divergence;
    double reference = 0.0;
};

// The load-case start: the load of case K after step M, the reference
// measure (zero after a reset to the zero load unless baseFlag), the first
// loaded step (counted), the chain's set-up, the reference value
// (sqrt(after) - sqrt(before))^2 of the first step and the mean of the
// solve. A reset also clears the field's partner. alwaysFromZeroLoad:
// the case starts from the zero load also under a non-zero load (unless
// baseFlag). firstStep: the first step in place of the linear one, not
// counted (the nonlinear step with the laws' update). The Stress measure
// takes the laws' response from `previous` (the step's field the case
// starts from; null: from zero).
KrylovStart startLoadCase(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                          const KeyWordsTessaro& keywords, bool baseFlag, int loadCase, int& finishedSolves, int step,
                          const StopEnvironment& env, StoppingChain& chain, bool alwaysFromZeroLoad = false,
                          const std::function<void()>& firstStep = {},
                          ElasticityHyperelasticityImage* previous = nullptr);

// The time-step start: the load at the step's end, the reset to the zero
// load at step 0, the first loaded step (counted), the chain's set-up and
// the mean; the reference is the measure after the first step.
KrylovStart startTimeStep(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                          const KeyWordsTessaro& keywords, int step, const StopEnvironment& env, StoppingChain& chain);

// The vector operations of the Krylov solves. Each field brings its
// partner (partnerField, the general polarization scheme's companion),
// which every copy, fill and linear combination updates alike, so that the
// steps read the partner that belongs to their input; inner products and
// norms are the fields' own.
class KrylovVectors
{
public:
    // energyProduct: the reference medium's energy product for the strain
    // and stress unknowns under every load (MINRES), not only under a mixed
    // load in a turned frame.
    explicit KrylovVectors(const SchemeContext& context, bool energyProduct = false);
    // to = from.
    void copy(ElasticityHyperelasticityImage& to, ElasticityHyperelasticityImage& from) const;
    void fill(ElasticityHyperelasticityImage& field, double value) const;
    // to += a from.
    void addScaled(ElasticityHyperelasticityImage& to, ElasticityHyperelasticityImage& from, double a) const;
    void scale(ElasticityHyperelasticityImage& field, double factor) const;
    // y = a y + b x in one pass.
    void combine(ElasticityHyperelasticityImage& y, double a, ElasticityHyperelasticityImage& x, double b) const;
    // Every point set to mean (componentsPerPoint values); the partner, a
    // transform, gets it as the zero-frequency value of every point.
    void uniform(ElasticityHyperelasticityImage& field, const std::vector<double>& mean) const;

    // <a, b> and <a, a> of the symmetric methods (CG, MINRES, LSQR): the
    // sums of totalWeightedInnerProduct and totalWeightedComponentSum, or,
    // with energyProduct or under a mixed load in a turned load frame, the
    // reference medium's energy product (C0 between strains, its inverse
    // between stresses), in which the step is symmetric. Fields of other
    // than six components keep the plain sums.
    double inner(ElasticityHyperelasticityImage& a, ElasticityHyperelasticityImage& b) const;
    double squared(ElasticityHyperelasticityImage& a) const;

    // The conjugate-gradient updates in one pass each, with the results of
    // the single operations to the last bit (the products summed slice by
    // slice as totalWeightedInnerProduct sums them). Both return false, doing
    // nothing, for fields with partners or a storage other than whole slices
    // (the caller then takes the single operations), and under the energy
    // product.
    // w = p - w, then sums = {<p, w>, <p, p>, <w, w>}.
    bool directionImage(ElasticityHyperelasticityImage& w, ElasticityHyperelasticityImage& p, double sums[3]) const;
    // w = S'(p), then directionImage, in the step's last pass where the
    // step allows (linear laws only: no constant part is added).
    bool homogeneousStepImage(ElasticityHyperelasticityImage& w, ElasticityHyperelasticityImage& p,
                              double sums[3]) const;
    // The end of a conjugate-gradient iteration in two passes: r += alpha w,
    // rr = <r, r>, beta = rr / rho; then x += alpha p and p = beta p - r,
    // with squares (not null) the new x's totalWeightedComponentSum. The
    // bits of addScaled, inner, combine and totalWeightedComponentSum.
    bool conjugateGradientSteps(ElasticityHyperelasticityImage& x, ElasticityHyperelasticityImage& p,
                                ElasticityHyperelasticityImage& r, ElasticityHyperelasticityImage& w, double alpha,
                                double rho, double& rr, double& beta, double* squares = nullptr) const;
    // The same end with the direction's update left to the next product:
    // r += alpha w and x += alpha p in one pass, rr, beta and squares as
    // above; p = beta p - r then comes with homogeneousStepImage's
    // `pending` form (or directionUpdate).
    bool conjugateGradientStepsBeforeDirection(ElasticityHyperelasticityImage& x, ElasticityHyperelasticityImage& p,
                                               ElasticityHyperelasticityImage& r, ElasticityHyperelasticityImage& w,
                                               double alpha, double rho, double& rr, double& beta,
                                               double* squares = nullptr) const;
    // homogeneousStepImage of p = beta p - r, each row of p updated as the
    // step's first pass reads it; false, nothing done, where the step
    // cannot take the rows.
    bool homogeneousStepImage(ElasticityHyperelasticityImage& w, ElasticityHyperelasticityImage& p, double sums[3],
                              double beta, ElasticityHyperelasticityImage& r) const;
    // p = beta p - r in a pass of its own, the bits of the fused forms.
    void directionUpdate(ElasticityHyperelasticityImage& p, ElasticityHyperelasticityImage& r, double beta) const;

    // image = S'(from), the homogeneous step, written straight from the
    // source's values where no partner is carried (else copy, then step).
    void homogeneousStep(ElasticityHyperelasticityImage& image, ElasticityHyperelasticityImage& from) const;

    // The BiCGSTAB passes, under the same conditions and with the same bits.
    // One pass of sums: out = {<a, b> of every pair, then |f|^2 of every
    // field} as totalWeightedInnerProduct and totalWeightedComponentSum give
    // them.
    bool reductions(std::initializer_list<std::pair<ElasticityHyperelasticityImage*, ElasticityHyperelasticityImage*>>
                        products,
                    std::initializer_list<ElasticityHyperelasticityImage*> squares, double* out) const;
    // to = x + a y (to = x; to += a y), to taking over x's step times.
    bool sumInto(ElasticityHyperelasticityImage& to, ElasticityHyperelasticityImage& x, double a,
                 ElasticityHyperelasticityImage& y) const;
    // x += a p + b s, r = s - b as (r = s; r += -b as, r taking over s's
    // step times), then rr = <r, shadow>.
    bool stabilisedUpdate(ElasticityHyperelasticityImage& x, ElasticityHyperelasticityImage& p, double a,
                          ElasticityHyperelasticityImage& s, double b, ElasticityHyperelasticityImage& r,
                          ElasticityHyperelasticityImage& as, ElasticityHyperelasticityImage& shadow,
                          double& rr) const;

private:
    ElasticityHyperelasticityImage* partner(ElasticityHyperelasticityImage& field) const;
    bool withoutPartners(std::initializer_list<ElasticityHyperelasticityImage*> fields) const;
    const SchemeContext& m_context;
    bool m_energy = false;
};

// Whether the conjugate gradients leave the direction's update to the next
// product (on unless switched off; the tests compare both roads).
bool deferredDirectionUpdate();
void setDeferredDirectionUpdate(bool on);

// A load of strain- and stress-controlled components in a turned load
// frame.
bool turnedMixedLoad(const SchemeContext& context);

// Whether the right-hand side of y = b + S(y) is more than the uniform mean
// of the load: under the Tikhonov regularisation the loaded step adds
// -alpha C0 E on the regularised colours (and its mean correction), which
// the Green operator spreads over the cell, while the unloaded step S takes
// alpha C0 v alone. The start residual is then the loaded step's,
// T(x0) - x0, in place of mean - x0 + S(x0). (The small-strain fields'
// term; the deformation gradient's solves keep their own.)
bool rightHandSideBeyondMean(const ElasticityHyperelasticityImage& field, const SchemeContext& context);

// CG, MINRES and LSQR assume a symmetric operator. Under a mixed load in a
// turned load frame the mean rule's step is not symmetric in the plain sums
// of the Voigt values (the turned control projectors are not orthogonal
// there, and the mean's answer on the turned stress-controlled directions
// does not commute with the laws'); it is in the reference medium's energy
// product, which KrylovVectors::inner then takes for the strain and stress
// unknowns. For fields of other components (the deformation gradient) such
// a solve ends the run, naming the method. (Nor are the polarization-type
// steps symmetric, which the run refuses for these methods before it
// starts.)
void refuseRotatedMixedLoad(const ElasticityHyperelasticityImage& field, const SchemeContext& context,
                            const KeyWordsTessaro& keywords);

// A chain over the keywords' convergence norm.
StoppingChain stoppingChainOf(const KeyWordsTessaro& keywords);

// One iteration's load-case tests on the solution field; each passed test
// is taken back from the count, the completed chain counts once. scratch:
// a work field of the solve whose values are not needed until it is next
// written; the Divergence test then measures a copy of the field there
// instead of parking the field's values in its solution file. The Stress
// test measures from `previous` as startLoadCase does.
bool loadCaseChecks(StoppingChain& chain, ElasticityHyperelasticityImage& field, const SchemeContext& context,
                    const KeyWordsTessaro& keywords, bool baseFlag, int loadCase, int& finishedSolves, int step,
                    int iteration, KrylovStart& start, const StopEnvironment& env,
                    ElasticityHyperelasticityImage* scratch = nullptr,
                    ElasticityHyperelasticityImage* previous = nullptr);

// One iteration's time-step tests on the solution field.
bool timeStepChecks(StoppingChain& chain, ElasticityHyperelasticityImage& field, const SchemeContext& context,
                    const KeyWordsTessaro& keywords, int step, int iteration, KrylovStart& start,
                    const StopEnvironment& env, ElasticityHyperelasticityImage* scratch = nullptr);

// The breakdown exit of a load case: outside a Newton-Raphson run the
// iteration's line ends and the solve counts as finished.
void loadCaseBreakdown(const KeyWordsTessaro& keywords, int& finishedSolves, const StopEnvironment& env);

}  // namespace tessaro::fft
