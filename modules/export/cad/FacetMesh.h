#pragma once

#include "modules/export/cad/CadRecords.h"
#include "structure/mesh/STMesh.h"

#include <memory>

namespace tessaro {

// The half-edge mesh of a facet list: one unlabelled triangle of the first
// three corners of every facet, in list order, corners merged with the
// automatic tolerance. The list is taken over and left empty and freed;
// pass a copy to keep the facets.
std::unique_ptr<STMesh<double>> fromFacets(FacetList&& facets);

}  // namespace tessaro
