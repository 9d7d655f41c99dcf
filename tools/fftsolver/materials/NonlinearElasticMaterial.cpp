/*
 * Lets a law that gives stress from strain serve solvers whose unknown is a stress, a polarization
 * or an eigenstrain. Each point stores a committed strain, from the last finished load step, and a
 * current one. A Newton iteration inverts the law from the current strain and puts that strain
 * back afterwards; the solution updates store the new result, and the variable updates commit it.
 * Inverse tangents, means and eigenvalue ranges are taken at the stored pair, not at the fields
 * passed in, so the stores must be sized, initialised and up to date before these are called.
 */
#include "tools/fftsolver/materials/NonlinearElasticMaterial.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/kernels/MaterialKernels.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/LawVoxelSum.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro::fft {

namespace {

using Matrix6 = Eigen::Matrix<double, 6, 6>;

// Does not test for a singular matrix, unlike inverseOrZero, so the argument must be regular.
Matrix6 luInverse(const Matrix6& a)
{
    return Eigen::PartialPivLU<Matrix6>(a).inverse();
}

// Serves as the zero reference strain, as the initial value of the stores, and as a filler for
// arguments that the called method ignores.
const VoigtVector kZero = VoigtVector::Zero();

}  // namespace

// PartialPivLU does not report a singular matrix, so the determinant is compared with exactly zero
// and a zero matrix is returned in place of infinities. This happens, for example, when a tangent
// equals the reference stiffness and their difference vanishes. A nearly singular matrix is still
// inverted.
VoigtMatrix::Entries inverseOrZero(const VoigtMatrix::Entries& a)
{
    const Eigen::PartialPivLU<Matrix6> lu(a);
    if (lu.determinant() == 0.0)
        return VoigtMatrix::Entries::Zero();
    return lu.inverse();
}

NonlinearElasticMaterial::NonlinearElasticMaterial(std::string name, int colour, Geometry* geometry,
                                                   const KeywordsElasticity* keywords, RulePtr firstRule,
                                                   RulePtr secondRule)
    : DiscretizedElasticMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule),
                                 std::move(secondRule))
{
}

// ---- stores ----------------------------------------------------------------

VoigtVector NonlinearElasticMaterial::storedStrain(const InternalVariables& store, Index q, Index x, Index y,
                                                   Index z) const
{
    // Returns a copy, so a strain read here keeps its value when the store is written later;
    // newton and commit rely on this.
    VoigtVector e;
    for (int k = 0; k < 6; ++k)
        e[k] = *store.at(q, x, y, z, static_cast<std::uint64_t>(k));
    return e;
}

void NonlinearElasticMaterial::storeStrain(InternalVariables& store, Index q, Index x, Index y, Index z,
                                           const VoigtVector& e)
{
    for (int k = 0; k < 6; ++k)
        *store.at(q, x, y, z, static_cast<std::uint64_t>(k)) = e[k];
}

// The 12 are the six components of the committed strain and the six of the current one, on top of
// what the law itself needs. A law with 7 variables of its own therefore reports 19. The count
// must stay in step with the two sets sized in allocateStrains.
std::uint64_t NonlinearElasticMaterial::totalNumberOfInternalVariablesPerVoxelStress(unsigned char flag) const
{
    return totalNumberOfInternalVariablesPerVoxelStrain(flag) + 12;
}

std::uint64_t NonlinearElasticMaterial::totalNumberOfInternalVariablesPerVoxelPolarization(unsigned char flag) const
{
    return totalNumberOfInternalVariablesPerVoxelStrain(flag) + 12;
}

std::uint64_t NonlinearElasticMaterial::totalNumberOfInternalVariablesPerVoxelEigenstrain(unsigned char flag) const
{
    return totalNumberOfInternalVariablesPerVoxelStrain(flag) + 12;
}

// The law's own variables are set up by the strain version, because the law is evaluated in
// strains whatever the solver's unknown is. The two strain sets are added here, as the strain
// formulation does not count them.
void NonlinearElasticMaterial::allocateStrains(const Colours& colours)
{
    initInternalVariablesStrain(colours);
    sizeInternalVariables(m_epsOldIV, 6, colours);
    sizeInternalVariables(m_epsIV, 6, colours);
}

