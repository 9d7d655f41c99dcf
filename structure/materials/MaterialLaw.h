#pragma once

#include "structure/materials/PropertyState.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

class SettingsMap;

// Index into MaterialLaw::typeNames(); the values are stored and compared as
// numbers. Unknown stands for a "Type" text that is not in the list.
enum class MaterialLawType : std::int32_t {
    Unknown = -1,
    Isotropic = 0,
    TransverseIsotropic = 1,
    Orthotropic = 2,
    NeoHookIsotropic = 3,
    MooneyRivlinIsotropic = 4,
    UMAT = 5,
    CompressibleFluid = 6,
    AnisotropicTensor = 7,
    UNDEF = 8,  // never kept: reading it gives Isotropic
};

// One mechanical material law of a constituent material. Moduli and stiffness
// values are in GPa, Poisson ratios dimensionless, thermal expansion
// coefficients in 1/K; all are stored as given. The triples are numbered as
// the law's constants, index 0 holding constant 1:
// - Young's moduli: Isotropic (and the hyperelastic laws) use 0; transverse
//   isotropy 0 in the main direction and 1 orthogonal to it; orthotropy the
//   directions 1 to 3.
// - Poisson ratios: transverse isotropy 0 in the plane orthogonal to the main
//   direction and 1 in the planes parallel to it; orthotropy the planes 12,
//   13 and 23.
// - shear moduli: transverse isotropy 0; orthotropy the planes 12, 13, 23.
// - thermal expansions: as the Young's moduli (AnisotropicTensor: the three
//   directions); used only while the thermal-expansion flag is set.
class MaterialLaw {
public:
    using Triple = std::array<double, 3>;

    // The upper triangle of the symmetric 6x6 Voigt stiffness matrix.
    static constexpr std::size_t stiffnessSize = 21;

    // "Isotropic", "TransverseIsotropic", ..., "UNDEF" in index order.
    static const QStringList& typeNames();
    // The name of a type; empty for an index outside the list.
    static QString typeName(MaterialLawType type);
    // Unknown for a text that is not in the list (exact, with case).
    static MaterialLawType typeFromName(const QString& name);

    MaterialLaw();

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    PropertyState state() const { return m_state; }
    void setState(PropertyState state) { m_state = state; }
    MaterialLawType type() const { return m_type; }
    void setType(MaterialLawType type) { m_type = type; }
    bool allowThermalExpansion() const { return m_allowThermalExpansion; }
    void setAllowThermalExpansion(bool on) { m_allowThermalExpansion = on; }

    const Triple& youngsModuli() const { return m_youngsModuli; }
    void setYoungsModuli(const Triple& values) { m_youngsModuli = values; }
    const Triple& poissonRatios() const { return m_poissonRatios; }
    void setPoissonRatios(const Triple& values) { m_poissonRatios = values; }
    const Triple& shearModuli() const { return m_shearModuli; }
    void setShearModuli(const Triple& values) { m_shearModuli = values; }
    const Triple& thermalExpansions() const { return m_thermalExpansions; }
    void setThermalExpansions(const Triple& values) { m_thermalExpansions = values; }
    // C11 ... C16, C22 ... C26, ..., C66.
    const std::vector<double>& anisotropicStiffness() const { return m_anisotropicStiffness; }
    void setAnisotropicStiffness(std::vector<double> values) { m_anisotropicStiffness = std::move(values); }
    double bulkModulus() const { return m_bulkModulus; }
    void setBulkModulus(double value) { m_bulkModulus = value; }

    // User material subroutine.
    const QString& umatFile() const { return m_umatFile; }
    void setUmatFile(const QString& file) { m_umatFile = file; }
    bool anisotropicUmat() const { return m_anisotropicUmat; }
    void setAnisotropicUmat(bool on) { m_anisotropicUmat = on; }
    const QString& precision() const { return m_precision; }
    void setPrecision(const QString& precision) { m_precision = precision; }
    const QString& materialLawName() const { return m_materialLawName; }
    void setMaterialLawName(const QString& name) { m_materialLawName = name; }
    const QStringList& parameterNames() const { return m_parameterNames; }
    void setParameterNames(const QStringList& names) { m_parameterNames = names; }
    const std::vector<double>& parameterValues() const { return m_parameterValues; }
    void setParameterValues(std::vector<double> values) { m_parameterValues = std::move(values); }
    const QStringList& parameterDescriptions() const { return m_parameterDescriptions; }
    void setParameterDescriptions(const QStringList& texts) { m_parameterDescriptions = texts; }
    const QStringList& internalNames() const { return m_internalNames; }
    void setInternalNames(const QStringList& names) { m_internalNames = names; }
    const std::vector<double>& internalValues() const { return m_internalValues; }
    void setInternalValues(std::vector<double> values) { m_internalValues = std::move(values); }
    const QStringList& internalDescriptions() const { return m_internalDescriptions; }
    void setInternalDescriptions(const QStringList& texts) { m_internalDescriptions = texts; }

    // Back to the defaults; the stiffness vector is only brought to 21
    // entries, keeping the values already present.
    void reset();

    // Validity of the constants of the law's type (the state is not looked
    // at); the law itself never changes.
    bool check(QString& message) const;
    // Whether the law describes a material with stiffness; stress load cases
    // need one.
    bool hasStiffness() const;

    // The law block under the prefix (full keys; the prefix stack is left
    // alone), the same in the material and the data-base form. The reader
    // takes the release index of the map's text.
    void read(SettingsMap& map, int release, const QString& prefix);
    void write(SettingsMap& map, const QString& prefix) const;

    // State, type and thermal-expansion flag, then the constants of the type
    // (thermal expansions only while the flag is set), compared exactly.
    // Names and descriptions are not compared.
    bool operator==(const MaterialLaw& other) const;
    bool operator!=(const MaterialLaw& other) const { return !(*this == other); }

    // An orientation input is needed for these laws.
    bool isAnisotropic() const;
    bool isHyperelastic() const;
    // All stiffness constants of the type are exactly 0 (never for UMAT and
    // fluids).
    bool hasZeroStiffness() const;
    // The range of the Young's moduli of the type, for the stiffness contrast
    // of a structure; user and tensor laws give the fixed range 0.01 to 1000.
    double minStiffness() const;
    double maxStiffness() const;

    // The keys of the FFT solver for material number n ("Type"n, ...).
    void writeSolverKeys(SettingsMap& map, int n) const;

private:
    QString m_name;
    PropertyState m_state = PropertyState::Manual;
    MaterialLawType m_type = MaterialLawType::Isotropic;
    bool m_allowThermalExpansion = true;
    Triple m_youngsModuli{};
    Triple m_poissonRatios{};
    Triple m_shearModuli{};
    std::vector<double> m_anisotropicStiffness;
    Triple m_thermalExpansions{};
    QString m_umatFile;
    bool m_anisotropicUmat = false;
    QString m_precision;
    QString m_materialLawName;
    QStringList m_parameterNames;
    std::vector<double> m_parameterValues;
    QStringList m_parameterDescriptions;
    QStringList m_internalNames;
    std::vector<double> m_internalValues;
    QStringList m_internalDescriptions;
    double m_bulkModulus = 0.0;
};

}  // namespace tessaro
