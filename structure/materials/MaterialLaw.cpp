/*
 * Holds one mechanical material law as a type plus the constants of all types, and moves it
 * between settings blocks, validity checks and the numbered keys of a solver. The type decides
 * which members count: read fills those the type uses, and check, the stiffness queries, the
 * comparison and both writers switch on it again. read and write share the key lists of
 * elasticKeys, so the order inside a triple has one source. A new type has to be considered in
 * each switch, because the default branches treat an unlisted type as isotropic, as a plain
 * parameter list or as a fixed answer.
 */
#include "structure/materials/MaterialLaw.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "structure/materials/elasticity/StiffnessChecks.h"
#include "structure/materials/PropertyMapAccess.h"

#include <algorithm>

namespace tessaro {

namespace {

const QString gigaPascal = QStringLiteral("GPa");
const QString dimensionless = QStringLiteral("1");
const QString perKelvin = QStringLiteral("1/K");

// The keys of the elastic constants of one law type, each list in the order
// of the law's triple (index 0 first).
struct ElasticKeys {
    // The position in a list is the index in the triple, so reordering the keys would load values
    // into the wrong constant without any message.
    QStringList youngsModuli;
    QStringList poissonRatios;
    QStringList shearModuli;
    QStringList thermalExpansions;
};

// The lists are built once, on the first call, and the returned reference stays valid after it.
// Both hyperelastic types fall into the default branch, as they use the same constants as an
// isotropic law.
const ElasticKeys& elasticKeys(MaterialLawType type)
{
    // Poisson index 0 is the ratio inside the isotropic plane and index 1 the one between the main
    // direction and that plane; check depends on this order.
    static const ElasticKeys transverse{
        {QStringLiteral("YoungsModulus:InDirection"), QStringLiteral("YoungsModulus:Orthogonal")},
        {QStringLiteral("PoissonsRatio:PlaneOrthogonal"), QStringLiteral("PoissonsRatio:PlaneParallel")},
        {QStringLiteral("ShearModulus")},
        {QStringLiteral("ThermalExpansion:InDirection"), QStringLiteral("ThermalExpansion:Orthogonal")}};
    static const ElasticKeys orthotropic{
        {QStringLiteral("YoungsModulus:Direction1"), QStringLiteral("YoungsModulus:Direction2"),
         QStringLiteral("YoungsModulus:Direction3")},
        {QStringLiteral("PoissonsRatio:Plane12"), QStringLiteral("PoissonsRatio:Plane13"),
         QStringLiteral("PoissonsRatio:Plane23")},
        {QStringLiteral("ShearModulus:Plane12"), QStringLiteral("ShearModulus:Plane13"),
         QStringLiteral("ShearModulus:Plane23")},
        {QStringLiteral("ThermalExpansion:Direction1"), QStringLiteral("ThermalExpansion:Direction2"),
         QStringLiteral("ThermalExpansion:Direction3")}};
    // The empty shear list makes readTriple and writeTriple do nothing for the shear moduli, so an
    // isotropic law neither needs nor stores that key.
    static const ElasticKeys isotropic{
        {QStringLiteral("YoungsModulus")}, {QStringLiteral("PoissonsRatio")}, {}, {QStringLiteral("ThermalExpansion")}};
    switch (type) {
    case MaterialLawType::TransverseIsotropic:
        return transverse;
    case MaterialLawType::Orthotropic:
        return orthotropic;
    default:
        return isotropic;
    }
}

// Only as many entries as there are keys are set; the others keep their value, which is 0 after
// the reset in read. A key list must not be longer than the triple, since the index follows the
// list.
void readTriple(SettingsMap& map, const QString& prefix, const QStringList& keys, MaterialLaw::Triple& values)
{
    for (qsizetype i = 0; i < keys.size(); ++i)
        values[std::size_t(i)] = PropertyMapAccess::number(map, PropertyMapAccess::key(prefix, keys[i]));
}

void writeTriple(SettingsMap& map, const QString& prefix, const QStringList& keys, const MaterialLaw::Triple& values,
                 const QString& unit)
{
    for (qsizetype i = 0; i < keys.size(); ++i)
        map.put(PropertyMapAccess::key(prefix, keys[i]), values[std::size_t(i)], unit);
}

// Removes the blank character only, so "Yield Stress" becomes "YieldStress" while a tab would
// stay. The list comes in by value, which leaves the caller's copy unchanged until the result is
// assigned.
QStringList withoutBlanks(QStringList names)
{
    for (QString& name : names)
        name.remove(QLatin1Char(' '));
    return names;
}

// These types are described by one Young's modulus and one Poisson ratio, so check can treat them
// alike.
bool isIsotropicElastic(MaterialLawType type)
{
    return type == MaterialLawType::Isotropic || type == MaterialLawType::NeoHookIsotropic ||
           type == MaterialLawType::MooneyRivlinIsotropic;
}

}  // namespace

// The order has to match the values of MaterialLawType, because typeName and typeFromName convert
// by casting between list position and type.
const QStringList& MaterialLaw::typeNames()
{
    static const QStringList names{QStringLiteral("Isotropic"),         QStringLiteral("TransverseIsotropic"),
                                   QStringLiteral("Orthotropic"),       QStringLiteral("NeoHookIsotropic"),
                                   QStringLiteral("MooneyRivlinIsotropic"), QStringLiteral("UMAT"),
                                   QStringLiteral("CompressibleFluid"), QStringLiteral("AnisotropicTensor"),
                                   QStringLiteral("UNDEF")};
    return names;
}

// A value outside the list, such as the -1 that typeFromName can produce, gives an empty text.
QString MaterialLaw::typeName(MaterialLawType type)
{
    const auto index = qsizetype(type);
    return index >= 0 && index < typeNames().size() ? typeNames()[index] : QString();
}

// For an unknown name indexOf returns -1, which becomes a type value that no case label names. The
// switches then take their default branch, and read replaces it by Isotropic there.
MaterialLawType MaterialLaw::typeFromName(const QString& name)
{
    return MaterialLawType(std::int32_t(typeNames().indexOf(name)));
}

MaterialLaw::MaterialLaw()
{
    reset();
}

// Also the start of each read, so keys that are not fetched for a type leave empty names, zero
// moduli and the precision "double" behind rather than values of the law read before.
void MaterialLaw::reset()
{
    m_name.clear();
    m_state = PropertyState::Manual;
    m_type = MaterialLawType::Isotropic;
    m_allowThermalExpansion = true;
    m_youngsModuli = {};
    m_poissonRatios = {};
    m_shearModuli = {};
    m_thermalExpansions = {};
    m_bulkModulus = 0.0;
    m_umatFile.clear();
    m_anisotropicUmat = false;
    m_precision = QStringLiteral("double");
    m_materialLawName.clear();
    m_parameterNames.clear();
    m_parameterValues.clear();
    m_parameterDescriptions.clear();
    m_internalNames.clear();
    m_internalValues.clear();
    m_internalDescriptions.clear();
    m_anisotropicStiffness.resize(stiffnessSize, 0.0);
}

// Looks only at the constants of the current type and does not consult the state. The sign tests
// run before the eigenvalue tests, so a negative modulus is reported by name and not as an invalid
// tensor. The message is set only on failure.
bool MaterialLaw::check(QString& message) const
{
    const QString negativeYoung = QStringLiteral("The Young's Modulus is not allowed to be negative.");
    const QString negativeShear = QStringLiteral("The Shear Modulus is not allowed to be negative.");
    const Triple& e = m_youngsModuli;
    const Triple& nu = m_poissonRatios;
    const Triple& g = m_shearModuli;

    if (isIsotropicElastic(m_type)) {
        if (e[0] < 0.0) {
            message = negativeYoung;
            return false;
        }
        // Both bounds are excluded: the shear modulus E / (2 (1 + nu)) has no finite value at -1,
        // and the bulk modulus E / (3 (1 - 2 nu)) has none at 0.5. The negated form also rejects
        // NaN.
        if (!(nu[0] > -1.0 && nu[0] < 0.5)) {
            message = QStringLiteral("The Poisson ratio must be in ]-1,0.5[.");
            return false;
        }
        return true;
    }

    switch (m_type) {
    case MaterialLawType::TransverseIsotropic: {
        if (e[0] < 0.0 || e[1] < 0.0) {
            message = negativeYoung;
            return false;
        }
        if (g[0] < 0.0) {
            message = negativeShear;
            return false;
        }
        // Main direction 1; the orthogonal plane 23 is isotropic, so its shear
        // modulus follows from E2 and the in-plane Poisson ratio.
        const double g23 = e[1] / (2.0 * (1.0 + nu[0]));
        // The law is expanded to the nine orthotropic constants, ordered as E1, E2, E3, then the
        // ratios and shear moduli of the planes 12, 13 and 23. With E2 = 10 and an in-plane ratio
        // of 0.25, the last one is 10 / (2 * 1.25) = 4.
        if (!checkOrthotropicEigenvalues({e[0], e[1], e[1], nu[1], nu[1], nu[0], g[0], g[0], g23})) {
            message = QStringLiteral("The trans. isotropic material is not valid, because at least one eigen-value "
                                     "of the corresponding stiffness tensor is negative.");
            return false;
        }
        logDebug("finish stiffness-tensor check.\n");
        return true;
    }
    case MaterialLawType::Orthotropic:
        if (e[0] < 0.0 || e[1] < 0.0 || e[2] < 0.0) {
            message = negativeYoung;
            return false;
        }
        if (g[0] < 0.0 || g[1] < 0.0 || g[2] < 0.0) {
            message = negativeShear;
            return false;
        }
        // The triples already have the plane order 12, 13, 23, so they are passed on without any
        // rearrangement.
        if (!checkOrthotropicEigenvalues({e[0], e[1], e[2], nu[0], nu[1], nu[2], g[0], g[1], g[2]})) {
            message = QStringLiteral("The orthotropic material is not valid, because at least one eigen-value of the "
                                     "corresponding stiffness tensor is negative.");
            return false;
        }
        return true;
    case MaterialLawType::CompressibleFluid:
        // Zero fails here, whereas a Young's modulus of 0 passes the tests above.
        if (m_bulkModulus <= 0.0) {
            message = QStringLiteral("The Bulk Modulus K must be positive.");
            return false;
        }
        return true;
    case MaterialLawType::AnisotropicTensor:
        if (!checkStiffnessEigenvalues(m_anisotropicStiffness)) {
            message = QStringLiteral("The anisotropic stiffness tensor is not valid, because at least one its "
                                     "eigen-values is negative.");
            return false;
        }
        return true;
    default:
        break;
    }

    // UMAT and every type without constants of its own.
    if (m_parameterNames.size() != qsizetype(m_parameterValues.size())) {
        message = QStringLiteral("The number of parameter-names must be equal to the number of parameter-values.");
        return false;
    }
    // Names and values belong together by position, so their counts have to agree before they are
    // written side by side. The description lists are not counted.
    if (m_internalNames.size() != qsizetype(m_internalValues.size())) {
        message = QStringLiteral(
            "The number of inner parameter-names must be equal to the number of inner parameter-values.");
        return false;
    }
    return true;
}

// One constant different from 0 is enough. A UMAT law counts as stiff without a test, because its
// stiffness comes from the user subroutine and not from a member here.
bool MaterialLaw::hasStiffness() const
{
    const auto nonZero = [](double v) { return v != 0.0; };
    switch (m_type) {
    case MaterialLawType::UMAT:
        return true;
    case MaterialLawType::TransverseIsotropic:
        return m_youngsModuli[0] != 0.0 || m_youngsModuli[1] != 0.0;
    case MaterialLawType::Orthotropic:
        return std::any_of(m_youngsModuli.begin(), m_youngsModuli.end(), nonZero);
    case MaterialLawType::AnisotropicTensor:
        // Looks at the stored tensor entries, as the Young's moduli are not filled when a tensor
        // law is read.
        return std::any_of(m_anisotropicStiffness.begin(), m_anisotropicStiffness.end(), nonZero);
    default:
        // A compressible fluid included: its Young's modulus stays 0.
        return m_youngsModuli[0] != 0.0;
    }
}

// The steps depend on each other: the reset comes first, the type text decides whether anything
// else is read, and the expansion flag has to be known before the constants, because it controls
// whether the expansion keys are looked up. A type with a case of its own returns from the switch;
// the elastic ones go on to the shared key lists.
void MaterialLaw::read(SettingsMap& map, int release, const QString& prefix)
{
    using A = PropertyMapAccess;
    auto key = [&](const char* name) { return A::key(prefix, QLatin1String(name)); };

    reset();
    // An undefined law ends here with its name empty and only the state changed from the reset
    // values.
    const QString typeText = A::text(map, key("Type"));
    if (typeText == QLatin1String("NotDefined")) {
        m_state = PropertyState::NotDefined;
        return;
    }
    // Without a "Name" key the type text serves as the name, so a block with only the type
    // "Orthotropic" yields a law of that name.
    m_name = map.contains(key("Name")) ? map.getString(key("Name")) : typeText;

    // The flag exists from release 4 ("2015") on; laws of release 3 ("2014")
    // always expanded, older ones never.
    if (release >= 4)
        m_allowThermalExpansion = A::flag(map, key("AllowThermalExpansion"));
    else
        m_allowThermalExpansion = release == 3;

    m_type = typeFromName(typeText);
    // Every defined law gets this state, whatever its type; the Manual state from the reset does
    // not survive a successful read.
    m_state = PropertyState::FixedTemp;
    switch (m_type) {
    case MaterialLawType::UMAT:
        m_umatFile = A::text(map, key("UMATFile"));
        m_precision = A::text(map, key("Precision"));
        m_materialLawName = A::text(map, key("NameMaterialLaw"));
        m_parameterNames = A::textList(map, key("Parameters:Names"));
        m_parameterValues = A::numberList(map, key("Parameters:Values"));
        m_internalNames = A::textList(map, key("Internal:Names"));
        m_internalValues = A::numberList(map, key("Internal:Values"));
        // The description keys are looked up only from release 4 on; for older blocks both lists
        // stay empty.
        if (release >= 4) {
            m_parameterDescriptions = A::textList(map, key("Parameters:Description"));
            m_internalDescriptions = A::textList(map, key("Internal:Description"));
        }
        // The release test comes first, so the flag is not looked up in blocks before release 3,
        // and such laws count as isotropic.
        m_anisotropicUmat = release >= 3 && A::flag(map, key("AnisotropicUMAT"));
        // The names become identifiers of the user subroutine.
        m_parameterNames = withoutBlanks(m_parameterNames);
        m_internalNames = withoutBlanks(m_internalNames);
        // A UMAT law has a single expansion coefficient, kept at index 0 like that of an isotropic
        // law.
        if (m_allowThermalExpansion)
            m_thermalExpansions[0] = A::number(map, key("ThermalExpansion"));
        return;
    case MaterialLawType::CompressibleFluid:
        m_bulkModulus = A::number(map, key("BulkModulus"));
        if (m_allowThermalExpansion)
            m_thermalExpansions[0] = A::number(map, key("ThermalExpansion"));
        return;
    case MaterialLawType::AnisotropicTensor:
        m_anisotropicStiffness = A::numberList(map, key("AnisotropicTensor"));
        // A short list is filled up with zeros at its end, while a longer one keeps its additional
        // values. Testing the size first avoids cutting the list.
        if (m_anisotropicStiffness.size() < stiffnessSize)
            m_anisotropicStiffness.resize(stiffnessSize, 0.0);
        // A tensor law has one expansion coefficient per axis and borrows the three orthotropic
        // keys for them; its stiffness does not use those key lists.
        if (m_allowThermalExpansion)
            readTriple(map, prefix, elasticKeys(MaterialLawType::Orthotropic).thermalExpansions, m_thermalExpansions);
        return;
    case MaterialLawType::TransverseIsotropic:
    case MaterialLawType::Orthotropic:
    case MaterialLawType::NeoHookIsotropic:
    case MaterialLawType::MooneyRivlinIsotropic:
        break;
    // "Isotropic" itself, "UNDEF" and unknown texts all end up here. A block of the type "Foo"
    // without a name thus becomes an isotropic law named "Foo", and its constants are read from
    // the isotropic keys.
    default:
        m_type = MaterialLawType::Isotropic;
        break;
    }
    // Has to follow the switch, since the default branch may have replaced the type that selects
    // the keys.
    const ElasticKeys& keys = elasticKeys(m_type);
    readTriple(map, prefix, keys.youngsModuli, m_youngsModuli);
    readTriple(map, prefix, keys.poissonRatios, m_poissonRatios);
    readTriple(map, prefix, keys.shearModuli, m_shearModuli);
    if (m_allowThermalExpansion)
        readTriple(map, prefix, keys.thermalExpansions, m_thermalExpansions);
}

// Mirrors read: each type writes the keys that read looks up for it in release 4 or later, and the
// expansion coefficients go out only with the flag on.
void MaterialLaw::write(SettingsMap& map, const QString& prefix) const
{
    using A = PropertyMapAccess;
    auto key = [&](const char* name) { return A::key(prefix, QLatin1String(name)); };

    map.put(key("Name"), m_name, QString());
    // The name is already written at this point, although read stops at the type "NotDefined"
    // before it looks at the name.
    if (m_state == PropertyState::NotDefined) {
        map.put(key("Type"), QStringLiteral("NotDefined"), QString());
        return;
    }
    map.put(key("Type"), typeName(m_type), QString());
    map.put(key("AllowThermalExpansion"), m_allowThermalExpansion, QString());

    switch (m_type) {
    case MaterialLawType::UMAT:
        map.put(key("UMATFile"), m_umatFile, QString());
        map.put(key("AnisotropicUMAT"), m_anisotropicUmat, QString());
        map.put(key("Precision"), m_precision, QString());
        map.put(key("NameMaterialLaw"), m_materialLawName, QString());
        map.put(key("Parameters:Names"), m_parameterNames, QString());
        map.put(key("Parameters:Values"), m_parameterValues, QString());
        // The descriptions are stored as they are, even when their number differs from that of the
        // parameters.
        map.put(key("Parameters:Description"), m_parameterDescriptions, QString());
        map.put(key("Internal:Names"), m_internalNames, QString());
        map.put(key("Internal:Values"), m_internalValues, QString());
        map.put(key("Internal:Description"), m_internalDescriptions, QString());
        if (m_allowThermalExpansion)
            map.put(key("ThermalExpansion"), m_thermalExpansions[0], perKelvin);
        return;
    case MaterialLawType::CompressibleFluid:
        map.put(key("BulkModulus"), m_bulkModulus, gigaPascal);
        if (m_allowThermalExpansion)
            map.put(key("ThermalExpansion"), m_thermalExpansions[0], perKelvin);
        return;
    case MaterialLawType::AnisotropicTensor:
        map.put(key("AnisotropicTensor"), m_anisotropicStiffness, gigaPascal);
        if (m_allowThermalExpansion)
            writeTriple(map, prefix, elasticKeys(MaterialLawType::Orthotropic).thermalExpansions, m_thermalExpansions,
                        perKelvin);
        return;
    // The elastic types share the code below. UNDEF goes there too: it is stored under its own
    // type text with the isotropic keys, and read turns it into Isotropic.
    default:
        break;
    }
    const ElasticKeys& keys = elasticKeys(m_type);
    writeTriple(map, prefix, keys.youngsModuli, m_youngsModuli, gigaPascal);
    writeTriple(map, prefix, keys.poissonRatios, m_poissonRatios, dimensionless);
    writeTriple(map, prefix, keys.shearModuli, m_shearModuli, gigaPascal);
    if (m_allowThermalExpansion)
        writeTriple(map, prefix, keys.thermalExpansions, m_thermalExpansions, perKelvin);
}

// Two laws are equal when state, type, expansion flag and the constants used by that type agree
// exactly, without a tolerance. Name and descriptions do not count. With the flag off on both
// sides, different expansion coefficients do not matter, because they have no effect on the stored
// law.
bool MaterialLaw::operator==(const MaterialLaw& other) const
{
    if (m_state != other.m_state || m_type != other.m_type ||
        m_allowThermalExpansion != other.m_allowThermalExpansion)
        return false;
    const Triple& e = m_youngsModuli;
    const Triple& nu = m_poissonRatios;
    const Triple& g = m_shearModuli;
    const Triple& a = m_thermalExpansions;
    const Triple& oe = other.m_youngsModuli;
    const Triple& onu = other.m_poissonRatios;
    const Triple& og = other.m_shearModuli;
    const Triple& oa = other.m_thermalExpansions;
    const bool expansion = m_allowThermalExpansion;

    switch (m_type) {
    // Compared entry by entry, since this type uses only part of each triple; a value left in an
    // unused place must not make two laws differ.
    case MaterialLawType::TransverseIsotropic:
        return e[0] == oe[0] && e[1] == oe[1] && nu[0] == onu[0] && nu[1] == onu[1] && g[0] == og[0] &&
               (!expansion || (a[0] == oa[0] && a[1] == oa[1]));
    case MaterialLawType::Orthotropic:
        return e == oe && nu == onu && g == og && (!expansion || a == oa);
    // Parameter names and values both count and so does their order, so the same parameters listed
    // in another order make a different law.
    case MaterialLawType::UMAT:
        return m_umatFile == other.m_umatFile && m_precision == other.m_precision &&
               m_materialLawName == other.m_materialLawName && m_anisotropicUmat == other.m_anisotropicUmat &&
               (!expansion || a[0] == oa[0]) && m_parameterNames == other.m_parameterNames &&
               m_parameterValues == other.m_parameterValues && m_internalNames == other.m_internalNames &&
               m_internalValues == other.m_internalValues;
    case MaterialLawType::CompressibleFluid:
        return m_bulkModulus == other.m_bulkModulus && (!expansion || a[0] == oa[0]);
    case MaterialLawType::AnisotropicTensor:
        // The thermal expansions of a tensor law are not part of its identity.
        return m_anisotropicStiffness == other.m_anisotropicStiffness;
    // Only index 0 is relevant for the isotropic and hyperelastic laws; a shear modulus set on one
    // of them is ignored.
    default:
        return e[0] == oe[0] && nu[0] == onu[0] && (!expansion || a[0] == oa[0]);
    }
}

bool MaterialLaw::isAnisotropic() const
{
    switch (m_type) {
    case MaterialLawType::TransverseIsotropic:
    case MaterialLawType::Orthotropic:
    case MaterialLawType::AnisotropicTensor:
        return true;
    // The type alone cannot tell how a user subroutine behaves, so the flag of the record decides.
    case MaterialLawType::UMAT:
        return m_anisotropicUmat;
    default:
        return false;
    }
}

bool MaterialLaw::isHyperelastic() const
{
    return m_type == MaterialLawType::NeoHookIsotropic || m_type == MaterialLawType::MooneyRivlinIsotropic;
}

// Not the plain opposite of hasStiffness: for a compressible fluid whose Young's modulus is 0,
// both return false. Choose the one whose answer for laws without Young's moduli fits the caller.
bool MaterialLaw::hasZeroStiffness() const
{
    const auto zero = [](double v) { return v == 0.0; };
    switch (m_type) {
    case MaterialLawType::Isotropic:
    case MaterialLawType::NeoHookIsotropic:
    case MaterialLawType::MooneyRivlinIsotropic:
        return m_youngsModuli[0] == 0.0;
    case MaterialLawType::TransverseIsotropic:
        return m_youngsModuli[0] == 0.0 && m_youngsModuli[1] == 0.0;
    // All three moduli have to be 0; with 0, 0 and 5 the law still has stiffness in one direction.
    case MaterialLawType::Orthotropic:
        return std::all_of(m_youngsModuli.begin(), m_youngsModuli.end(), zero);
    case MaterialLawType::AnisotropicTensor:
        return std::all_of(m_anisotropicStiffness.begin(), m_anisotropicStiffness.end(), zero);
    // UMAT, compressible fluid, UNDEF and values outside the list never report zero stiffness.
    default:
        return false;
    }
}

namespace {

// Range the stiffness contrast assumes for laws without Young's moduli.
constexpr double assumedMinStiffness = 0.01;
// Taken together the two bounds span a ratio of 1000 / 0.01 = 100000, whatever the tensor or
// subroutine really contains.
constexpr double assumedMaxStiffness = 1000.0;

}  // namespace

// The smallest Young's modulus over the directions, so a transverse law with 12 and 3 gives 3. The
// result can be 0, as for a fluid, so a caller that divides by it has to handle that case.
double MaterialLaw::minStiffness() const
{
    const Triple& e = m_youngsModuli;
    switch (m_type) {
    case MaterialLawType::TransverseIsotropic:
        return std::min(e[0], e[1]);
    case MaterialLawType::Orthotropic:
        return std::min({e[0], e[1], e[2]});
    case MaterialLawType::UMAT:
    case MaterialLawType::AnisotropicTensor:
        return assumedMinStiffness;
    case MaterialLawType::CompressibleFluid:
        return 0.0;
    default:
        return e[0];
    }
}

// Counterpart of minStiffness with the same choice of cases, which have to stay in step: the
// transverse law with 12 and 3 gives 12 here, and a fluid gives 0 in both.
double MaterialLaw::maxStiffness() const
{
    const Triple& e = m_youngsModuli;
    switch (m_type) {
    case MaterialLawType::TransverseIsotropic:
        return std::max(e[0], e[1]);
    case MaterialLawType::Orthotropic:
        return std::max({e[0], e[1], e[2]});
    case MaterialLawType::UMAT:
    case MaterialLawType::AnisotropicTensor:
        return assumedMaxStiffness;
    case MaterialLawType::CompressibleFluid:
        return 0.0;
    default:
        return e[0];
    }
}

namespace {

// The file name part of a path, also of a path written on another system
// ("C:\dir\umat.f", "C:umat.f").
QString fileNamePart(const QString& path)
{
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (separator >= 0)
        return path.mid(separator + 1);
    // Reached only without a separator: "C:umat.f" loses its first two characters. The letter test
    // leaves a name such as "1:a" whole.
    if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter())
        return path.mid(2);
    return path;
}

// Rows separated by ";", entries by ",", each entry in 'g' with 6 digits.
QString stiffnessMatrixText(const std::vector<double>& upperTriangle)
{
    double c[6][6] = {};
    // Walks the upper triangle row by row: 6 + 5 + 4 + 3 + 2 + 1 = 21 values, so value 6 lands on
    // the diagonal of the second row. Values missing at the end count as 0, and any beyond the 21
    // are not used.
    std::size_t next = 0;
    for (int i = 0; i < 6; ++i) {
        for (int j = i; j < 6; ++j) {
            const double v = next < upperTriangle.size() ? upperTriangle[next] : 0.0;
            ++next;
            // The stiffness matrix is symmetric, so each value is mirrored and the text carries
            // all 36 entries.
            c[i][j] = c[j][i] = v;
        }
    }
    QStringList rows;
    for (int i = 0; i < 6; ++i) {
        QStringList entries;
        for (int j = 0; j < 6; ++j)
            entries << QString::number(c[i][j], 'g', 6);
        rows << entries.join(QLatin1Char(','));
    }
    return rows.join(QLatin1Char(';'));
}

}  // namespace

