#pragma once

#include "tools/adaptivesolver/results/FieldReader.h"
#include "tools/adaptivesolver/results/ResistivityFieldInput.h"
#include "tools/adaptivesolver/results/FlowFieldInput.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/FaceTables.h"
#include "tools/adaptivesolver/tree/KindTables.h"
#include "tools/adaptivesolver/tree/ResultPlans.h"
#include "tools/adaptivesolver/tree/SolutionFillers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace tessaro::Ramix {

namespace detail {

// The begin body's reader of a scalar-file fill: the slab's values of the
// loaded source.
struct ResistivitySlab {
    Box box;
    const ScalarFieldInput* source = nullptr;
    ResistivityReader values;

    void readSlab(const Box& slab) { source->readInto(values, slab); }
};

// The begin body's reader of a velocity/pressure fill: the slab's voxels of
// the file as pressures and face-value pairs.
struct VapSlab {
    Box box;
    FlowFieldInput* source = nullptr;
    FieldReader values;

    void readSlab(const Box& slab) { source->readInto(values, slab); }
};

}  // namespace detail

// The fill step of the input and guess stages: the fill kernel over the
// cells of one level inside the box, slab by slab; begin, when set, reads
// each slab's part of the source file before the slab's tasks run.
template <typename Tree, typename Fill>
struct TreeFillStep {
    Tree& tree;
    const Fill& fill;
    typename SlabSweepPlan<Tree>::SlabBody begin;

    // Timed per run: a fill from the finest level down counts every level.
    void run(const Box& box, std::int16_t level) const
    {
        const RuntimeTimer timer("FillTree", "Input");
        fillBySlabs(tree, fill, level, begin, 100000000u, &box);
    }
};

// The "tfr" entry: the first per-cell scalar from a field file over the
// box, once per level from the finest down, so that coarse cells restrict
// from their filled children. The first scalar of a Brinkman tree is its
// resistivity, read from a flow-resistivity file; that of a plain tree is
// its pressure, read from a pressure file.
template <typename Tree>
void fillResistivity(Tree& tree, const SettingsNode& entry, const Box& box)
{
    using Source = std::conditional_t<Tree::brinkman, ResistivityFieldInput, PressureFieldInput>;
    Source source(entry);
    source.load();
    ScalarShareTable table;
    neighbourWeights(table.shares.data());
    noSlipKindTable(table.kindFactors, tree);
    detail::ResistivitySlab slab;
    slab.source = &source;
    using Node = FillNode<typename Tree::Index>;
    const auto fill = [&](Tree& t, const Node& node) { fillFromResistivityFile(t, slab.values, table, node); };
    const auto begin = [&slab](SlabSweepPlan<Tree>& plan, std::uint64_t i) { loadTfrSlab(plan, i, slab); };
    const TreeFillStep<Tree, decltype(fill)> step{tree, fill, begin};
    for (std::int16_t level = tree.maxLevel; level >= std::max<std::int16_t>(tree.minLevel, 0); --level) {
        step.run(box, level);
    }
}

// The "vap" entry: pressure and the three pairs of every finest-level cell
// in the box the means of the file's values over the cell, read slab by
// slab; the entry's box (within the domain) must lie inside the file.
template <typename Tree>
void fillFromVap(Tree& tree, const SettingsNode& entry, const Box& box)
{
    FlowFieldInput source(entry);
    source.requireCovers(clipBox(box, tree.domain));
    ShareTable table;
    neighbourShares(table.shares.data());
    noSlipFaceTable(table.kindFactors, tree);
    detail::VapSlab slab;
    slab.source = &source;
    using Node = FillNode<typename Tree::Index>;
    const auto fill = [&](Tree& t, const Node& node) { fillFromFieldFile(t, slab.values, table, node); };
    const auto begin = [&slab](SlabSweepPlan<Tree>& plan, std::uint64_t i) { loadVapSlab(plan, i, slab); };
    TreeFillStep<Tree, decltype(fill)>{tree, fill, begin}.run(box, tree.maxLevel);
}

