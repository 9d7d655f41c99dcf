/*
 * Holds a permeability as a type text plus a temperature table with three components per row, and
 * carries it to and from a settings map. The setters and read() fill the table; component(),
 * check(), write() and matchesDataBase() get values back through the table's look-up. That look-up
 * can move a TempRange record to NotDefined or OutOfRange, so even reading methods may change the
 * state, and the moment at which the state is tested matters.
 */
#include "structure/materials/PermeabilityProperty.h"

#include "core/settings/SettingsMap.h"
#include "structure/materials/PropertyMapAccess.h"
#include "structure/materials/ValueAgreement.h"

#include <cassert>

namespace tessaro {

namespace {

constexpr QLatin1String isotropic("Isotropic");
constexpr QLatin1String anisotropic("Anisotropic");
constexpr QLatin1String unit("m^2");

}  // namespace

// Not const, because the look-up may change the state. A NotDefined or OutOfRange record gives 0
// here, so a caller that must tell this from a real zero has to ask state() after the call.
double PermeabilityProperty::component(int i)
{
    assert(i >= 0 && i < 3);
    // With asserts compiled out, a bad index yields 0 without a look-up, so the state stays as it
    // was.
    if (i < 0 || i > 2)
        return 0.0;
    return m_values.value()[std::size_t(i)];
}

// Replaces the whole table by one row at the current temperature, so earlier rows are lost. An
// OutOfRange record becomes TempRange, since the new row lies at that temperature, while a
// NotDefined one keeps its state and its look-ups still yield 0.
void PermeabilityProperty::setIsotropic(double k)
{
    m_type = isotropic;
    m_values.setValue({k, k, k});
}

void PermeabilityProperty::setAnisotropic(double kx, double ky, double kz)
{
    m_type = anisotropic;
    m_values.setValue({kx, ky, kz});
}

void PermeabilityProperty::reset()
{
    m_type = isotropic;
    m_values.reset();
}

// Writes the message only on failure. A NotDefined record passes before its type is looked at,
// because it has no value to judge.
bool PermeabilityProperty::check(QString& message)
{
    if (state() == PropertyState::NotDefined)
        return true;
    if (m_type != isotropic && m_type != anisotropic) {
        message = QStringLiteral("The type must be 'Isotropic' or 'Anisotropic'.");
        return false;
    }
    // An isotropic record holds kx in all three components, so only kx counts.
    const int components = m_type == isotropic ? 1 : 3;
    for (int i = 0; i < components; ++i) {
        // The look-up gives 0 outside the table, which passes. For the anisotropic values 1e-12,
        // -1e-13, 0 the loop stops at i = 1.
        if (component(i) < 0.0) {
            message = QStringLiteral("A negative 'Permeability' is not allowed.");
            return false;
        }
    }
    return true;
}

// The "Type" key carries either a type or a state text, so it is read first and decides which
// other keys are looked up.
void PermeabilityProperty::read(SettingsMap& map, int /*release*/, const QString& prefix)
{
    using A = PropertyMapAccess;
    // The sentinel branch below returns early and relies on this: the record then has the
    // isotropic type and a single zero row at 20 degrees.
    reset();
    const QString type = A::text(map, A::key(prefix, QStringLiteral("Type")));
    PropertyState sentinel = PropertyState::Manual;
    if (parsePropertySentinel(type, sentinel)) {
        m_values.setState(sentinel);
        return;
    }
    // Kept even when unknown or empty, so that check() can report it; such a record takes its
    // value from the single "Permeability" key.
    m_type = type;
    Values k{};
    if (type == anisotropic) {
        k = {A::number(map, A::key(prefix, QStringLiteral("PermeabilityX"))),
             A::number(map, A::key(prefix, QStringLiteral("PermeabilityY"))),
             A::number(map, A::key(prefix, QStringLiteral("PermeabilityZ")))};
    } else {
        const double v = A::number(map, A::key(prefix, QStringLiteral("Permeability")));
        k = {v, v, v};
    }
    // The state is Manual, so the look-up returns this one row whatever temperature is set later.
    m_values.assign(PropertyState::Manual, TemperatureTable<Values>::defaultTemperature,
                    Table{{TemperatureTable<Values>::defaultTemperature, k}});
}

// Writes the value at the current temperature, not the table: a TempRange record with several rows
// comes back from read() as a Manual record with one.
void PermeabilityProperty::write(SettingsMap& map, const QString& prefix)
{
    using A = PropertyMapAccess;
    // The look-up first, so that a temperature outside the table is written
    // as such rather than as a permeability of 0.
    const Values k = m_values.value();
    const QString typeKey = A::key(prefix, QStringLiteral("Type"));
    // Only the sentinel goes out, under "Type", where read() expects it; no permeability key is
    // put.
    if (isPropertySentinelState(state())) {
        map.put(typeKey, propertyStateSentinel(state()), QString());
        return;
    }
    map.put(typeKey, m_type, QString());
    if (m_type == anisotropic) {
        map.put(A::key(prefix, QStringLiteral("PermeabilityX")), k[0], QString(unit));
        map.put(A::key(prefix, QStringLiteral("PermeabilityY")), k[1], QString(unit));
        map.put(A::key(prefix, QStringLiteral("PermeabilityZ")), k[2], QString(unit));
    } else {
        map.put(A::key(prefix, QStringLiteral("Permeability")), k[0], QString(unit));
    }
}

// The material comes by value, so state changes made by its look-ups stay in the copy; those of
// this record persist.
bool PermeabilityProperty::matchesDataBase(PermeabilityProperty material, QString& message,
                                           const QString& materialName)
{
    if (m_type != material.m_type) {
        message += QStringLiteral("The type of the 'Permeability' for material '") + materialName +
                   QStringLiteral("' does not match with your data-base!\n");
        return false;
    }
    // " m%pow2)" after the unit markup is turned into characters.
    const QString unitText = QStringLiteral(" m\u00B2)");
    // The unit text also closes the bracket opened before each number, giving for example "(2e-12
    // m²)".
    auto disagreement = [&](const QString& lead, double value, double reference) {
        message += lead + QStringLiteral("(") + QString::number(value, 'g', 6) + unitText +
                   QStringLiteral(" for material '") + materialName +
                   QStringLiteral("' does not match with your data-base (") + QString::number(reference, 'g', 6) +
                   unitText + QStringLiteral("!\n");
    };
    if (m_type == anisotropic) {
        static const char* const leads[] = {"The 'Permeability' value in x-direction ",
                                            "The 'Permeability' value in y-direction ",
                                            "The 'Permeability' value in z-direction "};
        for (int i = 0; i < 3; ++i) {
            const double value = material.component(i);
            const double reference = component(i);
            // The tolerance is relative: against a reference of 1e-12, 1.0000005e-12 agrees (5e-7)
            // and 1.00001e-12 does not (1e-5).
            if (!valuesAgree(value, reference)) {
                disagreement(QLatin1String(leads[i]), value, reference);
                return false;
            }
        }
        return true;
    }
    const double value = material.component(0);
    const double reference = component(0);
    if (!valuesAgree(value, reference)) {
        disagreement(QStringLiteral("The 'Permeability' value "), value, reference);
        return false;
    }
    return true;
}

}  // namespace tessaro
