#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tessaro::pdesolver {

// The voxel structure of a run: one material byte per voxel, voxel (x, y, z)
// at x + nx (y + ny z). Read from a structure file (.tst) or the text form
// (.leS), optionally framed by extra layers (both forms alike), with every
// value passed through materialMap (entries mapped to 0 are pore). Malformed files are fatal
// errors naming the file, so nothing outside the grid is ever written.
class s_field
{
public:
    // Extra layers before and after the file's grid: x low, y low, z low,
    // x high, y high, z high.
    using Border = std::array<int, 6>;
    using AxisFlags = std::array<bool, 3>;

    s_field();
    ~s_field();
    s_field(const s_field&) = delete;
    s_field& operator=(const s_field&) = delete;

    // mirrorAxis: 0 none, 1 x, 2 y, 3 z (doubles the grid by reflection).
    int read(const std::string& fileName, int mirrorAxis);
    // The low border slabs of the wall axes become solid (1), those of the
    // inlet axes pore, the high border slabs of the outlet axes pore.
    int read(const std::string& fileName, const Border& border, int mirrorAxis, const AxisFlags& wallLayers,
             const AxisFlags& inletLayers, const AxisFlags& outletLayers);

    std::uint8_t get(std::uint64_t x, std::uint64_t y, std::uint64_t z) const;
    std::uint8_t at(std::uint64_t index) const;
    // Writable voxels, for inputs that turn voxels into pore; null before a read.
    std::uint8_t* data() { return m_data.get(); }
    const std::uint8_t* data() const { return m_data.get(); }

    // Voxels of a stored material value as read (border and mirror included).
    std::uint64_t count(int material) const;

    bool isFacePoreX() const { return isFacePore(0); }
    bool isFacePoreY() const { return isFacePore(1); }
    bool isFacePoreZ() const { return isFacePore(2); }
    // The plane at index 0 of axis 0, 1 or 2 becomes material 1.
    void setFaceSolid(int axis);
    // Doubles the grid by reflection along every flagged axis (at most two).
    void makeSymmetric(bool sx, bool sy, bool sz);
    // Keeps the first half along axis 0, 1 or 2.
    void halve(int axis);
    void release();

    std::uint64_t nx() const { return m_nx; }
    std::uint64_t ny() const { return m_ny; }
    std::uint64_t nz() const { return m_nz; }
    std::uint64_t size() const { return m_nx * m_ny * m_nz; }
    bool created() const { return m_created; }
    // True while no voxel holds a nonzero material.
    bool allPore() const { return m_allPore; }

    std::array<std::uint8_t, 16> materialMap;

private:
    void readTst(const std::string& fileName, const Border& border, int mirrorAxis, const AxisFlags& wallLayers,
                 const AxisFlags& inletLayers, const AxisFlags& outletLayers);
    void readLes(const std::string& fileName, const Border& border, int mirrorAxis, const AxisFlags& wallLayers,
                 const AxisFlags& inletLayers, const AxisFlags& outletLayers);
    std::array<std::uint64_t, 3> frame(const std::string& fileName, const std::array<std::uint64_t, 3>& own,
                                       const Border& border, int mirrorAxis, const AxisFlags& wallLayers,
                                       const AxisFlags& inletLayers, const AxisFlags& outletLayers,
                                       const char* label);
    void allocate(const std::array<std::uint64_t, 3>& n, const char* label, const std::string& fileName);
    void mirror(int axis);
    void finishCounts();
    bool isFacePore(int axis) const;
    void requireCreated() const;
    std::uint64_t index(std::uint64_t x, std::uint64_t y, std::uint64_t z) const { return x + m_nx * (y + m_ny * z); }

    std::unique_ptr<std::uint8_t[]> m_data;
    std::uint64_t m_nx = 0;
    std::uint64_t m_ny = 0;
    std::uint64_t m_nz = 0;
    std::array<std::uint64_t, 256> m_counts{}; // running sums once read
    bool m_created = false;
    bool m_allPore = false;
};

} // namespace tessaro::pdesolver
