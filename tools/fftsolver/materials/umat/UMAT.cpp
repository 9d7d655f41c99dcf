/*
 * Answers stress and tangent of a material by calling a user routine through the UMAT argument
 * list, for small strains in Voigt form and for deformation gradients. An evaluation loads the
 * committed stress and old state, turns the inputs into the material frame unless the law is
 * isotropic, calls the routine in single or double precision and turns the results back. It writes
 * the current state and energies but not the committed stress or old state, so repeated
 * evaluations within a step start from the same ones. The update methods evaluate once more and
 * then commit. The init methods must have sized the stores before that.
 */
#include "tools/fftsolver/materials/umat/UMAT.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/materials/TensorRotation.h"
#include "tools/fftsolver/materials/VoigtRotation.h"

#include <Eigen/Eigenvalues>

#include <Eigen/Geometry>
#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <alloca.h>
#include <cstring>

namespace tessaro::fft {

namespace {

using Matrix6 = Eigen::Matrix<double, 6, 6>;

// The law's order 11, 22, 33, 23, 13, 12 and the routine's 11, 22, 33, 12,
// 13, 23 differ by the exchange of entries 4 and 6.
template <class In, class Out>
void reorder(const In& in, Out& out)
{
    // The exchange is its own inverse, so the same function serves both directions. Assigning to a
    // float array also narrows the values to the routine's precision here.
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = in[5];
    out[4] = in[4];
    out[5] = in[3];
}

// The turning matrices as the frame maps apply them: the Voigt fillers'
// stored matrices read transposed, the 9 x 9 ones as they are.
Matrix6 voigtTurn(void (*fill)(Voigt6x6&, double), double angle)
{
    // The transposed matrix is returned by value as a Matrix6, so the result does not refer to the
    // local m after the return.
    Voigt6x6 m;
    fill(m, angle);
    return m.transpose();
}

Matrix9x9 tensorTurn(void (*fill)(Matrix9x9&, double), double angle)
{
    Matrix9x9 m;
    fill(m, angle);
    return m;
}

VoigtVector readVoigt(const InternalVariables& store, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                      std::uint64_t z)
{
    // One column lookup for all components (a lookup reads the colour image
    // and the rank table).
    const std::uint64_t column = store.columnOf(x, y, z);
    VoigtVector v;
    for (int k = 0; k < 6; ++k)
        v[k] = *store.atColumn(q, column, static_cast<std::uint64_t>(k));
    return v;
}

Tensor3x3 readTensor(const InternalVariables& store, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                     std::uint64_t z)
{
    const std::uint64_t column = store.columnOf(x, y, z);
    Tensor3x3 t;
    for (int k = 0; k < 9; ++k)
        t[k] = *store.atColumn(q, column, static_cast<std::uint64_t>(k));
    return t;
}

Eigen::Matrix3d matrixOf(const Tensor3x3& t)
{
    // Copying by (i, j) rather than by raw position keeps the result right whatever storage order
    // the two types use.
    Eigen::Matrix3d m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = t(i, j);
    return m;
}

Tensor3x3 tensorOf(const Eigen::Matrix3d& m)
{
    Tensor3x3 t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t(i, j) = m(i, j);
    return t;
}

// The 9 x 9 map of X -> R X R^T on nine-component tensors.
Matrix9x9 tensorMap(const Eigen::Matrix3d& r)
{
    // Tensor entry (i, j) sits at row 3 * i + j. For instance, the share of X(2, 0) in the
    // result's (0, 1) is r(0, 2) * r(1, 0), stored at row 1, column 6. The map holds for any 3 x 3
    // matrix, not just rotations, which is why the pull-back can use it with the inverse of F.
    Matrix9x9 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    m(3 * i + j, 3 * k + l) = r(i, k) * r(j, l);
    return m;
}

// The routine's energies, state and properties of one call, in its precision.
template <class Real>
struct CallFrame
{
    // The defaults matter: whatever a caller does not fill reaches the routine as it stands here.
    // The energies are both input and output, in the order in which they are handed over and
    // stored.
    Real energies[3] = {0, 0, 0};
    Real ddsdde[36] = {};
    Real ddsddt[6] = {};
    Real drplde[6] = {};
    Real time[2] = {0, 0};
    Real dtime = 0;
    Real predef = 0;
    Real dpred = 0;
    Real coords[3] = {0, 0, 0};
    // No rotation increment is worked out, so the routine is told the identity.
    Real drot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Real dfgrd0[9] = {};
    Real dfgrd1[9] = {};
    Real stran[6] = {};
    Real dstran[6] = {};
    // One scalar 0 for every argument the law does not read back.
    Real zero = 0;
    // Three direct and three shear components make ntens 6, which fixes the 6 x 6 size of ddsdde
    // and the length of the stress array. The two counts nstatv and nprops are filled by
    // readState.
    std::int32_t ndi = 3, nshr = 3, ntens = 6, nstatv = 0, nprops = 0, noel = 0, npt = 0, kstep = 1, kinc = 1;
};

// Stores of one call and the scalars of the point.
template <class Real>
void readState(CallFrame<Real>& f, Real* statev, Real* props,
               const std::vector<std::unique_ptr<InternalVariables>>& stateOld,
               const std::vector<std::unique_ptr<InternalVariables>>& energy, const std::vector<double>& properties,
               std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    // The state comes from the old stores, while writeState is given the current ones. That keeps
    // a repeated evaluation from building on the state left by the previous try.
    for (std::size_t i = 0; i < stateOld.size(); ++i)
        statev[i] = static_cast<Real>(*stateOld[i]->at(q, x, y, z, 0));
    for (std::size_t i = 0; i < properties.size(); ++i)
        props[i] = static_cast<Real>(properties[i]);
    for (std::size_t i = 0; i < energy.size(); ++i)
        f.energies[i] = static_cast<Real>(*energy[i]->at(q, x, y, z, 0));
    // The counts are the true sizes, so they may be 0 even though the arrays behind them hold at
    // least one element.
    f.nstatv = static_cast<std::int32_t>(stateOld.size());
    f.nprops = static_cast<std::int32_t>(properties.size());
}

template <class Real>
void writeState(const CallFrame<Real>& f, const Real* statev,
                const std::vector<std::unique_ptr<InternalVariables>>& state,
                const std::vector<std::unique_ptr<InternalVariables>>& energy, std::uint64_t q, std::uint64_t x,
                std::uint64_t y, std::uint64_t z)
{
    // The values go back through the same index order as in readState, so store i and statev[i]
    // must keep meaning the same variable. With no energy stores the energies of the call are
    // dropped.
    for (std::size_t i = 0; i < state.size(); ++i)
        *state[i]->at(q, x, y, z, 0) = static_cast<double>(statev[i]);
    for (std::size_t i = 0; i < energy.size(); ++i)
        *energy[i]->at(q, x, y, z, 0) = static_cast<double>(f.energies[i]);
}

// The 37 arguments by address in their published order. The scalars the law
// does not read back (RPL, DRPLDT, TEMP, DTEMP, PNEWDT, CELENT) get a zero
// each, so a routine that writes one never changes another it reads.
template <class Real, class Routine>
void invoke(Routine routine, Real* stress, Real* statev, Real* props, CallFrame<Real>& f, char* name)
{
    Real rpl = 0, drpldt = 0, temp = 0, dtemp = 0, pnewdt = 0, celent = 0;
    routine(stress, statev, f.ddsdde, &f.energies[0], &f.energies[1], &f.energies[2], &rpl, f.ddsddt, f.drplde,
            &drpldt, f.stran, f.dstran, f.time, &f.dtime, &temp, &dtemp, &f.predef, &f.dpred, name, &f.ndi, &f.nshr,
            &f.ntens, &f.nstatv, props, &f.nprops, f.coords, f.drot, &pnewdt, &celent, f.dfgrd0, f.dfgrd1, &f.noel,
            &f.npt, nullptr, nullptr, &f.kstep, &f.kinc);
}

// DDSDDE in storage order with rows and columns 4 and 6 exchanged: the
// tangent in the law's order.
template <class Real>
Matrix6 tangentOf(const CallFrame<Real>& f)
{
    // The routine fills its matrix column by column, which is also Eigen's default storage, so a
    // flat copy keeps rows and columns in place. The two swaps then move both indices: element k =
    // 21, the routine's (3, 3) counted from 0 and its 12 shear stiffness, ends at (5, 5), where
    // the law keeps 12.
    Matrix6 c;
    for (int k = 0; k < 36; ++k)
        c.data()[k] = static_cast<double>(f.ddsdde[k]);
    c.row(3).swap(c.row(5));
    c.col(3).swap(c.col(5));
    return c;
}

}  // namespace

// The settings are read with m_name, because the parameter name has already been moved into the
// base class by then.
UMAT::UMAT(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
           const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule, const std::string& compiler,
           const std::string& compilerOptions, const std::string& deckFolder)
    : NonlinearElasticMaterialWithMemoryForLinearization(std::move(name), colour, geometry, keywords,
                                                         std::move(firstRule), std::move(secondRule))
    , m_settings(readUmatSettings(parameters, m_name))
{
    // The routine expects a blank-padded name of fixed length without a terminating null. A
    // shorter law name keeps the blanks behind it, a longer one is cut at kUmatNameLength.
    std::fill(std::begin(m_cmname), std::end(m_cmname), ' ');
    std::memcpy(m_cmname, m_settings.materialLawName.data(),
                std::min(m_settings.materialLawName.size(), kUmatNameLength));
    // The library is built from m_settings, so this has to come after the settings have been read.
    m_library = std::make_unique<UmatLibrary>(m_settings, static_cast<unsigned char>(colour), compiler,
                                              compilerOptions, deckFolder);
}

// The caller's lists are replaced, not extended, and the three stay parallel by index. The
// pointers are still owned by this material and dangle once createStateStores has run again.
void UMAT::getOutputVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names,
                              std::vector<std::string>& units)
{
    sets.clear();
    names.clear();
    units.clear();
    for (std::size_t i = 0; i < stateStores.size(); ++i) {
        sets.push_back(stateStores[i].get());
        names.push_back(m_settings.stateVariableNames[i]);
        units.push_back("1");
    }
    // This order must match the order of the energies in CallFrame, since energy store i is named
    // by entry i.
    const char* energyNames[3] = {"SSE", "SPD", "SCD"};
    for (std::size_t i = 0; i < energyStores.size(); ++i) {
        sets.push_back(energyStores[i].get());
        names.push_back(energyNames[i]);
        units.push_back("1");
    }
}

