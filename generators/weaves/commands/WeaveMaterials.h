#pragma once

#include "generators/weaves/ThreadType.h"
#include "structure/materials/ConstituentMaterials.h"

#include <QString>

#include <vector>

namespace tessaro {

class SettingsMap;

namespace Textavo {

// The materials of a weave command: matrix, one per thread type, overlap.
// "Material" reads the named matrix and overlap blocks and assigns the IDs
// (thread materials equal to the matrix share its ID), then gives every
// thread type its ID; otherwise the thread types' own IDs are used, with the
// overlap on the first free ID.
void setUpWeaveMaterials(SettingsMap& map, int release, const QString& materialMode, const QString* idMode,
                         std::vector<ThreadType>& types, ConstituentMaterials& materials);

// "The 'MaterialMode' must be 'Material' or 'MaterialID'." for other texts.
bool checkWeaveMaterialMode(const QString& materialMode, QString& error);

}  // namespace Textavo
}  // namespace tessaro
