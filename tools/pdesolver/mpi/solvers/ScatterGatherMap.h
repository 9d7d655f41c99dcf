#pragma once

#include "tools/pdesolver/mpi/core/DVector.h"
#include "tools/pdesolver/mpi/core/OverlapVolume.h"

#include <mpi.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {

class FFTVolume;

// The fixed correspondence between the entries [first, end) of an N-entry
// DVector and one position each in a slab volume, with two collective
// exchanges: scatter adds weight · entry into the volume at the entry's
// position, gather copies the volume value there into the entry. Entries and
// positions usually live on different processes; every process builds the map
// with the same addEntry calls in the same order, so the paired lists of two
// processes line up and no index is ever sent.
//
// Messages carry at most 16384 doubles (tag 1 scatter, 2 gather), with at
// most 16 outstanding sends and 16 receives; every exchange consumes its own
// messages before it returns. This is the exchange shared by the map over
// the FFT volume and the map over an OverlapVolume.
class SlabEntryMap
{
public:
    virtual ~SlabEntryMap();
    SlabEntryMap(const SlabEntryMap&) = delete;
    SlabEntryMap& operator=(const SlabEntryMap&) = delete;

    // This process's block [first, end) of the whole N-entry vector.
    void ownRange(std::uint64_t& first, std::uint64_t& end) const;
    // volume[position(g)] += weight · vector[g] for every g of the map.
    // Collective.
    void scatter(const DVector& vector, double weight);
    // vector[g] = volume[position(g)] for every g of the map; entries outside
    // it keep their values. Collective.
    void gather(DVector& vector);

    static constexpr std::uint64_t chunk = 16384;
    static constexpr std::size_t maxRequests = 16;
    static constexpr int tagScatter = 1;
    static constexpr int tagGather = 2;

protected:
    // className names the timers and the memory-tracker label.
    SlabEntryMap(const char* className, std::vector<std::uint64_t> planeOffsets, std::uint64_t N,
                 std::uint64_t first, std::uint64_t end);

    // Appends entry cursor at global plane x; value is stored by the caller.
    // Returns the local entry index when this process owns the entry, -1
    // otherwise.
    std::int64_t appendEntry(std::uint64_t x, std::uint64_t y, std::uint64_t z);
    // The same for entry g: the entries may come in any order, as long as
    // every process adds them in the same one (the paired lists follow it).
    std::int64_t appendEntryAt(std::uint64_t g, std::uint64_t x, std::uint64_t y, std::uint64_t z);
    virtual double* volumeData() = 0;
    virtual std::uint64_t localOffset(std::uint64_t x, std::uint64_t y, std::uint64_t z) const = 0;

    int m_rank = 0;
    int m_size = 1;
    std::uint64_t m_entryCount = 0;
    std::uint64_t m_first = 0;
    std::uint64_t m_end = 0;
    std::uint64_t m_cursor = 0;
    std::uint64_t m_appended = 0;
    std::vector<std::uint64_t> m_planeOffsets;
    std::vector<std::uint64_t> m_entryOffsets;

private:
    void sendBuffer(int destination, int tag);
    int partnerOf(int step) const { return (2 * m_size - m_rank - step) % m_size; }
    bool sendGatherChunk(int a, std::uint64_t c, DVector& vector);
    bool postGatherReceive(int a, std::uint64_t c, DVector& vector);
    void unpack(std::size_t slot, DVector& vector);
    void waitForSends();

    const char* m_className;
    std::string m_scatterTimer;
    std::string m_gatherTimer;
    std::vector<double> m_packBuffer;
    std::vector<MPI_Request> m_sendRequests;
    std::array<std::vector<double>, maxRequests> m_sendBuffers;
    std::vector<MPI_Request> m_receiveRequests;
    std::array<std::vector<double>, maxRequests> m_receiveBuffers;
    std::array<int, maxRequests> m_receiveSource{};
    std::array<std::uint64_t, maxRequests> m_receiveChunk{};
    std::vector<std::vector<std::uint64_t>> m_pointLists; // by entry owner
    std::vector<std::vector<std::uint64_t>> m_entryLists; // by position owner
};

// The map over the slab FFT volume, optionally with one kept value per entry.
class ScatterGatherMap : public SlabEntryMap
{
public:
    ScatterGatherMap(FFTVolume& volume, std::uint64_t N, std::uint64_t first, std::uint64_t end);
    ~ScatterGatherMap() override;

    // Before the entries are added: keep one value per entry (zero-filled).
    void keepValues(bool keep);
    bool keepsValues() const { return m_kept != nullptr; }
    void addEntry(std::uint64_t x, std::uint64_t y, std::uint64_t z, double value = 0.0);
    // Entry g in any order common to all processes (no kept value).
    void addEntryAt(std::uint64_t g, std::uint64_t x, std::uint64_t y, std::uint64_t z);
    // scatter with the kept values as the vector. Collective.
    void scatterKept(double weight);
    const DVector* keptValues() const { return m_kept.get(); }

private:
    double* volumeData() override;
    std::uint64_t localOffset(std::uint64_t x, std::uint64_t y, std::uint64_t z) const override;

    FFTVolume& m_volume;
    std::unique_ptr<DVector> m_kept;
};

// The map over an OverlapVolume: positions lie in the own planes, after the
// lower ghost planes; ghost planes are never addressed.
class ScatterGatherMapOverlap : public SlabEntryMap
{
public:
    ScatterGatherMapOverlap(OverlapVolumeD& volume, std::uint64_t N, std::uint64_t first, std::uint64_t end);
    ~ScatterGatherMapOverlap() override;

    void addEntry(std::uint64_t x, std::uint64_t y, std::uint64_t z);

private:
    double* volumeData() override;
    std::uint64_t localOffset(std::uint64_t x, std::uint64_t y, std::uint64_t z) const override;

    OverlapVolumeD& m_volume;
    std::uint64_t m_ghostBelow = 0;
};

} // namespace tessaro::pdesolver::mpi
