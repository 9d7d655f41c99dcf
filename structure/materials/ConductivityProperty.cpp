#include "structure/materials/ConductivityProperty.h"

#include "core/settings/SettingsMap.h"
#include "structure/materials/PropertyMapAccess.h"
#include "structure/materials/ValueAgreement.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace tessaro {

namespace {

constexpr QLatin1String isotropic("Isotropic");
constexpr QLatin1String transverseIsotropic("TransverseIsotropic");
constexpr QLatin1String orthotropic("Orthotropic");
constexpr QLatin1String parameterNone("None");
constexpr QLatin1String parameterTemperature("Temperature");
constexpr QLatin1String thermalUnit("W/(m K)");
constexpr QLatin1String electricalUnit("S/m");

}  // namespace

ConductivityProperty::ConductivityProperty() : m_unit(thermalUnit)
{
    reset();
}

double ConductivityProperty::value(int component)
{
    assert(component >= 0 && component < 3);
    if (component < 0 || component > 2)
        return 0.0;
    return m_values.value()[std::size_t(component)];
}

void ConductivityProperty::setIsotropic(double k)
{
    m_type = isotropic;
    m_values.setValue({k, k, k});
}

void ConductivityProperty::setTransverseIsotropic(double kMain, double kOrth)
{
    m_type = transverseIsotropic;
    m_values.setValue({kMain, kOrth, kOrth});
}

void ConductivityProperty::setOrthotropic(double k1, double k2, double k3)
{
    m_type = orthotropic;
    m_values.setValue({k1, k2, k3});
}

void ConductivityProperty::reset()
{
    m_type = isotropic;
    m_name = QStringLiteral("Undefined");
    m_parameter = parameterNone;
    m_values.reset();
}

bool ConductivityProperty::check(QString& message)
{
    if (state() == PropertyState::NotDefined)
        return true;
    if (m_type != isotropic && m_type != transverseIsotropic && m_type != orthotropic) {
        message = QStringLiteral("The type must be 'Isotropic', 'TransverseIsotropic' or 'Orthotropic'.");
        return false;
    }
    if (table().isEmpty()) {
        message = QStringLiteral("No conductivity value specified.");
        return false;
    }
    constexpr QLatin1String mainMessage("A negative conductivity in the main direction is not allowed.");
    const QString perpendicularMessage =
        QStringLiteral("A negative conductivity perpendicular to the main direction is not allowed.");
    // Zero passes; only negative values are refused.
    if (m_type == isotropic) {
        if (value(0) < 0.0) {
            message = QStringLiteral("A negative conductivity is not allowed.");
            return false;
        }
    } else {
        if (value(0) < 0.0) {
            message = mainMessage;
            return false;
        }
        if (value(1) < 0.0 || (m_type == orthotropic && value(2) < 0.0)) {
            message = perpendicularMessage;
            return false;
        }
    }
    if (m_parameter != parameterTemperature && m_parameter != parameterNone) {
        message = QStringLiteral("The 'Parameter' must be 'None' or 'Temperature'.");
        return false;
    }
    return true;
}

void ConductivityProperty::resetForPrefix(const QString& prefix)
{
    reset();
    // Only the bare block name "Electrical" marks an electrical conductivity.
    m_unit = prefix == QLatin1String("Electrical") ? electricalUnit : thermalUnit;
}