// The old states are handed out here, not the current ones, because the old ones are what the next
// evaluation starts from. They carry the plain variable names, the same as the current ones do in
// the output.
void UMAT::getRestartVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names)
{
    sets.clear();
    names.clear();
    for (std::size_t i = 0; i < stateOldStores.size(); ++i) {
        sets.push_back(stateOldStores[i].get());
        names.push_back(m_settings.stateVariableNames[i]);
    }
}

// Each state variable counts twice, as current and as old value, and the stress has 6 components.
// The 21 are the independent entries of a symmetric 6 x 6 matrix. With 4 state variables,
// linearization and energies this gives 8 + 6 + 21 + 3 = 38.
std::uint64_t UMAT::totalNumberOfInternalVariablesPerVoxelStrain(unsigned char withLinearization) const
{
    return 2 * m_settings.stateVariableNames.size() + 6 + (withLinearization ? 21 : 0) +
           (m_settings.keepInternalEnergy ? 3 : 0);
}

// Here the stress has 9 components and the 45 are the independent entries of a symmetric 9 x 9
// matrix. The example of 4 state variables with linearization and energies gives 8 + 9 + 45 + 3 =
// 65.
std::uint64_t UMAT::totalNumberOfInternalVariablesPerVoxelDeformationGradient(unsigned char withLinearization) const
{
    return 2 * m_settings.stateVariableNames.size() + 9 + (withLinearization ? 45 : 0) +
           (m_settings.keepInternalEnergy ? 3 : 0);
}

