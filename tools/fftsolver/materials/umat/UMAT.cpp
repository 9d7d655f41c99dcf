#include "tools/fftsolver/materials/umat/UMAT.h"

#include "tools/fftsolver/geometry/Geometry.h"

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
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = in[5];
    out[4] = in[4];
    out[5] = in[3];
}

Eigen::Matrix3d tensorOf(const VoigtVector& v, bool engineering)
{
    const double f = engineering ? 0.5 : 1.0;
    Eigen::Matrix3d t;
    t << v[0], f * v[5], f * v[4], f * v[5], v[1], f * v[3], f * v[4], f * v[3], v[2];
    return t;
}

VoigtVector voigtOf(const Eigen::Matrix3d& t, bool engineering)
{
    const double f = engineering ? 2.0 : 1.0;
    VoigtVector v;
    v << t(0, 0), t(1, 1), t(2, 2), f * t(1, 2), f * t(0, 2), f * t(0, 1);
    return v;
}

// The 6 x 6 map of X -> R X R^T on Voigt vectors of one shear convention.
Matrix6 voigtMap(const Eigen::Matrix3d& r, bool engineering)
{
    Matrix6 m;
    for (int c = 0; c < 6; ++c) {
        VoigtVector unit = VoigtVector::Zero();
        unit[c] = 1.0;
        m.col(c) = voigtOf(r * tensorOf(unit, engineering) * r.transpose(), engineering);
    }
    return m;
}

VoigtVector readVoigt(const InternalVariables& store, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                      std::uint64_t z)
{
    VoigtVector v;
    for (int k = 0; k < 6; ++k)
        v[k] = *store.at(q, x, y, z, static_cast<std::uint64_t>(k));
    return v;
}

}  // namespace

UMAT::UMAT(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
           const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule, const std::string& compiler,
           const std::string& compilerOptions, const std::string& deckFolder)
    : NonlinearElasticMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule),
                               std::move(secondRule))
    , m_settings(readUmatSettings(parameters, m_name))
{
    std::fill(std::begin(m_cmname), std::end(m_cmname), ' ');
    std::memcpy(m_cmname, m_settings.materialLaw.data(),
                std::min(m_settings.materialLaw.size(), kUmatNameLength));
    m_library = std::make_unique<UmatLibrary>(m_settings, static_cast<unsigned char>(colour), compiler,
                                              compilerOptions, deckFolder);
}

void UMAT::getOutputVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names,
                              std::vector<std::string>& units)
{
    sets.clear();
    names.clear();
    units.clear();
    for (std::size_t i = 0; i < m_state.size(); ++i) {
        sets.push_back(m_state[i].get());
        names.push_back(m_settings.stateNames[i]);
        units.push_back("1");
    }
    const char* energyNames[3] = {"SSE", "SPD", "SCD"};
    for (std::size_t i = 0; i < m_energy.size(); ++i) {
        sets.push_back(m_energy[i].get());
        names.push_back(energyNames[i]);
        units.push_back("1");
    }
}

void UMAT::getRestartVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names)
{
    sets.clear();
    names.clear();
    for (std::size_t i = 0; i < m_stateOld.size(); ++i) {
        sets.push_back(m_stateOld[i].get());
        names.push_back(m_settings.stateNames[i]);
    }
}

std::uint64_t UMAT::totalNumberOfInternalVariablesPerVoxelStrain(unsigned char withLinearization) const
{
    return 2 * m_settings.stateNames.size() + 6 + (withLinearization ? 21 : 0) +
           (m_settings.keepInternalEnergy ? 3 : 0);
}

void UMAT::initInternalVariablesStrain(const Colours& colours)
{
    sizeInternalVariables(m_stressOld, 6, colours);
    m_state.clear();
    m_stateOld.clear();
    m_energy.clear();
    for (const std::string& name : m_settings.stateNames) {
        m_state.push_back(std::make_unique<InternalVariables>("UMAT_" + name + "_IV"));
        sizeInternalVariables(*m_state.back(), 1, colours);
        m_stateOld.push_back(std::make_unique<InternalVariables>("UMAT_" + name + "_old_IV"));
        sizeInternalVariables(*m_stateOld.back(), 1, colours);
    }
    if (m_settings.keepInternalEnergy)
        for (int i = 0; i < 3; ++i) {
            m_energy.push_back(std::make_unique<InternalVariables>("UMAT_internalEnergy_" + std::to_string(i) + "_IV"));
            sizeInternalVariables(*m_energy.back(), 1, colours);
        }
}

