#pragma once

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/Balance.h"

#include <cstdint>
#include <memory>

namespace tessaro::Ramix {

// Neighbour size-ratio balancing ("ratio" node): the one sweep that
// "neighbors" selects (1 faces, 2 faces and edges, 3 all 26 neighbours;
// any other value none). The driver runs it after the geometry analysis
// and after every accepted refinement.
template <typename Tree>
class RatioBalance {
public:
    RatioBalance(Tree& tree, const SettingsNode& ratio)
    {
        settings_.aspectRatio = fromString<std::int32_t>(ratio.value("aspect_ratio", "0"));
        settings_.volumetric = parseBool(ratio.value("volumetric", "false"));
        const auto neighbours = fromString<std::uint64_t>(ratio.value("neighbors", "1"));
        if (neighbours == 1) {
            faceSweep_ = makeBalanceRunnable(tree, settings_, 1);
        } else if (neighbours == 2) {
            edgeSweep_ = makeBalanceRunnable(tree, settings_, 2);
        } else if (neighbours == 3) {
            cornerSweep_ = makeBalanceRunnable(tree, settings_, 3);
        }
    }

    std::int32_t aspectRatio() const { return settings_.aspectRatio; }
    bool volumetric() const { return settings_.volumetric; }
    bool hasSweep() const { return faceSweep_ || edgeSweep_ || cornerSweep_; }

    // Runs the sweep until a commit changes nothing, then sizes the
    // per-cell structure arrays for the new cell count.
    void run(Tree& tree)
    {
        RuntimeTimer timer("RatioAnalysis", "Input");
        for (auto* sweep : {faceSweep_.get(), edgeSweep_.get(), cornerSweep_.get()}) {
            if (sweep != nullptr) {
                sweep->run();
            }
        }
        tree.allocate(CellArraySet::ratio);
    }

private:
    RatioAnalysisSettings settings_;
    std::unique_ptr<BalanceRunnable<Tree>> faceSweep_;
    std::unique_ptr<BalanceRunnable<Tree>> edgeSweep_;
    std::unique_ptr<BalanceRunnable<Tree>> cornerSweep_;
};

}  // namespace tessaro::Ramix
