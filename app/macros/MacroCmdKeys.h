#pragma once

#include <QString>

namespace tessaro::detail {

// The parameter that names the macro file, shared by the commands that run one.
inline const QString macroFileNameKey = QStringLiteral("FileName");

}  // namespace tessaro::detail
