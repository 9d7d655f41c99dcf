#pragma once

#include "tools/adaptivesolver/driver/GeometryAnalysis.h"
#include "tools/adaptivesolver/driver/GeometryInput.h"
#include "tools/adaptivesolver/driver/RatioBalance.h"
#include "tools/adaptivesolver/setup/ChildNeighbourTables.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

namespace tessaro::Ramix {

// One run of a configuration on its tree and terms: the geometry analysis
// and the ratio balance build the tree; the discretisation tables, the
// estimate and the solve follow. The stages after the balance are not
// built yet, so a run ends there with a fatal error, never with a result.
template <typename Tree, typename Terms>
void solve(const SettingsNode& equation, Tree& tree, Terms& terms)
{
    (void)terms;
    RuntimeTimer total("Total", "Other");
    fillChildNeighbourTable<7>();
    fillChildNeighbourTable<19>();
    fillChildNeighbourTable<27>();
    {
        const GeometryInput input(tree.blockCube, equation.child("input"));
        GeometryAnalysis(input, tree);
    }
    RatioBalance<Tree> ratio(tree, equation.child("ratio"));
    ratio.run(tree);
    reportError(true, "InterpolationTable is not available yet");
}

}  // namespace tessaro::Ramix
