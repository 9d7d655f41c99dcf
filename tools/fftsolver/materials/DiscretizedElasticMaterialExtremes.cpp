// Eigenvalue extremes of DiscretizedElasticMaterial over all voxels of the
// law, apart from the means: the tangents' eigen solves are the heavy part
// of the voxel walks to compile.

#include "tools/fftsolver/kernels/MaterialKernels.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterialSupport.h"

#include <Eigen/Eigenvalues>

#include <limits>

namespace tessaro::fft {

namespace {

using Kernels = kernels::DiscretizedElasticMaterial;
using detail::reduceOverProcesses;
using detail::tensorOf;
using detail::voigtOf;
using detail::voxelsOf;
using kernels::MinMax;

constexpr double kLargestDouble = std::numeric_limits<double>::max();
constexpr double kLowestDouble = std::numeric_limits<double>::lowest();

}  // namespace

// ---- eigenvalue extremes ------------------------------------------------------

namespace {

// The shared extremes start at the largest and the lowest double, so a law
// without points reports those; a maximum starting at the smallest positive
// double would hide negative eigenvalues of an unstable tangent.
void finishExtremes(const MinMax& range, double& minimum, double& maximum)
{
    // Each reduction overwrites its argument in place, so the outputs are assigned first. The
    // reductions are collective: every process has to get here and make them in the same order,
    // which is why the callers run this step outside their geometry test.
    minimum = range.minimum;
    maximum = range.maximum;
    reduceOverProcesses(minimum);
    reduceOverProcesses(maximum);
}

MinMax startExtremes()
{
    MinMax range;
    range.minimum = kLargestDouble;
    range.maximum = kLowestDouble;
    return range;
}

}  // namespace

// Passes the kernel a callback that evaluates the law's stiffness tangent at one integration
// point; the kernel gathers the eigenvalue range of those tangents in range. Without a geometry
// the walk is skipped, but both outputs are still written.
void DiscretizedElasticMaterial::getMinMaxEigenvalueStrain(const FieldView& reference, const FieldView& field,
                                                           double& minimum, double& maximum)
{
    MinMax range = startExtremes();
    if (m_geometry)
        Kernels::stiffnessEigenvalueRangeKernel(voxelsOf(*m_geometry, m_colour, *m_quadratureRule), reference, field,
                                                range, [this](auto q, auto x, auto y, auto z, const auto& a,
                                                              const auto& b) {
                                                    // Naming the matrix type makes the callback return a
                                                    // 6x6 matrix by value, whatever type entries() has,
                                                    // so nothing refers to the temporary tangent after
                                                    // the return.
                                                    return Eigen::Matrix<double, 6, 6>(
                                                        getCVoigtOfVoxel(q, x, y, z, voigtOf(a), voigtOf(b))
                                                            .entries());
                                                });
    finishExtremes(range, minimum, maximum);
}

// Same path as the strain version, but the callback supplies the compliance tangent from
// getCVoigtInverseOfVoxel, so the extremes are those of the compliance and not reciprocals taken
// afterwards.
void DiscretizedElasticMaterial::getMinMaxEigenvalueStress(const FieldView& reference, const FieldView& field,
                                                           double& minimum, double& maximum)
{
    MinMax range = startExtremes();
    if (m_geometry)
        Kernels::complianceEigenvalueRangeKernel(voxelsOf(*m_geometry, m_colour, *m_quadratureRule), reference,
                                                 field, range, [this](auto q, auto x, auto y, auto z, const auto& a,
                                                                      const auto& b) {
                                                     return Eigen::Matrix<double, 6, 6>(
                                                         getCVoigtInverseOfVoxel(q, x, y, z, voigtOf(a), voigtOf(b))
                                                             .entries());
                                                 });
    finishExtremes(range, minimum, maximum);
}

// Reads neither field and assigns neither output here; the call goes straight to missing().
void DiscretizedElasticMaterial::getMinMaxEigenvaluePolarisation(const FieldView&, const FieldView&, double&, double&)
{
    missing("getMinMaxEigenvaluePolarisation", true);
}

void DiscretizedElasticMaterial::getMinMaxEigenvalueEigenstrain(const FieldView&, const FieldView&, double&, double&)
{
    missing("getMinMaxEigenvalueEigenstrain", true);
}

void DiscretizedElasticMaterial::getMinMaxEigenvalueDeformationGradient(const FieldView& reference,
                                                                        const FieldView& field, double& minimum,
                                                                        double& maximum)
{
    MinMax range = startExtremes();
    if (m_geometry) {
        // The symmetric solver, which reads the lower triangle of dP/dF only;
        // one partial per x-plane, merged in plane order. Compute-bound: the
        // planes go to whichever thread is free.
        using Matrix9 = Eigen::Matrix<double, 9, 9>;
        // The bounds sliceBegin and sliceEnd taken from this view are used three times below, for
        // the partials, the parallel loop and the merge. They have to stay the same half-open
        // range.
        const kernels::MaterialVoxels law = voxelsOf(*m_geometry, m_colour, *m_quadratureRule);
        const ByteImageView& c = law.colours;
        IndexPartials<MinMax> partials(c.sliceBegin, c.sliceEnd, MinMax{});
        runKernelDynamic(c.sliceBegin, c.sliceEnd, [&](Index x) {
            // Solver and running range are local to one plane's task, so threads share no mutable
            // state while they work.
            Eigen::SelfAdjointEigenSolver<Matrix9> solver;
            MinMax plane;
            // The half-open range {x, x + 1} limits the walk to this one plane, so the inner
            // callback can ignore its own x argument.
            Kernels::forEachOwnVoxel(law, {x, x + 1}, [&](Index, Index y, Index z) {
                // The point count comes from field, and reference is read with the same q, so it
                // must hold at least as many points per voxel.
                for (Index q = 0; q < field.pointCount; ++q) {
                    Matrix9x9 t;
                    // The maps view nine consecutive doubles of the field storage without copying
                    // them; tensorOf then builds the tensor that dPdF takes. The result comes back
                    // through t.
                    dPdF(q, x, y, z, tensorOf(Eigen::Map<const Eigen::Matrix<double, 9, 1>>(reference.point(x, y, z, q))),
                         tensorOf(Eigen::Map<const Eigen::Matrix<double, 9, 1>>(field.point(x, y, z, q))), t);
                    solver.compute(Matrix9(t), Eigen::EigenvaluesOnly);
                    // A point whose eigen solve did not converge adds nothing to the range. The
                    // walk carries on with the next point instead of failing.
                    if (solver.info() != Eigen::Success)
                        continue;
                    // Eigen sorts the eigenvalues of a self-adjoint solver in increasing order, so
                    // entries 0 and 8 are the smallest and largest of the nine.
                    plane.add(solver.eigenvalues()[0]);
                    plane.add(solver.eigenvalues()[8]);
                }
            });
            partials[x] = plane;
        });
        // The merge is serial and follows the parallel loop, so its order does not depend on which
        // thread handled which plane.
        for (Index x = c.sliceBegin; x < c.sliceEnd; ++x)
            range.merge(partials[x]);
    }
    finishExtremes(range, minimum, maximum);
}

// The stretch range depends on the current field alone: the reference is unnamed, and no tangent
// callback is passed to the kernel.
void DiscretizedElasticMaterial::getMinMaxStretchDeformationGradient(const FieldView&, const FieldView& field,
                                                                     double& minimum, double& maximum)
{
    MinMax range = startExtremes();
    if (m_geometry)
        Kernels::inverseStretchRangeKernel(voxelsOf(*m_geometry, m_colour, *m_quadratureRule), field, range);
    finishExtremes(range, minimum, maximum);
}

}  // namespace tessaro::fft
