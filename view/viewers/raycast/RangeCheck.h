#pragma once

#include "view/vars/Var.h"

#include <type_traits>

namespace tessaro {

// min <= v <= max; a value that is not a number passes. Doubles appear in
// the message with 6 significant digits.
template <typename T>
struct RangeCheck
{
    T min;
    T max;

    bool operator()(const QString& name, const T& value, QString& message) const
    {
        if (!(value < min) && !(value > max))
            return true;
        message = name + QStringLiteral(" = ") + text(value) + QStringLiteral(" but must be between ") + text(min)
                  + QStringLiteral(" and ") + text(max) + QStringLiteral("!");
        return false;
    }

    static QString text(T v)
    {
        if constexpr (std::is_floating_point_v<T>)
            return QString::number(v, 'g', 6);
        else
            return QString::number(v);
    }
};

}  // namespace tessaro
