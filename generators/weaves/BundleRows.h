#pragma once

namespace tessaro::weavedetail {

// Filaments across the widest row of a regular bundle; none without a
// filament size.
inline int bundleWidthCount(double width, double filamentDiameter)
{
    if (!(filamentDiameter > 0.0) || !(width >= 0.0))
        return 0;
    // A width of exactly q diameters must give q: decimal inputs such as
    // 7e-05 / 1e-05 divide to 6.999999999999999.
    const double q = width / filamentDiameter + 1e-9;
    return q < 1e9 ? static_cast<int>(q) : 1000000000;
}

// Filaments in row k when the widest row holds q: q, q-1, q-1, q-2, q-2, ...
inline int bundleRowFilaments(int q, int k)
{
    return q - static_cast<int>((k + 1.1) * 0.5);
}

}  // namespace tessaro::weavedetail
