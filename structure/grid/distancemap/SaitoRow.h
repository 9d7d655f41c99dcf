#pragma once

#include "structure/grid/PlainVoxelGrid.h"
#include "structure/grid/VG.h"
#include "structure/grid/VGBase.h"
#include "structure/grid/VGT.h"
#include "structure/grid/predicates/Functor.h"

#include <cstdint>
#include <type_traits>

namespace tessaro::saito {

// Reads the values and feature flags of one x row of a grid. The grid and
// functor classes the distance map meets are recognised once, so the rows are
// read and tested in loops over the concrete types instead of two virtual
// calls per voxel; any other class goes through get() and test(), with the
// same result.
template <class T>
class RowReader
{
public:
    RowReader(const VGBase<T>& grid, const Functor<T>& functor) : m_grid(grid), m_functor(functor)
    {
        if constexpr (std::is_same_v<T, unsigned char>) {
            if (const auto* packed = dynamic_cast<const VG*>(&grid)) {
                m_packed = packed;
                m_source = Source::Packed;
            }
        }
        if (m_source == Source::Generic) {
            if (const auto* plain = dynamic_cast<const PlainVoxelGrid<T>*>(&grid)) {
                m_plain = plain->data();
                m_source = Source::Plain;
            } else if (const auto* typed = dynamic_cast<const VGT<T>*>(&grid)) {
                m_plain = typed->values().data();
                m_source = Source::Plain;
            }
        }
        if (dynamic_cast<const NonZero<T>*>(&functor)) {
            m_test = Test::NonZero;
        } else if (dynamic_cast<const Zero<T>*>(&functor)) {
            m_test = Test::Zero;
        } else if (dynamic_cast<const Equals<T>*>(&functor)) {
            m_test = Test::Equals;
        } else if (dynamic_cast<const UnEqual<T>*>(&functor)) {
            m_test = Test::UnEqual;
        } else if (dynamic_cast<const GreaterThan<T>*>(&functor)) {
            m_test = Test::GreaterThan;
        }
    }

    // values[x] = voxel (x, y, z), feature[x] = 1 where the functor accepts
    // it, 0 elsewhere, for x < nx.
    void read(int y, int z, int nx, T* values, unsigned char* feature) const
    {
        fetch(y, z, nx, values);
        switch (m_test) {
        case Test::NonZero: flag(static_cast<const NonZero<T>&>(m_functor), nx, values, feature); break;
        case Test::Zero: flag(static_cast<const Zero<T>&>(m_functor), nx, values, feature); break;
        case Test::Equals: flag(static_cast<const Equals<T>&>(m_functor), nx, values, feature); break;
        case Test::UnEqual: flag(static_cast<const UnEqual<T>&>(m_functor), nx, values, feature); break;
        case Test::GreaterThan: flag(static_cast<const GreaterThan<T>&>(m_functor), nx, values, feature); break;
        case Test::Generic: flag(m_functor, nx, values, feature); break;
        }
    }

private:
    enum class Source { Generic, Plain, Packed };
    enum class Test { Generic, NonZero, Zero, Equals, UnEqual, GreaterThan };

    void fetch(int y, int z, int nx, T* values) const
    {
        switch (m_source) {
        case Source::Plain: {
            const T* row = m_plain + (std::int64_t(m_grid.ny()) * z + y) * nx;
            for (int x = 0; x < nx; ++x)
                values[x] = row[x];
            break;
        }
        case Source::Packed:
            if constexpr (std::is_same_v<T, unsigned char>) {
                // Two voxels a byte, even x in the low half; a row starts on
                // a byte because both strides are even.
                const unsigned char* row =
                    m_packed->data() + ((y * m_packed->rowStride() + z * m_packed->planeStride()) >> 1);
                for (int x = 0; x < nx; ++x) {
                    const unsigned char byte = row[x >> 1];
                    values[x] = (x & 1) ? static_cast<unsigned char>(byte >> 4)
                                        : static_cast<unsigned char>(byte & 0x0F);
                }
            }
            break;
        case Source::Generic:
            for (int x = 0; x < nx; ++x)
                values[x] = m_grid.get(x, y, z);
            break;
        }
    }

    // F is a final class where it can be, so test() is bound statically.
    template <class F>
    static void flag(const F& functor, int nx, const T* values, unsigned char* feature)
    {
        for (int x = 0; x < nx; ++x)
            feature[x] = functor.test(values[x]) ? 1 : 0;
    }

    const VGBase<T>& m_grid;
    const Functor<T>& m_functor;
    const VG* m_packed = nullptr;
    const T* m_plain = nullptr;
    Source m_source = Source::Generic;
    Test m_test = Test::Generic;
};

}  // namespace tessaro::saito
