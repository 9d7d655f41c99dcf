/*
 * Gives callers one interface for heat-conduction laws: they ask for a conductivity matrix and for
 * two flags that mark limiting cases. The base class keeps the name and colour, fixed at
 * construction, and a derived class supplies the matrix.
 */
#pragma once

#include "tools/fftsolver/input/XmlNode.h"

#include <Eigen/Core>

#include <string>

namespace tessaro::fft {

// The heat-conduction law of one colour: its 3 x 3 conductivity.
class HeatMaterial
{
public:
    HeatMaterial(std::string name, unsigned char colour)
        : m_name(std::move(name))
        , m_colour(colour)
    {
    }
    // Virtual, so that deleting a derived law through a HeatMaterial pointer also runs the derived
    // destructor.
    virtual ~HeatMaterial() = default;
    HeatMaterial(const HeatMaterial&) = delete;
    HeatMaterial& operator=(const HeatMaterial&) = delete;

    const std::string& name() const { return m_name; }
    unsigned char colour() const { return m_colour; }
    virtual bool isIsolating() const { return false; }
    virtual bool isPerfectConducting() const { return false; }
    virtual Eigen::Matrix3d conductivity() const = 0;

private:
    std::string m_name;
    unsigned char m_colour;
};

// Conductivity "kappa" times the identity (0 without the parameter).
class IsotropicLinearHeatMaterial : public HeatMaterial
{
public:
    IsotropicLinearHeatMaterial(const std::string& name, const XmlNode& parameters, unsigned char colour);
    // For example, kappa = 2 gives 2 on the diagonal and 0 elsewhere.
    Eigen::Matrix3d conductivity() const override { return m_kappa * Eigen::Matrix3d::Identity(); }
    double kappa() const { return m_kappa; }

private:
    double m_kappa = 0.0;
};

// No heat flows through it; it reads no parameters.
class IsolatingMaterial : public HeatMaterial
{
public:
    IsolatingMaterial(const std::string& name, unsigned char colour)
        : HeatMaterial(name, colour)
    {
    }
    bool isIsolating() const override { return true; }
    // This matrix has no inverse, so code that needs a resistivity must test isIsolating() first.
    Eigen::Matrix3d conductivity() const override { return Eigen::Matrix3d::Zero(); }
};

}  // namespace tessaro::fft
