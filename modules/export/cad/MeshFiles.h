#pragma once

#include "modules/export/cad/CadRecords.h"
#include "structure/mesh/MeshList.h"
#include "structure/mesh/STLmesh.h"

#include <QString>

#include <vector>

namespace tessaro {

// The OBJ file of a mesh list with its material library beside it (the
// file's base name up to its first dot, blanks made "_", plus ".mtl"): per
// part with faces "o", "usemtl", its scaled points and one face line of three
// 1-based vertex numbers separated by blanks, numbered on through the file.
// Standard readers take the face lines only with blank separators, so the
// export writes its own rather than the mesh list's comma-separated form.
// False when either file cannot be opened, written or closed, or a part's
// material has no colour.
bool writeObjFile(const MeshList<double>& meshes, const QString& path, double scale);

// Copies of the soups, in order and with their labels, merged into one STL
// file: ASCII with the comment "written by Tessaro <release> build
// <revision>, unit = <unit>", or binary with one count for all. False when
// the file cannot be written.
bool writeStlFile(const std::vector<const STLmesh<double>*>& meshes, const QString& path, bool ascii, double scale,
                  const QString& unit);

// One labelled soup per facet group (label 0xFFFF without a label list),
// written by writeStlFile; the groups are emptied.
bool writeFacetGroupsSTL(FacetGroups& groups, const QString& path, bool ascii, double scale, const QString& unit);

// The name of the material library of an OBJ path, without folder.
QString objMaterialLibraryName(const QString& objPath);

}  // namespace tessaro