// Appends n to each key stem, so for n = 3 the Young's modulus of an isotropic law goes to
// "Young3". The names of types and keys are the solver's own and differ from the stored ones, for
// example "NeoHooke" for "NeoHookIsotropic". The state is not consulted, so a NotDefined law is
// written by its type like any other.
void MaterialLaw::writeSolverKeys(SettingsMap& map, int n) const
{
    const QString number = QString::number(n);
    auto key = [&](const char* stem) { return QLatin1String(stem) + number; };
    auto putNumber = [&](const char* stem, double value) { map.put(key(stem), value, QString()); };
    const bool expansion = m_allowThermalExpansion;
    // The suffix tells the solver that expansion coefficients are present: "Orthotropic" becomes
    // "OrthotropicTE". It has to follow the same flag as the Alpha keys.
    auto putType = [&](const char* solverType) {
        QString type = QLatin1String(solverType);
        if (expansion)
            type += QLatin1String("TE");
        map.put(key("Type"), type, QString());
    };
    const Triple& e = m_youngsModuli;
    const Triple& nu = m_poissonRatios;
    const Triple& g = m_shearModuli;
    const Triple& a = m_thermalExpansions;
    auto putIsotropic = [&](const char* solverType) {
        putType(solverType);
        if (expansion)
            putNumber("Alpha", a[0]);
        putNumber("Young", e[0]);
        putNumber("Poisson", nu[0]);
    };
    // Both keys are written even when there are no names, then as empty texts, and values without
    // names are dropped. Otherwise the names form one comma-separated text and the values go in as
    // a list.
    auto putNames = [&](const char* namesStem, const char* valuesStem, const QStringList& names,
                        const std::vector<double>& values) {
        if (names.isEmpty()) {
            map.put(key(namesStem), QString(), QString());
            map.put(key(valuesStem), QString(), QString());
            return;
        }
        map.put(key(namesStem), names.join(QLatin1Char(',')), QString());
        map.put(key(valuesStem), values, QString());
    };

    switch (m_type) {
    case MaterialLawType::TransverseIsotropic:
        putType("TransverseIsotropic");
        if (expansion) {
            putNumber("AlphaInDirection", a[0]);
            putNumber("AlphaOrthogonal", a[1]);
        }
        putNumber("YoungInDirection", e[0]);
        putNumber("YoungOrthogonal", e[1]);
        // Index 0 is the ratio inside the isotropic plane, stored as "PlaneOrthogonal"; swapping
        // these two lines would describe a different material.
        putNumber("PoissonsOrthogonal", nu[0]);
        putNumber("PoissonsParallel", nu[1]);
        putNumber("Shear", g[0]);
        return;
    case MaterialLawType::Orthotropic:
        putType("Orthotropic");
        if (expansion) {
            putNumber("AlphaX", a[0]);
            putNumber("AlphaY", a[1]);
            putNumber("AlphaZ", a[2]);
        }
        putNumber("YoungX", e[0]);
        putNumber("YoungY", e[1]);
        putNumber("YoungZ", e[2]);
        putNumber("PoissonsXY", nu[0]);
        putNumber("PoissonsXZ", nu[1]);
        putNumber("PoissonsYZ", nu[2]);
        putNumber("ShearXY", g[0]);
        putNumber("ShearXZ", g[1]);
        putNumber("ShearYZ", g[2]);
        return;
    case MaterialLawType::NeoHookIsotropic:
        putIsotropic("NeoHooke");
        return;
    case MaterialLawType::MooneyRivlinIsotropic:
        putIsotropic("MooneyRivlin");
        return;
    case MaterialLawType::UMAT:
        putType("UMAT");
        if (expansion)
            putNumber("Alpha", a[0]);
        // Only the file name is passed on, while the settings block keeps the full path.
        map.put(key("UMATFile"), fileNamePart(m_umatFile), QString());
        map.put(key("Precision"), m_precision, QString());
        map.put(key("NameMaterialLaw"), m_materialLawName, QString());
        // The meaning is inverted on the way: the record says anisotropic, the solver key says
        // isotropic, so a set flag is written as 0.
        map.put(key("IsoMaterialLaw"), m_anisotropicUmat ? 0 : 1, QString());
        putNames("ParametersNames", "ParametersValues", m_parameterNames, m_parameterValues);
        putNames("InternalNames", "InternalValues", m_internalNames, m_internalValues);
        return;
    case MaterialLawType::CompressibleFluid:
        putType("CompressibleFluid");
        if (expansion)
            putNumber("Alpha", a[0]);
        putNumber("BulkModulus", m_bulkModulus);
        return;
    case MaterialLawType::AnisotropicTensor:
        putType("Anisotropic");
        if (expansion) {
            putNumber("AlphaX", a[0]);
            putNumber("AlphaY", a[1]);
            putNumber("AlphaZ", a[2]);
        }
        // A tensor law is reported as not isotropic even if its entries happen to describe an
        // isotropic material.
        map.put(key("IsoMaterialLaw"), 0, QString());
        map.put(key("StiffnessMatrix"), stiffnessMatrixText(m_anisotropicStiffness), QString());
        return;
    default:
        // Isotropic, UNDEF and indices outside the list.
        putIsotropic("Isotropic");
        return;
    }
}

}  // namespace tessaro