// Applies one entry of the "value" list over its "interval" (default the
// domain) at the finest level: "guess_pressure" a ramp of the tree's
// pressure difference along "dir", falling to 0 across the interval, or
// following the layer profile when "layered"; "guess_velocity" the
// prescribed pair of axis "dir" ("0", "1" or "2"; anything else is a
// warning and fills nothing); "vap" the means of a velocity/pressure file;
// "tfr" the flow resistivity of a file. The fills zero what the cell kinds
// keep closed, so the scheme table must be built. Any other name is a
// warning.
template <typename Tree>
void applyInitialGuess(Tree& tree, const SettingsNode& entry)
{
    const std::string& name = entry.name();
    // Every entry fills its "interval", by default the whole domain.
    const Box box = fromString<Box>(entry.value("interval", toString(tree.domain)));
    if (name == "vap") {
        fillFromVap(tree, entry, box);
        return;
    }
    if (name == "tfr") {
        fillResistivity(tree, entry, box);
        return;
    }
    if (reportWarning(name != "guess_pressure" && name != "guess_velocity",
                      "The initial value " + name + " is unknown")) {
        return;
    }
    const std::string dir = entry.value("dir", "");
    if (reportWarning(name == "guess_velocity" && dir != "0" && dir != "1" && dir != "2",
                      "The initial value " + name + " needs dir 0, 1 or 2, not \"" + dir + "\"")) {
        return;
    }
    ShareTable table;
    neighbourShares(table.shares.data());
    noSlipFaceTable(table.kindFactors, tree);
    using Node = FillNode<typename Tree::Index>;
    if (name == "guess_pressure") {
        PressureGuess guess;
        guess.axis = fromString<std::uint64_t>(SettingsNode::valueOf(entry, "dir"));
        if (reportWarning(guess.axis > 2, "The initial value " + name + " needs dir 0, 1 or 2, not \""
                                              + SettingsNode::valueOf(entry, "dir") + "\"")) {
            return;
        }
        // The ramp runs over the interval, without one over the entry's
        // "domain", then the run's; the tree's domain stands in when neither
        // is recorded. Below the ramp the cells take the full difference,
        // above it none.
        const std::string domain = SettingsNode::valueOf(entry, "domain");
        guess.box = fromString<Box>(entry.value("interval", domain.empty() ? toString(tree.domain) : domain));
        guess.scale = tree.pressureDrop;
        std::unique_ptr<LayerProfileReduction<Tree>> profile;
        if (parseBool(entry.value("layered", "false"))) {
            profile = std::make_unique<LayerProfileReduction<Tree>>(tree, static_cast<int>(guess.axis));
            ParallelReduction::run(*profile, tree.maxLevel);
            profile->toMidpointPositions();
            guess.profile = profile.get();
        }
        const auto fill = [&](Tree& t, const Node& node) { fillPressureGuess(t, guess, table, node); };
        TreeFillStep<Tree, decltype(fill)>{tree, fill, {}}.run(box, tree.maxLevel);
        return;
    }
    const std::pair<double, double>* pairs[3] = {&tree.meanVelocityX, &tree.meanVelocityY, &tree.meanVelocityZ};
    for (int d = 0; d < 3; ++d) {
        if (dir != std::to_string(d)) {
            continue;
        }
        const ValuePair inlet{pairs[d]->first, pairs[d]->second};
        const auto fill = [&](Tree& t, const Node& node) {
            if (d == 0) {
                fillVelocityGuess<0>(t, inlet, table, node);
            } else if (d == 1) {
                fillVelocityGuess<1>(t, inlet, table, node);
            } else {
                fillVelocityGuess<2>(t, inlet, table, node);
            }
        };
        TreeFillStep<Tree, decltype(fill)>{tree, fill, {}}.run(box, tree.maxLevel);
    }
}

// Allocates the value arrays and applies the numbered list "value" of the
// input node in list order: a later entry overwrites an earlier one inside
// its interval. A missing entry, or one without a child, is skipped with
// a warning.
template <typename Tree>
void loadInitialValues(Tree& tree, const SettingsNode& input)
{
    tree.allocate(CellArraySet::value);
    SettingsNode::forEachListEntry(input, "value", [&tree](const SettingsNode& entry, const std::string& name) {
        if (!reportWarning(entry.children().empty(), "The input entry " + name + " names no source")) {
            applyInitialGuess(tree, *entry.children().front());
        }
    });
}

template <typename IndexT, bool BrinkmanT>
template <typename Input>
void AdaptiveTree<IndexT, BrinkmanT>::loadInitialValues(const Input& input)
{
    Ramix::loadInitialValues(*this, input);
}

}  // namespace tessaro::Ramix
