#pragma once

#include <QString>

#include <cstdint>

namespace tessaro {

// State of a temperature-dependent property record. The codes are stored
// and compared as numbers, so their values are fixed.
enum class PropertyState : std::int32_t {
    Manual = 0,      // given by hand; the first table row is the value
    TempRange = 1,   // a table over temperature, looked up at the current temperature
    FixedTemp = 2,   // independent of temperature; the first table row is the value
    NotDefined = 3,  // no value known; look-ups yield 0
    OutOfRange = 4,  // current temperature outside the table; look-ups yield 0
};

// The texts that stand in a map in place of a value of states 3 and 4.
inline QString propertyStateSentinel(PropertyState state)
{
    switch (state) {
    case PropertyState::NotDefined:
        return QStringLiteral("NotDefined");
    case PropertyState::OutOfRange:
        return QStringLiteral("OutOfRange");
    default:
        return QString();
    }
}

inline bool isPropertySentinelState(PropertyState state)
{
    return state == PropertyState::NotDefined || state == PropertyState::OutOfRange;
}

// Sets state and returns true when the text is one of the two sentinels.
inline bool parsePropertySentinel(const QString& text, PropertyState& state)
{
    if (text == QLatin1String("NotDefined")) {
        state = PropertyState::NotDefined;
        return true;
    }
    if (text == QLatin1String("OutOfRange")) {
        state = PropertyState::OutOfRange;
        return true;
    }
    return false;
}

}  // namespace tessaro