void NonlinearElasticMaterial::initInternalVariablesStress(const Colours& colours)
{
    allocateStrains(colours);
}

void NonlinearElasticMaterial::initInternalVariablesPolarization(const Colours& colours)
{
    allocateStrains(colours);
}

void NonlinearElasticMaterial::initInternalVariablesEigenstrain(const Colours& colours)
{
    allocateStrains(colours);
}

// Starts the point from zero strain in both sets, so the first Newton iteration begins at zero and
// the first load step has a zero reference. The law's own variables follow through their strain
// version.
void NonlinearElasticMaterial::initializeStrains(Index q, Index x, Index y, Index z)
{
    storeStrain(m_epsIV, q, x, y, z, kZero);
    storeStrain(m_epsOldIV, q, x, y, z, kZero);
    initializeInternalVariablesStrain(q, x, y, z);
}

void NonlinearElasticMaterial::initializeInternalVariablesStress(Index q, Index x, Index y, Index z)
{
    initializeStrains(q, x, y, z);
}

void NonlinearElasticMaterial::initializeInternalVariablesPolarization(Index q, Index x, Index y, Index z)
{
    initializeStrains(q, x, y, z);
}

void NonlinearElasticMaterial::initializeInternalVariablesEigenstrain(Index q, Index x, Index y, Index z)
{
    initializeStrains(q, x, y, z);
}

// E leaves the current strain as it found it, so the solution has to be stored here explicitly. It
// becomes the start of the next iteration at this point and the strain at which the inverse
// tangents are taken.
void NonlinearElasticMaterial::updateInternalSolutionStress(Index q, Index x, Index y, Index z,
                                                            const VoigtVector& Sref, const VoigtVector& S)
{
    VoigtVector e = kZero;
    E(q, x, y, z, Sref, S, e);
    storeStrain(m_epsIV, q, x, y, z, e);
}

// Same pattern as for the stress, with the strain solved from tau = S - C0 e.
void NonlinearElasticMaterial::updateInternalSolutionPolarization(const Reference& context,
                                                                  const Reference& reference, Index q, Index x,
                                                                  Index y, Index z, const VoigtVector& tauRef,
                                                                  const VoigtVector& tau)
{
    VoigtVector e = kZero;
    EPolarization(context, reference, q, x, y, z, tauRef, tau, e);
    storeStrain(m_epsIV, q, x, y, z, e);
}

// Same pattern again, with the strain solved from eta = e - D0 S.
void NonlinearElasticMaterial::updateInternalSolutionEigenstrain(const Reference& context,
                                                                 const Reference& reference, Index q, Index x,
                                                                 Index y, Index z, const VoigtVector& etaRef,
                                                                 const VoigtVector& eta)
{
    VoigtVector e = kZero;
    strainFromEigenstrain(context, reference, q, x, y, z, etaRef, eta, e);
    storeStrain(m_epsIV, q, x, y, z, e);
}

// Ends a load step at one point. Both strains are read before the committed one is overwritten, so
// the law's update receives the start and the end of the step; after the store the two are equal
// and the increment would be zero. The current strain must already belong to the converged
// solution, since nothing is solved here.
void NonlinearElasticMaterial::commit(Index q, Index x, Index y, Index z)
{
    const VoigtVector e = storedStrain(m_epsIV, q, x, y, z);
    const VoigtVector eOld = storedStrain(m_epsOldIV, q, x, y, z);
    updateInternalVariablesStrain(q, x, y, z, eOld, e);
    storeStrain(m_epsOldIV, q, x, y, z, e);
}

// The stresses are ignored: the strain that belongs to them was stored by
// updateInternalSolutionStress, which must have run for the final field. The polarization and
// eigenstrain versions depend on their own solution updates in the same way.
void NonlinearElasticMaterial::updateInternalVariablesStress(Index q, Index x, Index y, Index z,
                                                             const VoigtVector&, const VoigtVector&)
{
    commit(q, x, y, z);
}

void NonlinearElasticMaterial::updateInternalVariablesPolarization(const Reference&, const Reference&, Index q,
                                                                   Index x, Index y, Index z, const VoigtVector&,
                                                                   const VoigtVector&)
{
    commit(q, x, y, z);
}

