#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <map>
#include <memory>
#include <vector>

namespace tessaro {

class VG;
class VG32;

// The graph's view of its source structure: a box window of a VG and the
// colour (class) of every material ID. Coordinates are window coordinates.
struct SourceWindow
{
    VG* vg = nullptr;
    int ox = 0;
    int oy = 0;
    int oz = 0;
    int nx = 0;
    int ny = 0;
    int nz = 0;
    std::array<std::uint8_t, 16> colourMap{};

    std::uint8_t colour(int x, int y, int z) const;
    std::uint8_t material(int x, int y, int z) const;
    void setMaterial(int x, int y, int z, std::uint8_t value) const;
    // Material IDs of count voxels of row (y, z) from x on, already mapped to colours.
    void readColourRow(int x, int count, int y, int z, std::uint8_t* out) const;
    // Writes value as the material of the eight corners of the box min..max
    // (inclusive, a component's bounding box).
    void setBoxCorners(const std::array<std::uint16_t, 3>& min, const std::array<std::uint16_t, 3>& max,
                       std::uint8_t value) const;
};

// Connected components of a structure (or a window of it), grouped by colour:
// two voxels belong to one component when they share a selected colour and a
// chain of neighbours (6, 18 or 26, across periodic faces) joins them.
// Components are numbered in the order of their first voxel (z slowest, x
// fastest), which is also their seed, so the list is the same for any thread
// count. Cost: one pass over the voxels as runs of equal colour on all cores,
// memory of a few slices per thread plus the records.
class ComponentGraph
{
public:
    struct Component
    {
        std::uint64_t volume = 0;
        // Union-find parent while labelling; -1 in every record of a built graph.
        std::int32_t parent = -1;
        std::int32_t colour = 0;
        std::array<std::uint16_t, 3> seed{};
        std::array<std::uint16_t, 3> min{};
        std::array<std::uint16_t, 3> max{};
        bool wrapsX = false;
        bool wrapsY = false;
        bool wrapsZ = false;
        // Contact counts to neighbouring components; empty unless counted.
        std::map<std::int32_t, std::int32_t> neighbours;
    };

    class Worker;

    // Listed materials get colour 0 and all others colour 1 when useList is
    // set; otherwise every material is its own colour. All colours selected.
    ComponentGraph(VG& vg, std::vector<int> materials, bool useList, bool periodicX, bool periodicY,
                   bool periodicZ, int connectivity);
    ComponentGraph(VG& vg, bool periodicX, bool periodicY, bool periodicZ, int connectivity);
    virtual ~ComponentGraph();

    ComponentGraph(const ComponentGraph&) = delete;
    ComponentGraph& operator=(const ComponentGraph&) = delete;

    // One entry per material m: -1 keeps m as its colour, a colour c maps m
    // to c. The selected colours are those some material is mapped to.
    void setColourMap(const std::array<int, 16>& map);
    void setWindow(int ox, int oy, int oz, int nx, int ny, int nz);

    // Labels the window; replaces the component list. memoryEstimate, when
    // given, receives 32 bytes per contact entry plus 112 per provisional record
    // (one per component of each slab, before the slabs' records are folded).
    // Throws std::invalid_argument for extents beyond the 16-bit coordinates.
    // labels, when given, must have the window's extents; it receives index + 1
    // of its component in every voxel of a selected colour and 0 elsewhere,
    // the grid labelComponents(getComponents(), 1) fills, in one pass.
    void build(bool countContacts, std::uint64_t* memoryEstimate = nullptr, VG32* labels = nullptr);

    const std::vector<Component>& getComponents() const { return m_components; }
    std::size_t size() const { return m_components.size(); }

    // Faces in the order x-, x+, y-, y+, z-, z+.
    bool touchesBoundary(const Component& c, bool xMinus, bool xPlus, bool yMinus, bool yPlus, bool zMinus,
                         bool zPlus) const;
    bool touchesAllBoundaries(const Component& c, bool xMinus, bool xPlus, bool yMinus, bool yPlus, bool zMinus,
                              bool zPlus) const;
    bool touchesAnyFace(const Component& c) const;

    // Whether the component joins the faces as the six roles (FaceRole) ask.
    bool percolates(const std::array<int, 6>& roles, const Component& c) const;

