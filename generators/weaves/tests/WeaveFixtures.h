/*
 * Builds small one-layer weaves for the tests from round or caller-supplied thread types. The
 * model comes back with crossing levels, level distances and control points computed, but its
 * thread curves are fitted only by a separate pass, which tests run before sampling heights
 * directly from the model.
 */
#pragma once

#include "generators/weaves/SimpleWeaveDiagram.h"
#include "generators/weaves/WeaveModel.h"

#include <vector>

namespace tessaro::weavetest {

// Thread diameter and spacing of the fixtures' weaves.
inline constexpr double d = 100e-6;
inline constexpr double p = 200e-6;

inline ThreadType roundThread(double d, double stiffness = 0.0)
{
    ThreadType t;
    t.type = QStringLiteral("Circular");
    t.width = d;
    t.height = d;
    t.stiffness = stiffness;
    return t;
}

// A one-layer simple weave built as the simple-weave command builds it,
// with its points computed (threads not yet fitted).
inline WeaveModel simpleWeave(int kind, const ThreadType& weft, const ThreadType& warp, double weftPitch,
                              double warpPitch, double h, int shift = 1, unsigned cellsX = 1, unsigned cellsY = 1,
                              double crimp = 0.0)
{
    // The repeat sets both thread counts, so the diagram is square: plain weave (kind 0) gives 2
    // by 2 crossings, twill 2/2 gives 4 by 4.
    const int n = simpleWeaveRepeat(kind, 2, 2, 4);
    const std::size_t un = std::size_t(n);
    WeaveModel m(un, un, 1, simpleWeaveDiagram(kind, 2, 2, 4, shift), std::vector<bool>(un, true), 0.0, {0.0}, {},
                 crimp, 0.0, std::vector<double>(un, weftPitch), std::vector<double>(un, warpPitch),
                 std::vector<double>(un * un, 0.0), std::vector<double>(un * un, 0.0), cellsX, cellsY, h);
    // The order matters: the index lists below pick 0 for wefts and 1 for warps.
    const std::vector<ThreadType> types{weft, warp};
    m.setWeftThreads(types, std::vector<std::uint32_t>(un, 0), std::vector<double>(un, 0.0),
                     std::vector<ThreadPointEdits>(un));
    m.setWarpThreads(types, std::vector<std::uint32_t>(un, 1), std::vector<double>(un, 0.0),
                     std::vector<ThreadPointEdits>(un));
    m.adjustCrossingLevels();
    // Must precede the point computations, which place crossings at heights built from these
    // distances.
    m.computeLevelDistances();
    m.computeWeftPoints();
    m.computeWarpPoints();
    return m;
}

inline void fitAll(WeaveModel& m)
{
    // Wefts are nested by layer, warps are one flat list; references keep the fits in the model.
    for (auto& layer : m.weftThreads)
        for (auto& t : layer)
            t.calculate();
    for (auto& t : m.warpThreads)
        t.calculate();
}

}  // namespace tessaro::weavetest