void NonlinearElasticMaterial::updateInternalVariablesEigenstrain(const Reference&, const Reference&, Index q,
                                                                  Index x, Index y, Index z, const VoigtVector&,
                                                                  const VoigtVector&)
{
    commit(q, x, y, z);
}

// Gives two names, committed strain first, or an empty list when there is no geometry or the
// colour is not present in it. The colour in the name keeps several materials apart: for the stem
// run and colour 3 they are run_CommittedStrain_3.zuz and run_CurrentStrain_3.zuz.
std::vector<std::string> NonlinearElasticMaterial::strainStateFiles(const std::string& path) const
{
    if (!m_geometry)
        return {};
    const auto& present = m_geometry->realVoxelImage().getPresentColors();
    if (std::find(present.begin(), present.end(), colour()) == present.end())
        return {};
    const std::string stem = removeExtension(path) + "_", tail = "_" + std::to_string(int(colour())) + ".zuz";
    return {stem + "CommittedStrain" + tail, stem + "CurrentStrain" + tail};
}

void NonlinearElasticMaterial::writeStrainStates(const std::string& path)
{
    const std::vector<std::string> files = strainStateFiles(path);
    // An empty list means that this material has no points to save, which is not an error.
    if (files.size() != 2)
        return;
    m_epsOldIV.writeToFile(files[0]);
    m_epsIV.writeToFile(files[1]);
}

void NonlinearElasticMaterial::readStrainStates(const std::string& path)
{
    const std::vector<std::string> files = strainStateFiles(path);
    if (files.size() != 2)
        return;
    // The order must match writeStrainStates, or the committed and current strains would change
    // places.
    m_epsOldIV.readFromFile(files[0]);
    m_epsIV.readFromFile(files[1]);
}

// Uses strainStateFiles just as a test for presence, so the same materials are skipped here; an
// empty name means there is nothing to write or read.
std::string NonlinearElasticMaterial::startStrainFile(const std::string& path) const
{
    return strainStateFiles(path).empty()
        ? std::string()
        : removeExtension(path) + "_StartStrain_" + std::to_string(int(colour())) + ".zuz";
}

void NonlinearElasticMaterial::writeStartStrain(const std::string& path)
{
    const std::string file = startStrainFile(path);
    if (!file.empty())
        m_epsIV.writeToFile(file);
}

// Replaces just the current strain, from which newton starts; the committed strain stays as it is.
void NonlinearElasticMaterial::readStartStrain(const std::string& path)
{
    const std::string file = startStrainFile(path);
    if (!file.empty())
        m_epsIV.readFromFile(file);
}

// ---- evaluations -----------------------------------------------------------

void NonlinearElasticMaterial::S(Index q, Index x, Index y, Index z, const VoigtVector& e, VoigtVector& out)
{
    // The reference strain is zero here, not the committed strain that newton and SEigenstrain
    // pass to the law.
    S(q, x, y, z, kZero, e, out);
}

void NonlinearElasticMaterial::E(Index q, Index x, Index y, Index z, const VoigtVector& s, VoigtVector& out)
{
    E(q, x, y, z, kZero, s, out);
}

// The one reference fills both the context and the reference slot; the zero vector stands for a
// start polarization that the iteration does not use.
void NonlinearElasticMaterial::EPolarization(const Reference& reference, Index q, Index x, Index y, Index z,
                                             const VoigtVector& tau, VoigtVector& out)
{
    EPolarization(reference, reference, q, x, y, z, kZero, tau, out);
}

void NonlinearElasticMaterial::SEigenstrain(const Reference& reference, Index q, Index x, Index y, Index z,
                                            const VoigtVector& eta, VoigtVector& out)
{
    SEigenstrain(reference, reference, q, x, y, z, kZero, eta, out);
}

