#pragma once

#include "tools/fftsolver/images/Image.h"

#include <boost/rational.hpp>

#include <cstdint>

namespace tessaro::fft {

// The source columns one process needs to resample its target slab: its own
// slab of the source plus copies of the columns before and after it that
// other processes own, exchanged on construction. With one process both
// copies stay empty and every read goes to the source.
class ImageWithOverlap
{
public:
    using Ratio = boost::rational<std::uint64_t>;

    // target: the resampled image, of which only the full x extent counts;
    // ratio: source columns per target column; the two counts widen the
    // needed range by that many target columns on either side. The source
    // must outlive this object and stay unchanged.
    ImageWithOverlap(const Image<unsigned char>& source, const Image<unsigned char>& target, const Ratio& ratio,
                     std::uint64_t overlapBeforeColumns, std::uint64_t overlapAfterColumns);
    virtual ~ImageWithOverlap() = default;
    ImageWithOverlap(const ImageWithOverlap&) = delete;
    ImageWithOverlap& operator=(const ImageWithOverlap&) = delete;

    // The value at global source column x, for needStart() <= x < needEnd().
    const unsigned char* at(std::uint64_t x, std::uint64_t y, std::uint64_t z) const;

    std::uint64_t needStart() const { return m_needStart; }
    std::uint64_t needEnd() const { return m_needEnd; }
    const Image<unsigned char>& overlapBefore() const { return m_overlapBefore; }
    const Image<unsigned char>& overlapAfter() const { return m_overlapAfter; }

    // [start, end) of the source columns process rank needs.
    static void neededRange(int rank, std::uint64_t sourceNx, std::uint64_t targetNx, const Ratio& ratio,
                            std::uint64_t before, std::uint64_t after, std::uint64_t& start, std::uint64_t& end);

private:
    const Image<unsigned char>* m_source;
    Image<unsigned char> m_overlapBefore{"ImageWithOverlap_overlapBefore"};
    Image<unsigned char> m_overlapAfter{"ImageWithOverlap_overlapAfter"};
    std::uint64_t m_needStart = 0;
    std::uint64_t m_needEnd = 0;
    std::uint64_t m_localStart = 0;
    std::uint64_t m_localEnd = 0;
};

}  // namespace tessaro::fft