void UMAT::createStateStores(const Colours& colours)
{
    // Made afresh, not appended: the stress formulation's set-up runs the
    // strain one twice, which would hand the routine every state twice.
    stateStores.clear();
    // All three lists are emptied together, because the evaluation walks the current and the old
    // states with one common index.
    stateOldStores.clear();
    energyStores.clear();
    for (const std::string& name : m_settings.stateVariableNames) {
        stateStores.push_back(std::make_unique<InternalVariables>("UMAT_" + name + "_IV"));
        sizeInternalVariables(*stateStores.back(), 1, colours);
        stateOldStores.push_back(std::make_unique<InternalVariables>("UMAT_" + name + "_old_IV"));
        sizeInternalVariables(*stateOldStores.back(), 1, colours);
    }
    if (m_settings.keepInternalEnergy)
        for (int i = 0; i < 3; ++i) {
            // The energies have no old counterpart: a call reads and writes these same three
            // stores.
            energyStores.push_back(
                std::make_unique<InternalVariables>("UMAT_internalEnergy_" + std::to_string(i) + "_IV"));
            sizeInternalVariables(*energyStores.back(), 1, colours);
        }
}

void UMAT::initInternalVariablesStrain(const Colours& colours)
{
    sizeInternalVariables(stressOldStore, 6, colours);
    createStateStores(colours);
    initLinearizationStrain(colours);
}

// The law is still evaluated in strains under this formulation, so the strain stores are needed
// besides those of the base class. The polarization and eigenstrain set-ups follow the same
// pattern and differ in the base call and the linearization store.
void UMAT::initInternalVariablesStress(const Colours& colours)
{
    NonlinearElasticMaterialWithMemoryForLinearization::initInternalVariablesStress(colours);
    initInternalVariablesStrain(colours);
    initLinearizationStress(colours);
}

void UMAT::initInternalVariablesPolarization(const Colours& colours)
{
    NonlinearElasticMaterialWithMemoryForLinearization::initInternalVariablesPolarization(colours);
    initInternalVariablesStrain(colours);
    initLinearizationPolarization(colours);
}

void UMAT::initInternalVariablesEigenstrain(const Colours& colours)
{
    NonlinearElasticMaterialWithMemoryForLinearization::initInternalVariablesEigenstrain(colours);
    initInternalVariablesStrain(colours);
    initLinearizationEigenstrain(colours);
}

// The base class sets its own values of the point first, then the strain version resets stress,
// states and energies. The next two methods work alike.
void UMAT::initializeInternalVariablesStress(Index q, Index x, Index y, Index z)
{
    NonlinearElasticMaterialWithMemoryForLinearization::initializeInternalVariablesStress(q, x, y, z);
    initializeInternalVariablesStrain(q, x, y, z);
}