// Finds the strain e at which the law meets the target: S(e) for Stress, S(e) - C0 e for
// Polarization, e - D0 S(e) for Eigenstrain. Each pass evaluates the stress, solves for a step de
// with the tangent at the stored strain, and stores the new e. The store is used as working memory
// during the iteration and holds its old value again at the end, so the result is returned in e
// alone.
void NonlinearElasticMaterial::newton(Kind kind, const Reference* context, const Reference* reference, Index q,
                                      Index x, Index y, Index z, const VoigtVector& target, VoigtVector& e)
{
    const std::int32_t limit = m_maxIterNRMaterialLaw;
    const double tolerance = m_convergenceCriterionNRMaterialLaw;
    // Kept both as the starting guess and as the value to restore on either way out.
    const VoigtVector saved = storedStrain(m_epsIV, q, x, y, z);
    const VoigtVector eOld = storedStrain(m_epsOldIV, q, x, y, z);
    e = saved;
    Matrix6 c0 = Matrix6::Zero(), d0 = Matrix6::Zero();
    // The reference is null for Kind::Stress, so it is touched just for the kinds that need it.
    if (kind == Kind::Polarization)
        c0 = reference->getCVoigt().entries();
    if (kind == Kind::Eigenstrain)
        d0 = reference->getCVoigtInverse().entries();
    for (std::int32_t it = 0; it < limit; ++it) {
        VoigtVector sc;
        S(q, x, y, z, eOld, e, sc);
        VoigtVector de;
        switch (kind) {
        case Kind::Stress: {
            const VoigtVector r = target - sc;
            // The last two arguments are fillers: the inverse tangents of this class read the
            // stored strains, which equal eOld and e at this point.
            de = getCVoigtInverseOfVoxel(q, x, y, z, kZero, target).entries() * r;
            break;
        }
        case Kind::Polarization: {
            // The derivative of S(e) - C0 e is C - C0, so its inverse turns the residual into the
            // step.
            const VoigtVector r = target - (sc - c0 * e);
            de = getCVoigtMinusC0Inverse(*context, *reference, q, x, y, z, kZero, target).entries() * r;
            break;
        }
        case Kind::Eigenstrain: {
            // The derivative of e - D0 S(e) is I - D0 C = (D - D0) C with D = C^-1, so the step
            // applies the inverse of D - D0 first and that of C second. In one dimension with C =
            // 4 and D0 = 0.5 the derivative is 1 - 2 = -1, and (0.25 - 0.5) * 4 gives the same.
            const VoigtVector r = target - (e - d0 * sc);
            const Matrix6 m1 = getDVoigtMinusD0Inverse(*context, *reference, q, x, y, z, kZero, target).entries();
            const Matrix6 c = getCVoigtOfVoxel(q, x, y, z, eOld, e).entries();
            de = luInverse(c) * (m1 * r);
            break;
        }
        }
        e += de;
        // Must happen in each pass: the next inverse tangent is taken at the stored strain, and
        // without this it would stay at the starting strain.
        storeStrain(m_epsIV, q, x, y, z, e);
        const double dE2 = de.squaredNorm();
        const double e2 = e.squaredNorm();
        // Accepts a step that is small against the strain, or one whose norm is below 1e-8 (the
        // test is on the square). A step of 1e-6 at a strain of 1e-2 gives the ratio 1e-4. For a
        // zero strain the ratio is infinite or not a number and fails, leaving the second test to
        // decide; the stress form asks for an exactly zero step there.
        bool converged;
        if (kind == Kind::Stress && e2 == 0.0)
            converged = dE2 == 0.0;
        else
            converged = std::sqrt(dE2 / e2) < tolerance || dE2 < 1e-16;
        if (converged)
            break;
        // The last allowed pass did not converge. The starting strain goes back first, so the
        // store is unchanged should control leave through stop.
        if (it == limit - 1) {
            storeStrain(m_epsIV, q, x, y, z, saved);
            stop("Maximal number of Newton-Raphson-Iterations in material law exceeded", false);
        }
    }
    storeStrain(m_epsIV, q, x, y, z, saved);
}

void NonlinearElasticMaterial::E(Index q, Index x, Index y, Index z, const VoigtVector&, const VoigtVector& s,
                                 VoigtVector& out)
{
    newton(Kind::Stress, nullptr, nullptr, q, x, y, z, s, out);
}

void NonlinearElasticMaterial::EPolarization(const Reference& context, const Reference& reference, Index q, Index x,
                                             Index y, Index z, const VoigtVector&, const VoigtVector& tau,
                                             VoigtVector& out)
{
    newton(Kind::Polarization, &context, &reference, q, x, y, z, tau, out);
}