void UMAT::initializeInternalVariablesStrain(Index q, Index x, Index y, Index z)
{
    for (int k = 0; k < 6; ++k)
        *m_stressOld.at(q, x, y, z, static_cast<std::uint64_t>(k)) = 0.0;
    for (std::size_t i = 0; i < m_state.size(); ++i) {
        *m_state[i]->at(q, x, y, z, 0) = m_settings.initialStates[i];
        *m_stateOld[i]->at(q, x, y, z, 0) = m_settings.initialStates[i];
    }
    for (auto& energy : m_energy)
        *energy->at(q, x, y, z, 0) = 0.0;
}

void UMAT::frameMaps(Index x, Index y, Index z, VoigtMatrix::Entries& strainMap,
                     VoigtMatrix::Entries& stressMap) const
{
    double theta1 = 0.0, theta2 = 0.0;
    if (m_geometry) {
        const EulerAnglesImage& angles = m_geometry->eulerAnglesImage();
        if (angles.getComponents() > 0 && angles.size() > 0)
            theta1 = angles.at(0, x, y, z);
        if (angles.getComponents() > 1 && angles.size() > 0)
            theta2 = angles.at(1, x, y, z);
    }
    const Eigen::Matrix3d r = (Eigen::AngleAxisd(-theta2, Eigen::Vector3d::UnitZ()) *
                               Eigen::AngleAxisd(-theta1, Eigen::Vector3d::UnitX()))
                                  .toRotationMatrix();
    strainMap = voigtMap(r, true);
    stressMap = voigtMap(r, false);
}

template <class Real>
void UMAT::callRoutine(Index q, Index x, Index y, Index z, const VoigtVector& Eold, const VoigtVector& E,
                       VoigtVector& stress, VoigtMatrix& tangent)
{
    const std::size_t nstatv = m_state.size();
    const std::size_t nprops = m_settings.properties.size();
    // Per-call arrays on the stack (at least one element, so every address
    // is valid).
    Real* statev = static_cast<Real*>(alloca(sizeof(Real) * std::max<std::size_t>(nstatv, 1)));
    Real* props = static_cast<Real*>(alloca(sizeof(Real) * std::max<std::size_t>(nprops, 1)));
    for (std::size_t i = 0; i < nstatv; ++i)
        statev[i] = static_cast<Real>(*m_stateOld[i]->at(q, x, y, z, 0));
    for (std::size_t i = 0; i < nprops; ++i)
        props[i] = static_cast<Real>(m_settings.properties[i]);

    VoigtVector sigmaOld = readVoigt(m_stressOld, q, x, y, z);
    VoigtVector eOld = Eold, e = E;
    VoigtMatrix::Entries strainMap, stressMap;
    const bool rotated = !m_settings.isotropic;
    if (rotated) {
        frameMaps(x, y, z, strainMap, stressMap);
        sigmaOld = stressMap * sigmaOld;
        eOld = strainMap * eOld;
        e = strainMap * e;
    }
    Real stressIn[6], stran[6], dstran[6], ddsdde[36] = {}, ddsddt[6] = {}, drplde[6] = {};
    reorder(sigmaOld, stressIn);
    const VoigtVector de = VoigtVector(e - eOld);
    reorder(eOld, stran);
    reorder(de, dstran);
    Real energies[3] = {0, 0, 0};
    for (std::size_t i = 0; i < m_energy.size(); ++i)
        energies[i] = static_cast<Real>(*m_energy[i]->at(q, x, y, z, 0));
    Real time[2] = {0, 0}, dtime = static_cast<Real>(m_timeIncrement), predef = 0, dpred = 0;
    Real coords[3] = {0, 0, 0}, drot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, dfgrd0[9] = {}, dfgrd1[9] = {};
    std::int32_t ndi = 3, nshr = 3, ntens = 6, nstatv32 = static_cast<std::int32_t>(nstatv);
    std::int32_t nprops32 = static_cast<std::int32_t>(nprops);
    const auto& grid = m_geometry->realVoxelImage();
    std::int32_t noel = static_cast<std::int32_t>((x * grid.getGlobalExtentY() + y) * grid.getGlobalExtentZ() + z);
    std::int32_t npt = 0, kstep = 1, kinc = static_cast<std::int32_t>(m_loadStep + 1);
    char name[kUmatNameLength];
    std::memcpy(name, m_cmname, kUmatNameLength);
    Real zeroRpl = 0, zeroDrpldt = 0, zeroTemp = 0, zeroDtemp = 0, zeroPnewdt = 0, zeroCelent = 0;
    if constexpr (std::is_same_v<Real, double>)
        m_library->doubleRoutine()(stressIn, statev, ddsdde, &energies[0], &energies[1], &energies[2], &zeroRpl,
                                   ddsddt, drplde, &zeroDrpldt, stran, dstran, time, &dtime, &zeroTemp, &zeroDtemp,
                                   &predef, &dpred, name, &ndi, &nshr, &ntens, &nstatv32, props, &nprops32, coords,
                                   drot, &zeroPnewdt, &zeroCelent, dfgrd0, dfgrd1, &noel, &npt, nullptr, nullptr,
                                   &kstep, &kinc);
    else
        m_library->singleRoutine()(stressIn, statev, ddsdde, &energies[0], &energies[1], &energies[2], &zeroRpl,
                                   ddsddt, drplde, &zeroDrpldt, stran, dstran, time, &dtime, &zeroTemp, &zeroDtemp,
                                   &predef, &dpred, name, &ndi, &nshr, &ntens, &nstatv32, props, &nprops32, coords,
                                   drot, &zeroPnewdt, &zeroCelent, dfgrd0, dfgrd1, &noel, &npt, nullptr, nullptr,
                                   &kstep, &kinc);

    for (std::size_t i = 0; i < nstatv; ++i)
        *m_state[i]->at(q, x, y, z, 0) = static_cast<double>(statev[i]);
    for (std::size_t i = 0; i < m_energy.size(); ++i)
        *m_energy[i]->at(q, x, y, z, 0) = static_cast<double>(energies[i]);
    Matrix6 c;
    for (int k = 0; k < 36; ++k)
        c.data()[k] = static_cast<double>(ddsdde[k]);
    c.row(3).swap(c.row(5));
    c.col(3).swap(c.col(5));
    double back[6];
    for (int k = 0; k < 6; ++k)
        back[k] = static_cast<double>(stressIn[k]);
    reorder(back, stress);
    if (rotated) {
        const Matrix6 stressBack = Eigen::PartialPivLU<Matrix6>(stressMap).inverse();
        stress = stressBack * stress;
        c = stressBack * c * strainMap;
    }
    tangent.entries() = c;
}