void UMAT::initializeInternalVariablesPolarization(Index q, Index x, Index y, Index z)
{
    NonlinearElasticMaterialWithMemoryForLinearization::initializeInternalVariablesPolarization(q, x, y, z);
    initializeInternalVariablesStrain(q, x, y, z);
}

void UMAT::initializeInternalVariablesEigenstrain(Index q, Index x, Index y, Index z)
{
    NonlinearElasticMaterialWithMemoryForLinearization::initializeInternalVariablesEigenstrain(q, x, y, z);
    initializeInternalVariablesStrain(q, x, y, z);
}

// This path keeps the committed second Piola-Kirchhoff stress in 9 components instead of the 6 of
// the strain path; the state stores are the same in both.
void UMAT::initInternalVariablesDeformationGradient(const Colours& colours)
{
    sizeInternalVariables(secondPKOldStore, 9, colours);
    createStateStores(colours);
    initLinearizationDeformationGradient(colours);
}

// Only the committed stress is read here; state variables and energies keep the values they have.
void UMAT::loadInternalVariablesStrain(const std::string& path)
{
    stressOldStore.readFromImageFile(path, "Stress");
}

void UMAT::loadInternalVariablesDeformationGradient(const std::string& path)
{
    secondPKOldStore.readFromImageFile(path, "SecondPK");
}

// Current and old state both get the initial value, so the output is defined before the first call
// and the first call starts from the same numbers. The settings must therefore hold one initial
// value for each state variable.
void UMAT::initializeInternalVariablesStrain(Index q, Index x, Index y, Index z)
{
    for (int k = 0; k < 6; ++k)
        *stressOldStore.at(q, x, y, z, static_cast<std::uint64_t>(k)) = 0.0;
    for (std::size_t i = 0; i < stateStores.size(); ++i) {
        *stateStores[i]->at(q, x, y, z, 0) = m_settings.initialStateValues[i];
        *stateOldStores[i]->at(q, x, y, z, 0) = m_settings.initialStateValues[i];
    }
    for (auto& energy : energyStores)
        *energy->at(q, x, y, z, 0) = 0.0;
}

void UMAT::initializeInternalVariablesDeformationGradient(Index q, Index x, Index y, Index z)
{
    for (int k = 0; k < 9; ++k)
        *secondPKOldStore.at(q, x, y, z, static_cast<std::uint64_t>(k)) = 0.0;
    for (std::size_t i = 0; i < stateStores.size(); ++i) {
        *stateStores[i]->at(q, x, y, z, 0) = m_settings.initialStateValues[i];
        *stateOldStores[i]->at(q, x, y, z, 0) = m_settings.initialStateValues[i];
    }
    for (auto& energy : energyStores)
        *energy->at(q, x, y, z, 0) = 0.0;
}

UMAT::FrameAngles UMAT::frameAngles(Index x, Index y, Index z) const
{
    // An angle the image does not hold keeps the default of FrameAngles. The two are tested
    // separately, so an image with one component supplies theta1 alone.
    FrameAngles a;
    if (m_geometry) {
        const EulerAnglesImage& angles = m_geometry->eulerAnglesImage();
        if (angles.getComponents() > 0 && angles.size() > 0)
            a.theta1 = angles.at(0, x, y, z);
        if (angles.getComponents() > 1 && angles.size() > 0)
            a.theta2 = angles.at(1, x, y, z);
    }
    return a;
}

template <class Real>
void UMAT::callStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eold, const VoigtVector& E,
                      VoigtVector& stress, VoigtMatrix* tangent)
{
    // Per-call arrays on the stack (at least one element, so every address
    // is valid).
    Real* statev = static_cast<Real*>(alloca(sizeof(Real) * std::max<std::size_t>(stateStores.size(), 1)));
    Real* props = static_cast<Real*>(alloca(sizeof(Real) * std::max<std::size_t>(m_settings.properties.size(), 1)));
    // On entry stress holds the committed stress and on return the new one, both in whichever
    // frame the caller has turned the strains into.
    CallFrame<Real> f;
    readState(f, statev, props, stateOldStores, energyStores, m_settings.properties, q, x, y, z);
    Real stressIn[6];
    reorder(stress, stressIn);
    // The difference is taken in double before it is narrowed. Floats near 0.1 lie about 7e-9
    // apart, so a step of 1e-9 at that strain would vanish if both strains were cast to single
    // precision first.
    const VoigtVector de = VoigtVector(E - Eold);
    reorder(Eold, f.stran);
    reorder(de, f.dstran);
    f.dtime = static_cast<Real>(m_timeIncrement);
    const auto& grid = m_geometry->realVoxelImage();
    // The voxel's global index with z running fastest, counted from 0. With extents of 4 in y and
    // 5 in z, the voxel (1, 2, 3) gets (1 * 4 + 2) * 5 + 3 = 33.
    f.noel = static_cast<std::int32_t>((x * grid.getGlobalExtentY() + y) * grid.getGlobalExtentZ() + z);
    f.kinc = static_cast<std::int32_t>(m_loadStep + 1);
    char name[kUmatNameLength];
    // The routine gets its own copy of the name, because it receives a writable address and must
    // not be able to change m_cmname for later calls.
    std::memcpy(name, m_cmname, kUmatNameLength);
    if constexpr (std::is_same_v<Real, double>)
        invoke(m_library->umatDouble(), stressIn, statev, props, f, name);
    else
        invoke(m_library->umatSingle(), stressIn, statev, props, f, name);
    writeState(f, statev, stateStores, energyStores, q, x, y, z);
    double back[6];
    for (int k = 0; k < 6; ++k)
        back[k] = static_cast<double>(stressIn[k]);
    reorder(back, stress);
    // The routine fills its tangent in each call; a null pointer just spares the conversion for
    // callers that want the stress alone.
    if (tangent)
        tangent->entries() = tangentOf(f);
}