    // Writes value into the component's voxels, in target (window
    // coordinates) or, without target, in the source structure. Nothing is
    // written when value equals the component's colour.
    void assignComponent(const Component& c, int value, VG* target) const;
    void assignComponents(std::vector<Component> list, int material) const;
    // Every component of colour colourFilter (-1: any) with at most maxVolume
    // voxels and at least one neighbour takes the colour it touches most,
    // summed over its contacts (the lowest colour on equal sums), written into
    // target (the window's extents). Needs a graph built with contacts; the
    // neighbours count with their colours as labelled.
    void dissolveSmallComponents(std::uint32_t maxVolume, int colourFilter, VG& target) const;
    void absorbSmallComponents(std::uint32_t maxVolume, int colourFilter, VG& target) const
    {
        dissolveSmallComponents(maxVolume, colourFilter, target);
    }

    // Components whose colour is not in colours into outside, the others into
    // inside; both start at 0.
    void countByColour(std::vector<int> colours, std::uint64_t& outside, std::uint64_t& inside) const;
    std::uint64_t countComponentsOutside(const std::vector<int>& colours) const;
    std::uint64_t countComponentsIn(const std::vector<int>& colours) const;
    // A label grid of the window's extents: the voxels of list entry i hold
    // firstLabel + i, all others 0. One fill per entry on all cores.
    std::unique_ptr<VG32> labelComponents(std::vector<Component> list, int firstLabel) const;
    // As labelComponents with labels i + 1, leaving out (0) the entries whose
    // colour is in colours when the lowest byte of skip is set and colours is
    // not empty.
    std::unique_ptr<VG32> labelComponentsExcept(std::vector<Component> list, int skip,
                                                std::vector<int> colours) const;
    // One line per component: index, seed x, y, z, volume (low 32 bits, signed), colour.
    void writeTable(std::FILE* file) const;
    // Diagnostic listing through logMessage: per component its index, the
    // colour of the material at its seed, volume (low 32 bits) and seed, then
    // one line per neighbour with the contact count first.
    void dump() const;

    // Components whose colour is not among poreIds, plus those among them
    // (one when poreAsOne is set and there is at least one).
    // The count is also kept as lastCount().
    int countComponents(bool poreAsOne, const std::vector<int>& poreIds) const;
    // The result of the last countComponents; 0 before the first.
    std::uint64_t lastCount() const { return m_lastCount; }
    // The component's voxels in window coordinates.
    std::vector<std::array<std::uint16_t, 3>> collectVoxels(const Component& c) const;
    // A grid of the window's extents: every component of a non-zero colour
    // as (index mod 15) + 1, the rest 0. Progress "Labeling components".
    std::unique_ptr<VG> colourComponents() const;
    // The graph for the graph-layout tool: one node per component, one edge
    // per counted contact; colourOf gives a colour's red, green and blue.
    bool writeGraphviz(const std::string& fileName,
                  const std::function<std::array<int, 3>(int)>& colourOf = nullptr) const;

    // A new structure of the window's extents, 0 except the component's voxels.
    std::unique_ptr<VG> extractComponent(std::size_t index, int material) const;

    const SourceWindow& window() const { return m_window; }
    int connectivity() const { return m_connectivity; }
    bool isPeriodic(int axis) const { return (m_periodic >> axis) & 1u; }
    bool isSelected(int colour) const { return m_selected[static_cast<std::size_t>(colour)]; }
    const std::vector<std::int32_t>& xTable() const { return m_xTable; }
    const std::vector<std::int32_t>& yTable() const { return m_yTable; }
    const std::vector<std::int32_t>& zTable() const { return m_zTable; }
    const std::vector<std::array<std::uint16_t, 2>>& borderCells() const { return m_borderCells; }

private:
    void prepareTables();

    SourceWindow m_window;
    std::uint32_t m_periodic = 0;
    int m_connectivity = 0;
    std::array<bool, 16> m_selected{};
    // Per axis n + 2 entries for the coordinates -1..n: target << 2, bit 1 when
    // the step crosses a periodic face, bit 0 when there is no neighbour.
    std::vector<std::int32_t> m_xTable;
    std::vector<std::int32_t> m_yTable;
    std::vector<std::int32_t> m_zTable;
    // The outer ring of a slice, each cell once.
    std::vector<std::array<std::uint16_t, 2>> m_borderCells;
    std::vector<Component> m_components;
    // A cached query result, not part of the graph's state.
    mutable std::uint64_t m_lastCount = 0;
};

}  // namespace tessaro
