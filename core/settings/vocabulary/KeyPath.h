#pragma once

#include <QString>

namespace tessaro::keys {

// One map key from block and key names, joined by ':' ("Grid:UseBoxels").
// The vocabulary's texts hold no colon, so a path built from its constants
// spells every name once.
template <typename... Names>
QString path(const QString& first, const Names&... rest)
{
    QString joined = first;
    ((joined += QLatin1Char(':'), joined += rest), ...);
    return joined;
}

}  // namespace tessaro::keys