template <class Real>
void UMAT::callDeformationGradient(Index q, Index x, Index y, Index z, const Tensor3x3& Fold, const Tensor3x3& F,
                                   Tensor3x3& stress, Matrix9x9& tangent)
{
    // These arrays must be taken in this method itself: stack memory from alloca lasts until the
    // function that called it returns, so a helper could not hand it back.
    Real* statev = static_cast<Real*>(alloca(sizeof(Real) * std::max<std::size_t>(stateStores.size(), 1)));
    Real* props = static_cast<Real*>(alloca(sizeof(Real) * std::max<std::size_t>(m_settings.properties.size(), 1)));
    CallFrame<Real> f;
    readState(f, statev, props, stateOldStores, energyStores, m_settings.properties, q, x, y, z);
    const Eigen::Matrix3d fm = matrixOf(F);
    // F must be invertible, since J is a divisor below and the inverse pulls the results back.
    const double J = fm.determinant();
    const Eigen::Matrix3d fInverse = fm.inverse();
    // The routine takes the Cauchy stress of the committed S at F.
    const Eigen::Matrix3d sigmaOld = fm * matrixOf(stress) * fm.transpose() / J;
    // The shear entries are means of the two mirrored ones, which evens out rounding in the triple
    // product. They are written directly in the routine's order 12, 13, 23, so no reorder is
    // needed on this path.
    Real stressIn[6] = {static_cast<Real>(sigmaOld(0, 0)),
                        static_cast<Real>(sigmaOld(1, 1)),
                        static_cast<Real>(sigmaOld(2, 2)),
                        static_cast<Real>((sigmaOld(0, 1) + sigmaOld(1, 0)) / 2),
                        static_cast<Real>((sigmaOld(0, 2) + sigmaOld(2, 0)) / 2),
                        static_cast<Real>((sigmaOld(1, 2) + sigmaOld(2, 1)) / 2)};
    // DFGRD(i+1, j+1) column-major, as Fortran reads it.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // With this index F(0, 1) lands at element 3 and F(1, 0) at element 1. The strain
            // arrays of the frame stay zero here, so the law has to work from the two gradients.
            f.dfgrd0[i + 3 * j] = static_cast<Real>(Fold(i, j));
            f.dfgrd1[i + 3 * j] = static_cast<Real>(F(i, j));
        }
    f.dtime = static_cast<Real>(m_timeIncrement);
    const auto& grid = m_geometry->realVoxelImage();
    f.noel = static_cast<std::int32_t>((x * grid.getGlobalExtentY() + y) * grid.getGlobalExtentZ() + z);
    f.kinc = static_cast<std::int32_t>(m_loadStep + 1);
    char name[kUmatNameLength];
    std::memcpy(name, m_cmname, kUmatNameLength);
    if constexpr (std::is_same_v<Real, double>)
        invoke(m_library->umatDouble(), stressIn, statev, props, f, name);
    else
        invoke(m_library->umatSingle(), stressIn, statev, props, f, name);
    writeState(f, statev, stateStores, energyStores, q, x, y, z);

    Eigen::Matrix3d sigma;
    // The symmetric matrix is rebuilt from the routine's order: entries 3, 4 and 5 are 12, 13 and
    // 23.
    sigma << stressIn[0], stressIn[3], stressIn[4], stressIn[3], stressIn[1], stressIn[5], stressIn[4], stressIn[5],
        stressIn[2];
    // The inverse of the push-forward above. For F = diag(2, 1, 1), J is 2: a committed S11 of 5
    // enters as 4 * 5 / 2 = 10, and an unchanged answer of 10 returns as 2 * 10 / 4 = 5.
    stress = tensorOf(J * fInverse * sigma * fInverse.transpose());
    // The spatial tangent pulled back: C_IJKL = J F^-1_Ii F^-1_Jj F^-1_Kk
    // F^-1_Ll c_ijkl.
    VoigtMatrix c;
    c.entries() = tangentOf(f);
    Matrix9x9 spatial;
    c.toTensor9x9(spatial);
    // The map of F^-1 acts on the first index pair from the left and, transposed, on the second
    // pair from the right, which gives all four factors of the formula.
    const Matrix9x9 pull = tensorMap(fInverse);
    tangent = J * pull * spatial * pull.transpose();
}

