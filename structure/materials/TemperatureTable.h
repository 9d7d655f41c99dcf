#pragma once

#include "core/numerics/PWiseLinearFunc.h"
#include "structure/materials/PropertyState.h"

#include <utility>

namespace tessaro {

// The state, current temperature (degrees Celsius) and table over
// temperature that every temperature-dependent property record carries, with
// the value look-up and the rule that keeps the state in step with the
// current temperature. Y is one double or a group of doubles per row.
template <typename Y>
class TemperatureTable {
public:
    using Function = PWiseLinearFunc<Y>;
    using Table = typename Function::Table;

    static constexpr double defaultTemperature = 20.0;

    TemperatureTable() { reset(); }

    PropertyState state() const { return m_state; }
    void setState(PropertyState state) { m_state = state; }
    double temperature() const { return m_temperature; }
    const Function& function() const { return m_function; }

    // The value at the current temperature. TempRange records move to
    // NotDefined (empty table) or OutOfRange (temperature outside the table).
    Y value()
    {
        switch (m_state) {
        case PropertyState::Manual:
        case PropertyState::FixedTemp:
            // Never empty in these states unless a reader emptied the table.
            return m_function.isEmpty() ? Y{} : m_function.firstPoint().second;
        case PropertyState::NotDefined:
        case PropertyState::OutOfRange:
            return Y{};
        default:
            break;
        }
        if (m_function.isEmpty()) {
            m_state = PropertyState::NotDefined;
            return Y{};
        }
        if (!insideTable(m_temperature)) {
            m_state = PropertyState::OutOfRange;
            return Y{};
        }
        if (m_function.size() == 1)
            return m_function.firstPoint().second;
        return m_function.get(m_temperature);
    }

    void setTemperature(double t)
    {
        m_temperature = t;
        applyRangeRule();
    }

    // One row at the current temperature.
    void setValue(const Y& value)
    {
        m_function.setTable(Table{{m_temperature, value}});
        applyRangeRule();
    }

    void setTable(Table rows)
    {
        m_function.setTable(std::move(rows));
        applyRangeRule();
    }

    // Replaces state, temperature and rows as a reader finds them, without
    // comparing the temperature with the table (the look-up does that later).
    void assign(PropertyState state, double temperature, Table rows)
    {
        m_state = state;
        m_temperature = temperature;
        m_function.setTable(std::move(rows));
    }

    // Temperatures of the first and last row; NaN for an empty table.
    double minTemperature() const { return m_function.firstPoint().first; }
    double maxTemperature() const { return m_function.lastPoint().first; }

    void reset()
    {
        m_state = PropertyState::Manual;
        m_temperature = defaultTemperature;
        m_function.setTable(Table{{defaultTemperature, Y{}}});
    }

private:
    // The bounds belong to the table; NaN lies outside.
    bool insideTable(double t) const { return minTemperature() <= t && t <= maxTemperature(); }

    void applyRangeRule()
    {
        if (m_state == PropertyState::OutOfRange) {
            if (insideTable(m_temperature))
                m_state = PropertyState::TempRange;
        } else if (m_state == PropertyState::TempRange) {
            if (m_function.isEmpty())
                m_state = PropertyState::NotDefined;
            else if (!insideTable(m_temperature))
                m_state = PropertyState::OutOfRange;
        }
    }

    PropertyState m_state = PropertyState::Manual;
    double m_temperature = defaultTemperature;
    Function m_function;
};

}  // namespace tessaro