void NonlinearElasticMaterial::strainFromEigenstrain(const Reference& context, const Reference& reference, Index q,
                                                     Index x, Index y, Index z, const VoigtVector&,
                                                     const VoigtVector& eta, VoigtVector& out)
{
    newton(Kind::Eigenstrain, &context, &reference, q, x, y, z, eta, out);
}

void NonlinearElasticMaterial::SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x,
                                            Index y, Index z, const VoigtVector& etaRef, const VoigtVector& eta,
                                            VoigtVector& out)
{
    // The law gets the same committed strain as in newton, so the stress returned belongs to the
    // strain just found and satisfies e - D0 S = eta to the tolerance of the iteration.
    const VoigtVector eOld = storedStrain(m_epsOldIV, q, x, y, z);
    VoigtVector e = kZero;
    strainFromEigenstrain(context, reference, q, x, y, z, etaRef, eta, e);
    S(q, x, y, z, eOld, e, out);
}

// ---- inverse tangents ------------------------------------------------------

VoigtMatrix NonlinearElasticMaterial::getCVoigtInverseOfVoxel(Index q, Index x, Index y, Index z,
                                                              const VoigtVector&, const VoigtVector&)
{
    // The strains passed in are ignored in favour of the stored pair. This lets newton steer the
    // tangent through the store, and it means other callers get the tangent of the last stored
    // solution.
    const VoigtMatrix c = getCVoigtOfVoxel(q, x, y, z, storedStrain(m_epsOldIV, q, x, y, z),
                                           storedStrain(m_epsIV, q, x, y, z));
    return VoigtMatrix(inverseOrZero(c.entries()));
}

VoigtMatrix NonlinearElasticMaterial::getCVoigtMinusC0Inverse(const Reference&, const Reference& reference, Index q,
                                                              Index x, Index y, Index z, const VoigtVector&,
                                                              const VoigtVector&)
{
    // In one dimension, C = 10 and C0 = 4 give 1/6; C = C0 gives 0 through inverseOrZero.
    const VoigtMatrix c = getCVoigtOfVoxel(q, x, y, z, storedStrain(m_epsOldIV, q, x, y, z),
                                           storedStrain(m_epsIV, q, x, y, z));
    return VoigtMatrix(inverseOrZero(c.entries() - reference.getCVoigt().entries()));
}

VoigtMatrix NonlinearElasticMaterial::getDVoigtMinusD0Inverse(const Reference&, const Reference& reference, Index q,
                                                              Index x, Index y, Index z, const VoigtVector&,
                                                              const VoigtVector&)
{
    const VoigtMatrix c = getCVoigtOfVoxel(q, x, y, z, storedStrain(m_epsOldIV, q, x, y, z),
                                           storedStrain(m_epsIV, q, x, y, z));
    // The tangent itself must be regular here; just the difference of the compliances is guarded
    // against being singular. In one dimension, C = 4 and D0 = 0.5 give 1 / (0.25 - 0.5) = -4.
    const Matrix6 d = luInverse(c.entries());
    return VoigtMatrix(inverseOrZero(d - reference.getCVoigtInverse().entries()));
}

// ---- means and ranges ------------------------------------------------------

VoigtMatrix NonlinearElasticMaterial::tangentMean(bool inverse)
{
    // Averages the tangents, or their inverses, over the points of this colour. Inverting comes
    // before averaging, and the order matters: for stiffnesses 2 and 4 the mean inverse is 0.375,
    // while the inverse of the mean is 0.333. A soft material is left out of the compliance mean
    // and a rigid one out of the stiffness mean; both then return the default matrix.
    VoigtMatrix result;
    if (!m_geometry || (inverse ? isSoft() : isRigid()))
        return result;
    Matrix6 sum = sumOverLawPoints<Matrix6>(*m_geometry, m_colour, *m_quadratureRule,
                                            [&](std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z) {
                                                const Matrix6 c =
                                                    getCVoigtOfVoxel(q, x, y, z, storedStrain(m_epsOldIV, q, x, y, z),
                                                                     storedStrain(m_epsIV, q, x, y, z))
                                                        .entries();
                                                return inverse ? luInverse(c) : c;
                                            });
    // Adds up the 36 entries of the 6 x 6 sum across the ranks, so each rank must reach this call.
    mpiAllReduce(nullptr, sum.data(), 36, 0, 0, 0);
    const std::uint64_t count = m_geometry->realVoxelImage().countColor(m_colour);
    // A colour without voxels keeps the default matrix instead of dividing by zero.
    if (count != 0)
        result.entries() = sum / static_cast<double>(count);
    return result;
}