void UMAT::evaluateStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eold, const VoigtVector& E,
                          VoigtVector& stress, VoigtMatrix& tangent)
{
    evaluateStrain(q, x, y, z, Eold, E, stress, &tangent);
}

void UMAT::evaluateStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eold, const VoigtVector& E,
                          VoigtVector& stress, VoigtMatrix* tangent)
{
    // The output argument doubles as input: it carries the committed stress into the call and is
    // overwritten with the new one.
    stress = readVoigt(stressOldStore, q, x, y, z);
    const bool single = m_settings.precision == 0;
    // An isotropic law gives the same answer in every frame, so the turns there and back are
    // skipped.
    if (m_settings.isotropicMaterialLaw) {
        if (single)
            callStrain<float>(q, x, y, z, Eold, E, stress, tangent);
        else
            callStrain<double>(q, x, y, z, Eold, E, stress, tangent);
        return;
    }
    // R = Rz(-theta2) Rx(-theta1): each map is the x turn followed by the z turn.
    const FrameAngles a = frameAngles(x, y, z);
    // Strain and stress need different 6 x 6 matrices, because the shear entries of the two Voigt
    // vectors do not turn with the same factors. The fillers are paired to suit that, so do not
    // exchange them between the two maps.
    const Matrix6 strainMap
        = voigtTurn(&VoigtRotation::aboutZ, -a.theta2) * voigtTurn(&VoigtRotation::aboutX, -a.theta1);
    const Matrix6 stressMap
        = voigtTurn(&VoigtRotation::aboutZStrain, -a.theta2) * voigtTurn(&VoigtRotation::aboutXStrain, -a.theta1);
    // The inverse of stressMap: the signs are turned round and so is the order, z first and then
    // x.
    const Matrix6 stressBack
        = voigtTurn(&VoigtRotation::aboutXStrain, a.theta1) * voigtTurn(&VoigtRotation::aboutZStrain, a.theta2);
    // Both strains are turned, so the increment formed inside the call is in the material frame as
    // well.
    const VoigtVector eOld = VoigtVector(strainMap * Eold), e = VoigtVector(strainMap * E);
    stress = VoigtVector(stressMap * stress);
    if (single)
        callStrain<float>(q, x, y, z, eOld, e, stress, tangent);
    else
        callStrain<double>(q, x, y, z, eOld, e, stress, tangent);
    stress = VoigtVector(stressBack * stress);
    if (tangent)
        tangent->rotateZX(a.theta1, a.theta2);  // = stressBack * tangent * strainMap
}

void UMAT::evaluateDeformationGradient(Index q, Index x, Index y, Index z, const Tensor3x3& Fold, const Tensor3x3& F,
                                       Tensor3x3& stress, Matrix9x9& tangent)
{
    // As on the strain path, the committed stress enters through the output argument.
    stress = readTensor(secondPKOldStore, q, x, y, z);
    const bool single = m_settings.precision == 0;
    if (m_settings.isotropicMaterialLaw) {
        if (single)
            callDeformationGradient<float>(q, x, y, z, Fold, F, stress, tangent);
        else
            callDeformationGradient<double>(q, x, y, z, Fold, F, stress, tangent);
        return;
    }
    // Into the frame X -> R X R^T, back X -> R^T X R.
    const FrameAngles a = frameAngles(x, y, z);
    // With all nine components kept, stress, strain and deformation gradient turn by the same map,
    // so one pair of matrices serves all of them.
    const Matrix9x9 into = tensorTurn(&rotationAboutZ, -a.theta2) * tensorTurn(&rotationAboutX, -a.theta1);
    const Matrix9x9 back = tensorTurn(&rotationAboutX, a.theta1) * tensorTurn(&rotationAboutZ, a.theta2);
    const Tensor3x3 fOld = Tensor3x3(into * Fold), f = Tensor3x3(into * F);
    stress = Tensor3x3(into * stress);
    if (single)
        callDeformationGradient<float>(q, x, y, z, fOld, f, stress, tangent);
    else
        callDeformationGradient<double>(q, x, y, z, fOld, f, stress, tangent);
    stress = Tensor3x3(back * stress);
    // Read from the right: a strain change is turned into the frame, the frame's tangent gives the
    // stress change, and that is turned back.
    tangent = Matrix9x9(back * tangent * into);
}

void UMAT::S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E, VoigtVector& out)
{
    evaluateStrain(q, x, y, z, Eref, E, out, static_cast<VoigtMatrix*>(nullptr));
}

VoigtMatrix UMAT::getCVoigtOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E)
{
    VoigtVector stress;
    VoigtMatrix tangent;
    evaluateStrain(q, x, y, z, Eref, E, stress, tangent);
    return tangent;
}

