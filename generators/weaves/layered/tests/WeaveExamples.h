#pragma once

#include "generators/weaves/ThreadType.h"
#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace tessaro::Textavo::NewWeave::examples {

// The text of what f throws; empty when it throws nothing.
inline std::string errorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

inline ThreadType roundThread(double diameter)
{
    ThreadType t;
    t.width = diameter;
    t.height = diameter;
    return t;
}

// The plain weave of the built-in block: two wefts of 0.4 mm at 15 per cm,
// two warps of 0.2 mm at 20 per cm, rows 0,1 and 1,0.
inline void plainWeave(BindingModel& m)
{
    m.getWeftModel()->setThreadType(0, roundThread(4e-4));
    m.getWarpModel()->setThreadType(0, roundThread(2e-4));
    m.getWeftModel()->setLayers({{1, 2, 1500.0}});
    m.getWarpModel()->setLayers({{1, 2, 2000.0}});
    m.setMatrixEntry(0, 0, 0);
    m.setMatrixEntry(0, 1, 1);
    m.setMatrixEntry(1, 0, 1);
    m.setMatrixEntry(1, 1, 0);
}

// The binding matrix of the dialog's example, top display row first.
inline const int kExampleMatrix[12][12] = {
    {1, 2, 2, 1, 2, 0, 0, 2, 1, 2, 3, 1}, {0, 3, 1, 1, 2, 0, 1, 2, 2, 2, 2, 1}, {0, 2, 1, 1, 2, 1, 1, 2, 3, 1, 2, 0},
    {1, 2, 0, 3, 1, 1, 2, 2, 2, 1, 2, 0}, {1, 2, 0, 0, 1, 2, 3, 1, 2, 0, 2, 1}, {2, 2, 1, 2, 0, 3, 2, 1, 2, 0, 1, 1},
    {3, 1, 1, 2, 0, 2, 2, 0, 2, 1, 1, 2}, {2, 1, 1, 2, 1, 2, 2, 0, 1, 1, 0, 3}, {2, 0, 3, 2, 1, 2, 2, 1, 1, 2, 0, 2},
    {2, 0, 2, 1, 2, 2, 1, 1, 0, 3, 1, 2}, {2, 1, 2, 0, 3, 1, 1, 2, 0, 2, 1, 2}, {1, 1, 2, 0, 2, 1, 0, 3, 1, 2, 2, 2}};

// The dialog's example: weft layers of densities 1, 1, 2 (yarn counts 6, 6,
// 12 at 6.5, 6.5, 13 per cm), warp layers 1, 1 (6 and 6 at 16 per cm), the
// 12 x 12 example matrix; wefts of slot A and warps of slot B, 0.2 mm.
inline void dialogExample(BindingModel& m)
{
    m.getWeftModel()->setThreadType(0, roundThread(2e-4));
    m.getWarpModel()->setThreadType(1, roundThread(2e-4));
    m.getWeftModel()->setLayers({{1, 6, 650.0}, {1, 6, 650.0}, {2, 12, 1300.0}});
    m.getWarpModel()->setLayers({{1, 6, 1600.0}, {1, 6, 1600.0}});
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 12; ++j)
            m.setMatrixEntry(std::size_t(11 - i), std::size_t(j), kExampleMatrix[i][j]);
    }
    m.getWarpModel()->getSequence()->setShotMaterial(0, 1);
    m.getWarpModel()->getSequence()->setShotMaterial(1, 1);
}

}  // namespace tessaro::Textavo::NewWeave::examples