void ConductivityProperty::read(SettingsMap& map, int release, const QString& prefix)
{
    using A = PropertyMapAccess;
    resetForPrefix(prefix);

    // The conductivity of a porous material belongs to the fluid in its pores.
    const QString parent = A::parentPrefix(prefix);
    const QString parentType = A::key(parent, QStringLiteral("Type"));
    if (map.contains(parentType) && map.getString(parentType) == QLatin1String("Porous"))
        m_name = A::text(map, A::key(parent, QStringLiteral("Fluid")));

    PropertyState sentinel = PropertyState::Manual;
    Values v{};
    if (release < 5) {
        m_type = isotropic;
        const QString beta = A::key(prefix, QStringLiteral("Beta"));
        if (parsePropertySentinel(A::text(map, beta), sentinel)) {
            m_values.setState(sentinel);
            return;
        }
        const double k = A::number(map, beta);
        v = {k, k, k};
    } else {
        const QString type = A::text(map, A::key(prefix, QStringLiteral("Type")));
        if (parsePropertySentinel(type, sentinel)) {
            m_values.setState(sentinel);
            return;
        }
        m_type = type;
        if (type == orthotropic) {
            v = {A::number(map, A::key(prefix, QStringLiteral("Beta:InDirection"))),
                 A::number(map, A::key(prefix, QStringLiteral("Beta:Orthogonal1"))),
                 A::number(map, A::key(prefix, QStringLiteral("Beta:Orthogonal2")))};
        } else if (type == transverseIsotropic) {
            const double main = A::number(map, A::key(prefix, QStringLiteral("Beta:InDirection")));
            const double orth = A::number(map, A::key(prefix, QStringLiteral("Beta:Orthogonal")));
            v = {main, orth, orth};
        } else {
            m_type = isotropic;
            const double k = A::number(map, A::key(prefix, QStringLiteral("Beta")));
            v = {k, k, k};
        }
    }
    m_values.assign(PropertyState::Manual, TemperatureTable<Values>::defaultTemperature,
                    Table{{TemperatureTable<Values>::defaultTemperature, v}});
}

void ConductivityProperty::write(SettingsMap& map, const QString& prefix)
{
    using A = PropertyMapAccess;
    // The look-up first, so that a table record whose temperature has left
    // its table is written as such rather than as a conductivity of 0.
    const Values v = m_values.value();
    const QString typeKey = A::key(prefix, QStringLiteral("Type"));
    if (isPropertySentinelState(state())) {
        map.put(typeKey, propertyStateSentinel(state()), QString());
        return;
    }
    map.put(typeKey, m_type, QString());
    if (m_type == orthotropic) {
        map.put(A::key(prefix, QStringLiteral("Beta:InDirection")), v[0], m_unit);
        map.put(A::key(prefix, QStringLiteral("Beta:Orthogonal1")), v[1], m_unit);
        map.put(A::key(prefix, QStringLiteral("Beta:Orthogonal2")), v[2], m_unit);
    } else if (m_type == transverseIsotropic) {
        map.put(A::key(prefix, QStringLiteral("Beta:InDirection")), v[0], m_unit);
        map.put(A::key(prefix, QStringLiteral("Beta:Orthogonal")), v[1], m_unit);
    } else {
        map.put(A::key(prefix, QStringLiteral("Beta")), v[0], m_unit);
    }
}

void ConductivityProperty::readDataBase(SettingsMap& map, int release, const QString& prefix)
{
    using A = PropertyMapAccess;
    resetForPrefix(prefix);
    A::PrefixScope scope(map, prefix);

    constexpr QLatin1String nameKey("Name");
    m_name = map.contains(nameKey) ? map.getString(nameKey) : QStringLiteral("Undefined");
    constexpr QLatin1String parameterKey("Parameter");
    m_parameter = map.contains(parameterKey) ? map.getString(parameterKey) : parameterTemperature;
    m_type = release >= 5 ? A::text(map, QStringLiteral("Type")) : isotropic;

    QStringList valueKeys;
    if (m_type == orthotropic) {
        valueKeys << QStringLiteral("Conductivity:InDirection") << QStringLiteral("Conductivity:Orthogonal1")
                  << QStringLiteral("Conductivity:Orthogonal2");
    } else if (m_type == transverseIsotropic) {
        valueKeys << QStringLiteral("Conductivity:InDirection") << QStringLiteral("Conductivity:Orthogonal")
                  << QStringLiteral("Conductivity:Orthogonal");
    } else {
        // Any other text, a missing key included, is an isotropic entry.
        m_type = isotropic;
        valueKeys << QStringLiteral("Conductivity") << QStringLiteral("Conductivity") << QStringLiteral("Conductivity");
    }

    if (m_parameter == parameterTemperature) {
        const std::vector<double> temperatures = A::numberList(map, QStringLiteral("Temperature"));
        std::array<std::vector<double>, 3> lists;
        std::size_t rows = temperatures.size();
        for (std::size_t c = 0; c < 3; ++c) {
            lists[c] = A::numberList(map, valueKeys[qsizetype(c)]);
            rows = std::min(rows, lists[c].size());
        }
        Table table;
        table.reserve(rows);
        for (std::size_t i = 0; i < rows; ++i)
            table.emplace_back(temperatures[i], Values{lists[0][i], lists[1][i], lists[2][i]});
        m_values.assign(PropertyState::TempRange, temperature(), std::move(table));
    } else {
        Values v{};
        for (std::size_t c = 0; c < 3; ++c)
            v[c] = A::number(map, valueKeys[qsizetype(c)]);
        m_values.assign(PropertyState::FixedTemp, temperature(),
                        Table{{TemperatureTable<Values>::defaultTemperature, v}});
    }
}