void UMAT::SecondPKOfDeformation(Index q, Index x, Index y, Index z, const Tensor3x3& F, Tensor3x3& out)
{
    // Without a previous gradient the step is taken to start from the undeformed state.
    SecondPKOfDeformation(q, x, y, z, Tensor3x3::identity(), F, out);
}

void UMAT::SecondPKOfDeformation(Index q, Index x, Index y, Index z, const Tensor3x3& Fold, const Tensor3x3& F,
                                 Tensor3x3& out)
{
    // The tangent is computed along with the stress on this path and dropped here; there is no
    // variant without it as for small strains.
    Matrix9x9 tangent;
    evaluateDeformationGradient(q, x, y, z, Fold, F, out, tangent);
}

Matrix9x9 UMAT::dSdEOfDeformation(Index q, Index x, Index y, Index z, const Tensor3x3& Fold, const Tensor3x3& F)
{
    Tensor3x3 stress;
    Matrix9x9 tangent;
    evaluateDeformationGradient(q, x, y, z, Fold, F, stress, tangent);
    return tangent;
}

// Takes the thermal stretch off F by subtraction. The thermal strain is read as a Green-Lagrange
// strain E, so the stretch U is the root of I + 2E, and F - (U - I) is returned. For a strain of
// 0.02 on the diagonal, U is sqrt(1.04) = 1.0198, and F11 = 1.05 becomes 1.0302.
Tensor3x3 UMAT::thermalStretch(Index q, Index x, Index y, Index z, double T, const Tensor3x3& F)
{
    if (!hasThermalExpansion())
        return F;
    Tensor3x3 strain;
    thermalStrain(q, x, y, z, T, strain);
    const Eigen::Matrix3d a = Eigen::Matrix3d::Identity() + 2.0 * matrixOf(strain);
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(a);
    // The root is taken of the eigenvalues. They must not be negative, so no principal thermal
    // strain may lie below -0.5, or the result is NaN.
    const Eigen::Matrix3d u = eigen.eigenvectors() * eigen.eigenvalues().cwiseSqrt().asDiagonal() *
                              eigen.eigenvectors().transpose();
    return Tensor3x3(F - tensorOf(Eigen::Matrix3d(u - Eigen::Matrix3d::Identity())));
}

void UMAT::SecondPKOfDeformation(Index q, Index x, Index y, Index z, double T, const Tensor3x3& F, Tensor3x3& out)
{
    SecondPKOfDeformation(q, x, y, z, thermalStretch(q, x, y, z, T, F), out);
}

void UMAT::SecondPKOfDeformation(Index q, Index x, Index y, Index z, double, double T, const Tensor3x3& Fold,
                                 const Tensor3x3& F, Tensor3x3& out)
{
    // Only the last temperature enters; the thermal part is taken off the new gradient before the
    // routine sees it.
    SecondPKOfDeformation(q, x, y, z, Fold, thermalStretch(q, x, y, z, T, F), out);
}

Matrix9x9 UMAT::dSdEOfDeformation(Index q, Index x, Index y, Index z, double, double T, const Tensor3x3& Fold,
                                  const Tensor3x3& F)
{
    return dSdEOfDeformation(q, x, y, z, Fold, thermalStretch(q, x, y, z, T, F));
}

// Evaluates the routine once and extends the stress linearly to F + dF instead of calling it a
// second time.
void UMAT::SecondPKOfDeformation(Index q, Index x, Index y, Index z, double, double T, const Tensor3x3& Fold,
                                 const Tensor3x3& F, const Tensor3x3& dF, Tensor3x3& out)
{
    const Tensor3x3 mechanical = thermalStretch(q, x, y, z, T, F);
    Matrix9x9 tangent;
    evaluateDeformationGradient(q, x, y, z, Fold, mechanical, out, tangent);
    const Tensor3x3 dE = greenLagrangeStrain(Tensor3x3(F + dF)) - greenLagrangeStrain(F);
    out += tangent * dE;
}

// Commits a step. The evaluation must come first, since it reads the old stress and states that
// the loops below overwrite. A second call for the same step would start from the committed result
// and carry the law on once more.
void UMAT::updateInternalVariablesStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                         const VoigtVector& E)
{
    VoigtVector stress;
    evaluateStrain(q, x, y, z, Eref, E, stress, static_cast<VoigtMatrix*>(nullptr));
    const std::uint64_t column = stressOldStore.columnOf(x, y, z);
    for (int k = 0; k < 6; ++k)
        *stressOldStore.atColumn(q, column, static_cast<std::uint64_t>(k)) = stress[k];
    for (std::size_t i = 0; i < stateStores.size(); ++i)
        *stateOldStores[i]->at(q, x, y, z, 0) = *stateStores[i]->at(q, x, y, z, 0);
}

