#pragma once

#include "tools/fftsolver/input/XmlNode.h"

#include <Eigen/Core>

#include <string>

namespace tessaro::fft {

// A 6 x 6 stiffness or compliance in Voigt order XX, YY, ZZ, YZ, XZ, XY
// (engineering shear strains). A plain Eigen matrix: the tensors library
// sits above this one.
using Voigt6x6 = Eigen::Matrix<double, 6, 6>;

// The elastic law of one material colour, as far as the linear laws need it:
// its stiffness and compliance in Voigt form and the questions the material
// table asks before it averages or homogenises. A rigid law has no finite
// stiffness, a soft one (E = 0) no finite compliance.
class ElasticMaterial
{
public:
    ElasticMaterial(std::string name, unsigned char colour)
        : m_name(std::move(name))
        , m_colour(colour)
    {
    }
    virtual ~ElasticMaterial() = default;
    ElasticMaterial(const ElasticMaterial&) = delete;
    ElasticMaterial& operator=(const ElasticMaterial&) = delete;

    const std::string& name() const { return m_name; }
    unsigned char colour() const { return m_colour; }

    virtual bool isRigid() const { return false; }
    virtual bool isSoft() const { return false; }
    // Composite-voxel laws answer yes; the table's walks pass over them.
    virtual bool isHybrid() const { return false; }
    // Stress proportional to strain, whatever the formulation.
    virtual bool isLinear() const = 0;
    // Whether the law is linear in the formulation word ("Strain", "Stress",
    // "Polarization", "Eigenstrain", "DeformationGradient"; others: no).
    virtual bool isLinearIn(const std::string& formulation) const;
    virtual bool hasThermalExpansion() const { return false; }

    // Engineering strain to stress, and back.
    virtual Voigt6x6 stiffness() const = 0;
    virtual Voigt6x6 compliance() const = 0;

private:
    std::string m_name;
    unsigned char m_colour;
};

// Young's modulus "E" and Poisson's ratio "nu" of its parameter element;
// the Lame constants follow from them.
class IsotropicLinearElasticMaterial : public ElasticMaterial
{
public:
    // The reference material of the schemes: all constants zero.
    IsotropicLinearElasticMaterial();
    IsotropicLinearElasticMaterial(const std::string& name, const XmlNode& parameters, unsigned char colour);

    // Sets lambda and mu and derives E and nu from them.
    void setLameParameters(double lambda, double mu);

    bool isSoft() const override { return m_youngsModulus == 0.0; }
    bool isLinear() const override { return true; }
    Voigt6x6 stiffness() const override;
    // Only for E != 0; a soft law's compliance is infinite.
    Voigt6x6 compliance() const override;

    double youngsModulus() const { return m_youngsModulus; }
    double poissonRatio() const { return m_poisson; }
    double lambda() const { return m_lambda; }
    double mu() const { return m_mu; }

private:
    void setEngineeringConstants(double youngsModulus, double poisson);

    double m_youngsModulus = 0.0;
    double m_poisson = 0.0;
    double m_lambda = 0.0;
    double m_mu = 0.0;
};

// Infinitely stiff: no strain, whatever the stress. It reads no parameters.
class RigidMaterial : public ElasticMaterial
{
public:
    RigidMaterial(const std::string& name, unsigned char colour)
        : ElasticMaterial(name, colour)
    {
    }
    bool isRigid() const override { return true; }
    bool isLinear() const override { return true; }
    // The stiffness is infinite; the compliance is zero.
    Voigt6x6 stiffness() const override;
    Voigt6x6 compliance() const override { return Voigt6x6::Zero(); }
};

// No stiffness at all (a pore): no stress, whatever the strain.
class SoftMaterial : public ElasticMaterial
{
public:
    SoftMaterial(const std::string& name, unsigned char colour)
        : ElasticMaterial(name, colour)
    {
    }
    bool isSoft() const override { return true; }
    bool isLinear() const override { return true; }
    Voigt6x6 stiffness() const override { return Voigt6x6::Zero(); }
    // The compliance is infinite.
    Voigt6x6 compliance() const override;
};

}  // namespace tessaro::fft
