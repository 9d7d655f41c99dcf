/*
 * Works out from slab arithmetic alone which source columns must move between processes, moves
 * them with non-blocking messages, and then serves reads by global column. The constructor
 * intersects its own slab with the columns other processes need, and their slabs with its own
 * needed range. It sizes the two overlap images, receives into them and waits, so an object is
 * readable once constructed. Reads then pick the copy before, the source itself or the copy after
 * by comparing x with the local slab bounds.
 */
#include "tools/fftsolver/geometry/ImageWithOverlap.h"

#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace tessaro::fft {

namespace {

constexpr int kOverlapTag = 5;
constexpr MpiHandle kByteType = 0;
constexpr MpiHandle kWorld = 0;

// Multiplies before dividing, so rounding happens once: t = 3 with ratio 5/2 gives 15/2 = 7 here
// and 8 in the ceiling variant.
std::uint64_t floorTimes(std::uint64_t t, const ImageWithOverlap::Ratio& r)
{
    return t * r.numerator() / r.denominator();
}

std::uint64_t ceilTimes(std::uint64_t t, const ImageWithOverlap::Ratio& r)
{
    return (t * r.numerator() + r.denominator() - 1) / r.denominator();
}

// A half-open range of global source columns and the process at the other end of the message.
struct Request
{
    std::uint64_t start;
    std::uint64_t end;
    int rank;
};

}  // namespace

// With 20 source and 8 target columns (ratio 5/2), target slab [4, 8) and one extra column per
// side, start is floor(3 * 5/2) = 7, and ceil(9 * 5/2) = 23 is cut to 20.
void ImageWithOverlap::neededRange(int rank, std::uint64_t sourceNx, std::uint64_t targetNx, const Ratio& ratio,
                                   std::uint64_t before, std::uint64_t after, std::uint64_t& start,
                                   std::uint64_t& end)
{
    std::uint64_t sizes[1] = {targetNx};
    std::uint64_t tStart = 0, tEnd = 0;
    localSlabRange(sizes, &tStart, &tEnd, rank);
    // The unsigned difference would wrap when the slab starts closer to 0 than the widening.
    start = tStart >= before ? floorTimes(tStart - before, ratio) : 0;
    end = std::min(sourceNx, ceilTimes(tEnd + after, ratio));
}

ImageWithOverlap::ImageWithOverlap(const Image<unsigned char>& source, const Image<unsigned char>& target,
                                   const Ratio& ratio, std::uint64_t overlapBeforeColumns,
                                   std::uint64_t overlapAfterColumns)
    : m_source(&source)
{
    const std::uint64_t sourceNx = source.getExtentX();
    const std::uint64_t targetNx = target.getExtentX();
    const int own = mpiRank();
    const int processes = mpiSize();
    {
        std::uint64_t sizes[1] = {sourceNx};
        localSlabRange(sizes, &m_localStart, &m_localEnd, own);
    }
    neededRange(own, sourceNx, targetNx, ratio, overlapBeforeColumns, overlapAfterColumns, m_needStart, m_needEnd);

    std::vector<Request> sends, receives;
    // Both ends compute the same intersection, so no sizes are negotiated; this needs equal ratio
    // and overlap counts on every process.
    for (int q = 0; q < processes; ++q) {
        if (q == own)
            continue;
        std::uint64_t qStart = 0, qEnd = 0;
        neededRange(q, sourceNx, targetNx, ratio, overlapBeforeColumns, overlapAfterColumns, qStart, qEnd);
        const std::uint64_t s0 = std::max(m_localStart, qStart), s1 = std::min(m_localEnd, qEnd);
        if (s0 < s1)
            sends.push_back({s0, s1, q});
        std::uint64_t sizes[1] = {sourceNx};
        std::uint64_t slabStart = 0, slabEnd = 0;
        localSlabRange(sizes, &slabStart, &slabEnd, q);
        const std::uint64_t r0 = std::max(slabStart, m_needStart), r1 = std::min(slabEnd, m_needEnd);
        if (r0 < r1)
            receives.push_back({r0, r1, q});
    }

    const std::uint64_t ny = source.getExtentY(), nz = source.getExtentZ();
    const std::uint64_t columnBytes = ny * nz;
    std::vector<MpiHandle> requests;
    for (const Request& s : sends) {
        MpiHandle request = 0;
        // Global column to position in the local slab.
        const unsigned char* from = source.data() + (s.start - source.offsetX()) * source.strideX();
        mpiIsend(from, static_cast<int>((s.end - s.start) * columnBytes), kByteType, s.rank, kOverlapTag, kWorld,
                 &request);
        requests.push_back(request);
    }
    // Cut at m_needEnd because the needed range may end before the local slab begins: need [2, 5)
    // with slab [8, 12) takes 3 columns.
    if (m_needStart < m_localStart)
        m_overlapBefore.resize(1, std::min(m_localStart, m_needEnd) - m_needStart, ny, nz);
    if (m_localEnd < m_needEnd)
        m_overlapAfter.resize(1, m_needEnd - std::max(m_needStart, m_localEnd), ny, nz);
    std::uint64_t beforeOffset = 0, afterOffset = 0;
    // Receives are in rank order, so packing them one after another yields ascending columns as
    // long as slabs ascend with rank.
    for (const Request& r : receives) {
        std::uint64_t sizes[1] = {sourceNx};
        std::uint64_t qStart = 0, qEnd = 0;
        localSlabRange(sizes, &qStart, &qEnd, r.rank);
        const std::uint64_t bytes = (r.end - r.start) * columnBytes;
        MpiHandle request = 0;
        if (r.rank < own && m_needStart < qEnd) {
            mpiIrecv(m_overlapBefore.data() + beforeOffset, static_cast<int>(bytes), kByteType, r.rank, kOverlapTag,
                     kWorld, &request);
            beforeOffset += bytes;
        } else if (r.rank > own && qStart < m_needEnd) {
            mpiIrecv(m_overlapAfter.data() + afterOffset, static_cast<int>(bytes), kByteType, r.rank, kOverlapTag,
                     kWorld, &request);
            afterOffset += bytes;
        } else {
            continue;
        }
        requests.push_back(request);
    }
    // The messages use the source and overlap memory directly, so neither may change before this
    // returns.
    if (!requests.empty())
        mpiWaitAll(static_cast<int>(requests.size()), requests.data(), nullptr);
}

const unsigned char* ImageWithOverlap::at(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    if (x < m_localStart)
        return &m_overlapBefore.at(x - m_needStart, y, z);
    if (x < m_localEnd)
        return &m_source->at(x, y, z);
    // Same origin as in the sizing: with slab [0, 4) and need [6, 9), x = 7 is column 1 of the
    // copy.
    return &m_overlapAfter.at(x - std::max(m_localEnd, m_needStart), y, z);
}

}  // namespace tessaro::fft