VoigtMatrix NonlinearElasticMaterial::getCVoigtAveragePolarization(const FieldView&, const FieldView&)
{
    return tangentMean(false);
}

VoigtMatrix NonlinearElasticMaterial::getCVoigtAverageEigenstrain(const FieldView&, const FieldView&)
{
    return tangentMean(false);
}

// The fields are not read: the mean is taken at the stored strains, as in the other three
// averages.
VoigtMatrix NonlinearElasticMaterial::getCVoigtInverseAveragePolarization(const FieldView&, const FieldView&)
{
    return tangentMean(true);
}

VoigtMatrix NonlinearElasticMaterial::getCVoigtInverseAverageEigenstrain(const FieldView&, const FieldView&)
{
    return tangentMean(true);
}

void NonlinearElasticMaterial::tangentRange(bool compliance, double& minimum, double& maximum)
{
    // The slots start at the largest and the lowest double, as those of the
    // other laws; each plane's own extremes at +/- infinity.
    kernels::MinMax range;
    range.minimum = std::numeric_limits<double>::max();
    range.maximum = std::numeric_limits<double>::lowest();
    if (m_geometry) {
        const auto& grid = m_geometry->realVoxelImage();
        const std::uint64_t begin = grid.getSlabStartX(), end = grid.getSlabEndX();
        const std::uint64_t ny = grid.getGlobalExtentY(), nz = grid.getGlobalExtentZ();
        const QuadratureRule& rule = *m_quadratureRule;
        // One slot for each x plane of the slab, so blocks that run in parallel write to different
        // entries and need no lock. The comparison keeps the unsigned difference from wrapping
        // round if end lies below begin.
        std::vector<kernels::MinMax> planes(end > begin ? end - begin : 0);
        runKernel(begin, end, [&](const Block& b) {
            Eigen::Matrix<double, 6, 1> values;
            for (std::uint64_t x = b.begin; x < b.end; ++x)
                for (std::uint64_t y = 0; y < ny; ++y)
                    for (std::uint64_t z = 0; z < nz; ++z) {
                        if (grid.at(x, y, z) != m_colour)
                            continue;
                        // Each quadrature point counts on its own, since the strains, and with
                        // them the tangents, can differ within a voxel.
                        for (std::uint64_t q = 0; q < rule.pointCount; ++q) {
                            Matrix6 t = getCVoigtOfVoxel(q, x, y, z, storedStrain(m_epsOldIV, q, x, y, z),
                                                         storedStrain(m_epsIV, q, x, y, z))
                                            .entries();
                            // The inverse is formed before the eigenvalues, and the flag is passed
                            // on to mandelForm because stiffness and compliance scale their shear
                            // entries differently there.
                            if (compliance)
                                t = luInverse(t);
                            // A tangent need not be symmetric (a user law's):
                            // the general solver, real parts.
                            if (!kernels::realPartsOfEigenvalues(kernels::mandelForm(t, compliance), values))
                                continue;
                            for (int e = 0; e < 6; ++e)
                                planes[x - begin].add(values[e]);
                        }
                    }
        });
        // Merged after the parallel loop has ended, when the planes are no longer written.
        for (const kernels::MinMax& plane : planes)
            range.merge(plane);
    }
    minimum = range.minimum;
    maximum = range.maximum;
    mpiAllReduce(nullptr, &minimum, 1, 0, 0, 0);
    mpiAllReduce(nullptr, &maximum, 1, 0, 0, 0);
}

void NonlinearElasticMaterial::getMinMaxEigenvaluePolarisation(const FieldView&, const FieldView&, double& minimum,
                                                               double& maximum)
{
    // The polarization form uses the eigenvalues of the stiffness, the eigenstrain form below
    // those of the compliance; neither reads the fields passed in.
    tangentRange(false, minimum, maximum);
}

void NonlinearElasticMaterial::getMinMaxEigenvalueEigenstrain(const FieldView&, const FieldView&, double& minimum,
                                                              double& maximum)
{
    tangentRange(true, minimum, maximum);
}

}  // namespace tessaro::fft