void UMAT::evaluateStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eold, const VoigtVector& E,
                          VoigtVector& stress, VoigtMatrix& tangent)
{
    if (m_settings.precision == 0)
        callRoutine<float>(q, x, y, z, Eold, E, stress, tangent);
    else
        callRoutine<double>(q, x, y, z, Eold, E, stress, tangent);
}

void UMAT::S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E, VoigtVector& out)
{
    VoigtMatrix tangent;
    evaluateStrain(q, x, y, z, Eref, E, out, tangent);
}

VoigtMatrix UMAT::getCVoigtOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E)
{
    VoigtVector stress;
    VoigtMatrix tangent;
    evaluateStrain(q, x, y, z, Eref, E, stress, tangent);
    return tangent;
}

void UMAT::updateInternalVariablesStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                         const VoigtVector& E)
{
    VoigtVector stress;
    VoigtMatrix tangent;
    evaluateStrain(q, x, y, z, Eref, E, stress, tangent);
    for (int k = 0; k < 6; ++k)
        *m_stressOld.at(q, x, y, z, static_cast<std::uint64_t>(k)) = stress[k];
    for (std::size_t i = 0; i < m_state.size(); ++i)
        *m_stateOld[i]->at(q, x, y, z, 0) = *m_state[i]->at(q, x, y, z, 0);
}

bool UMAT::hasStressAtZeroStrain() const
{
    if (!m_geometry || m_stressOld.getVoxelCount() == 0)
        return false;
    auto& self = const_cast<UMAT&>(*this);
    const auto& grid = m_geometry->realVoxelImage();
    const VoigtVector zero = VoigtVector::Zero();
    for (std::uint64_t x = grid.getSlabStartX(); x < grid.getSlabEndX(); ++x)
        for (std::uint64_t y = 0; y < grid.getGlobalExtentY(); ++y)
            for (std::uint64_t z = 0; z < grid.getGlobalExtentZ(); ++z) {
                if (grid.at(x, y, z) != m_colour)
                    continue;
                for (std::uint64_t q = 0; q < m_quadratureRule->pointCount; ++q) {
                    VoigtVector s;
                    self.S(q, x, y, z, zero, zero, s);
                    for (int k = 0; k < 6; ++k)
                        if (s[k] != 0.0 || std::isnan(s[k]))
                            return true;
                }
            }
    return false;
}

}  // namespace tessaro::fft