void ConductivityProperty::writeDataBase(SettingsMap& map, const QString& prefix)
{
    PropertyMapAccess::PrefixScope scope(map, prefix);

    if (m_name.isEmpty())
        m_name = QStringLiteral("Undefined");
    if (m_name != QLatin1String("Undefined"))
        map.put(QStringLiteral("Name"), m_name, QString());
    map.put(QStringLiteral("Parameter"), m_parameter, QString());
    map.put(QStringLiteral("Type"), m_type, QString());
    constexpr QLatin1String conductivity("Conductivity");
    if (map.contains(conductivity))
        map.remove(conductivity);

    // Components written per type: main, first and second orthogonal.
    QStringList keys;
    if (m_type == orthotropic)
        keys << QStringLiteral("Conductivity:InDirection") << QStringLiteral("Conductivity:Orthogonal1")
             << QStringLiteral("Conductivity:Orthogonal2");
    else if (m_type == transverseIsotropic)
        keys << QStringLiteral("Conductivity:InDirection") << QStringLiteral("Conductivity:Orthogonal");
    else
        keys << conductivity;

    if (m_parameter == parameterTemperature) {
        std::vector<double> temperatures;
        std::array<std::vector<double>, 3> lists;
        for (const auto& row : table().table()) {
            temperatures.push_back(row.first);
            for (std::size_t c = 0; c < 3; ++c)
                lists[c].push_back(row.second[c]);
        }
        map.put(QStringLiteral("Temperature"), temperatures, QStringLiteral("Celsius"));
        for (qsizetype c = 0; c < keys.size(); ++c)
            map.put(keys[c], lists[std::size_t(c)], m_unit);
    } else {
        const Values v = m_values.value();
        for (qsizetype c = 0; c < keys.size(); ++c)
            map.put(keys[c], v[std::size_t(c)], m_unit);
    }
}

bool ConductivityProperty::matches(ConductivityProperty other)
{
    if (m_type != other.m_type)
        return false;
    const int components = m_type == orthotropic ? 3 : m_type == transverseIsotropic ? 2 : 1;
    for (int i = 0; i < components; ++i) {
        if (!valuesAgree(other.value(i), value(i)))
            return false;
    }
    return true;
}

void ConductivityProperty::writeSolverKeys(SettingsMap& map, int n)
{
    const QString number = QString::number(n);
    auto key = [&](const char* stem) { return QLatin1String(stem) + number; };
    if (m_type == orthotropic) {
        map.put(key("Type"), QStringLiteral("OrthotropicHeat"), QString());
        map.put(key("ConductivityX"), value(0), QString());
        map.put(key("ConductivityY"), value(1), QString());
        map.put(key("ConductivityZ"), value(2), QString());
        return;
    }
    // The solver has no isotropic heat law: equal values stand for one.
    map.put(key("Type"), QStringLiteral("TransverseIsotropicHeat"), QString());
    map.put(key("ConductivityInDirection"), value(0), QString());
    map.put(key("ConductivityOrthogonal"), value(1), QString());
}

}  // namespace tessaro