void UMAT::updateInternalVariablesDeformationGradient(Index q, Index x, Index y, Index z, const Tensor3x3& Fold,
                                                      const Tensor3x3& F)
{
    Tensor3x3 stress;
    Matrix9x9 tangent;
    evaluateDeformationGradient(q, x, y, z, Fold, F, stress, tangent);
    const std::uint64_t column = secondPKOldStore.columnOf(x, y, z);
    for (int k = 0; k < 9; ++k)
        *secondPKOldStore.atColumn(q, column, static_cast<std::uint64_t>(k)) = stress[k];
    // The current states are the ones the evaluation just above has written, so they belong to the
    // stress committed with them.
    for (std::size_t i = 0; i < stateStores.size(); ++i)
        *stateOldStores[i]->at(q, x, y, z, 0) = *stateStores[i]->at(q, x, y, z, 0);
}

namespace {

// Whether any point of the law answers a non-zero (or NaN) stress; the
// answers of all processes combined.
template <class Evaluate>
bool anyStressAtRest(const Geometry* geometry, const QuadratureRule& rule, int colour, Evaluate&& evaluate)
{
    // Each process searches its own slab in x and leaves all three loops at the first hit. The
    // combining call stands behind the loops, so a process without a voxel of this colour reaches
    // it too.
    int found = 0;
    const auto& grid = geometry->realVoxelImage();
    for (std::uint64_t x = grid.getSlabStartX(); x < grid.getSlabEndX() && !found; ++x)
        for (std::uint64_t y = 0; y < grid.getGlobalExtentY() && !found; ++y)
            for (std::uint64_t z = 0; z < grid.getGlobalExtentZ() && !found; ++z) {
                if (grid.at(x, y, z) != colour)
                    continue;
                for (std::uint64_t q = 0; q < rule.pointCount && !found; ++q)
                    found = evaluate(q, x, y, z) ? 1 : 0;
            }
    mpiAllReduce(nullptr, &found, 1, 0, 0, 0);
    return found != 0;
}

template <class Vector>
bool nonZeroOrNaN(const Vector& v)
{
    // A NaN counts as stress, so a law that fails at rest is not mistaken for a stress-free one.
    for (Eigen::Index k = 0; k < v.size(); ++k)
        if (v[k] != 0.0 || std::isnan(v[k]))
            return true;
    return false;
}

}  // namespace

bool UMAT::hasStressAtZeroStrain() const
{
    if (!m_geometry)
        return false;
    // A slab whose store is empty answers no stress but still takes part in
    // the combined answer: returning early would leave the others waiting.
    const bool stored = stressOldStore.getVoxelCount() != 0;
    // S is not const, because the routine's state and energies are written to the stores. The
    // committed stress and old states are left as they are.
    auto& self = const_cast<UMAT&>(*this);
    const VoigtVector zero = VoigtVector::Zero();
    return anyStressAtRest(m_geometry, *m_quadratureRule, m_colour, [&](Index q, Index x, Index y, Index z) {
        if (!stored)
            return false;
        VoigtVector s;
        self.S(q, x, y, z, zero, zero, s);
        return nonZeroOrNaN(s);
    });
}

bool UMAT::hasStressAtZeroDeformation() const
{
    if (!m_geometry)
        return false;
    const bool stored = secondPKOldStore.getVoxelCount() != 0;
    auto& self = const_cast<UMAT&>(*this);
    // Old and new gradient are both the identity, so the routine sees a step without deformation
    // and answers from the committed stress and state alone.
    const Tensor3x3 identity = Tensor3x3::identity();
    return anyStressAtRest(m_geometry, *m_quadratureRule, m_colour, [&](Index q, Index x, Index y, Index z) {
        if (!stored)
            return false;
        Tensor3x3 s;
        self.SecondPKOfDeformation(q, x, y, z, identity, identity, s);
        return nonZeroOrNaN(s);
    });
}

UMATWithThermalExpansion::UMATWithThermalExpansion(std::string name, const XmlNode& parameters, int colour,
                                                   Geometry* geometry, const KeywordsElasticity* keywords,
                                                   RulePtr firstRule, RulePtr secondRule,
                                                   const std::string& compiler, const std::string& compilerOptions,
                                                   const std::string& deckFolder)
    : UMAT(std::move(name), parameters, colour, geometry, keywords, std::move(firstRule), std::move(secondRule),
           compiler, compilerOptions, deckFolder)
{
    // The parameter names are set before alphaName is used to look up the coefficient.
    setParameterNames();
    expansionCoefficient = toDouble(readParameter(parameters, alphaName, true, "", "value", "values"), 0.0);
}

void UMATWithThermalExpansion::thermalStrain(Index, Index, Index, Index, double T, VoigtVector& out)
{
    out = VoigtVector::Zero();
    // The expansion is equal in all directions and has no shear. T is used as it comes, so the
    // strain vanishes at T = 0; a coefficient of 1e-5 and T = 100 give 0.001.
    out[0] = out[1] = out[2] = expansionCoefficient * T;
}

void UMATWithThermalExpansion::thermalStrain(Index, Index, Index, Index, double T, Tensor3x3& out)
{
    out = Tensor3x3();
    // Elements 0, 4 and 8 are the diagonal of the nine-component tensor.
    out[0] = out[4] = out[8] = expansionCoefficient * T;
}

}  // namespace tessaro::fft
