#pragma once

#include "generators/objectediting/EditableGeometry.h"

#include <QString>

namespace tessaro {

// A working copy of the core's domain, IDs and objects.
TadGeometry coreTadGeometry();

// True when the core's objects match its structure (green dot); otherwise
// false with noneMessage (no objects) or the not-matching message.
bool checkMatchingTad(const QString& noneMessage, QString& errorText);

}  // namespace tessaro
