#include "structure/grid/ops/VGOperations.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/grid/ops/PackedVoxels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaro {

using gridops::Packed;

namespace {

struct Run {
    int start;
    int end;  // inclusive
    int length;
};

// The solid runs of a column, ascending in z.
void findRuns(const std::vector<unsigned char>& column, std::vector<Run>& runs)
{
    runs.clear();
    const int n = static_cast<int>(column.size());
    for (int z = 0; z < n;) {
        if (column[z] == 0) {
            ++z;
            continue;
        }
        const int s = z;
        while (z < n && column[z] != 0)
            ++z;
        runs.push_back({s, z - 1, z - s});
    }
}

// New start and end of a run of length len centred at c in a column of
// height h, clipped to the column and pushed against the bottom or the top.
Run placeRun(double c, int len, int h)
{
    const int top = h - 1;
    const int s0 = static_cast<int>(std::trunc(c + 1.0 - len / 2.0));
    int s = std::max(s0, 0);
    int e = std::min(static_cast<int>(std::trunc(c + len / 2.0)), top);
    if (s == 0)
        e = std::min(top, len - 1);
    if (e == top)
        s = std::max(0, h - len);
    return {s, e, len};
}

// Writes the column's solid IDs, in ascending z, one after another into the
// runs, each from its start upward.
void writeColumn(const Packed& dst, int x, int y, int h, const std::vector<unsigned char>& column,
                 const std::vector<Run>& runs)
{
    std::size_t next = 0;
    auto nextSolid = [&]() -> unsigned char {
        while (next < column.size() && column[next] == 0)
            ++next;
        return next < column.size() ? column[next++] : 0;
    };
    for (const Run& r : runs)
        for (int k = 0; k < r.length && r.start + k < h; ++k)
            dst.set(x, y, r.start + k, nextSolid());
}

// Repeats merge passes over the runs until one makes no merge.
void mergeOverlaps(std::vector<Run>& runs, int h)
{
    bool merged = true;
    while (merged && runs.size() > 1) {
        merged = false;
        std::vector<Run> out;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            if (k + 1 < runs.size() && runs[k].end >= runs[k + 1].start) {
                const int f = runs[k].length + runs[k + 1].length;
                const double m = (runs[k].start + runs[k + 1].end) / 2.0;
                Run r = placeRun(m, f, h);
                out.push_back(r);
                merged = true;
                ++k;  // the pass continues after the pair
            } else {
                out.push_back(runs[k]);
            }
        }
        runs.swap(out);
    }
}

}  // namespace

bool VGOperations::compress(VG* grid, double factor)
{
    if (!grid)
        return false;
    const int nx = grid->nx(), ny = grid->ny(), nz = grid->nz();
    const int h = static_cast<int>(std::floor(nz * (1.0 - factor)));
    // Outside 0 <= factor < 1 the runs would be placed outside the work grid.
    if (h < 1 || h > nz)
        return false;
    const int top = h - 1;
    logDebug("Compressing [0..%d] x [0..%d] x [0..%d]  to   [0..%d] x [0..%d] x [0..%d]\n", nx, ny, nz, nx, ny,
             top);

    VG work;
    work.resize(nx, ny, nz);
    const Packed dst(work);
    std::vector<unsigned char> column(static_cast<std::size_t>(nz));
    std::vector<Run> runs;
    std::int64_t lost = 0;
    std::int64_t contacts = 0;
    {
        ProgressScope progress(QStringLiteral("Compressing"), std::int64_t(nx) * ny);
        ProgressData& data = ProgressData::instance();
        std::int64_t done = 0;
        for (int x = 0; x < nx; ++x)
            for (int y = 0; y < ny; ++y) {
                data.setValue(done++);
                for (int z = 0; z < nz; ++z)
                    column[z] = grid->get(x, y, z);
                findRuns(column, runs);
                std::int64_t total = 0;
                for (Run& r : runs) {
                    total += r.length;
                    const double c = (r.start + r.end) * (1.0 - factor) * 0.5;
                    r = placeRun(c, r.length, h);
                }
                if (total >= h) {
                    logDebug("Compression causes mass loss due to full z-column at i=%d,j=%d\n", x, y);
                    lost += total - h;
                    runs.assign(1, Run{0, top, h});
                } else {
                    mergeOverlaps(runs, h);
                }
                writeColumn(dst, x, y, h, column, runs);
                // A run that starts neither at the bottom nor above a pore
                // rests on another run: a new contact square.
                for (const Run& r : runs)
                    if (r.start > 0 && dst.get(x, y, r.start - 1) != 0)
                        ++contacts;
                if (data.isCancelled())
                    return false;
            }
    }

    grid->copyFrom(work);
    if (lost > 0)
        logDebug("Attention: Compression caused mass loss: lost %d solid voxels\n", static_cast<int>(lost));
    logDebug("Compress: Total number of new contact squares: %d\n", static_cast<int>(contacts));
    return crop(grid, 0, 0, 0, 0, 0, nz - h);
}

bool VGOperations::expand(VG* grid, double factor)
{
    if (!grid)
        return false;
    const int nx = grid->nx(), ny = grid->ny(), nz = grid->nz();
    const int h = static_cast<int>(std::floor(nz * (1.0 - factor)));
    if (h < 1)
        return false;
    logDebug("expanding to [0..%d]\n", h - 1);

    VG work;
    work.resize(nx, ny, h);
    const Packed dst(work);
    std::vector<unsigned char> column(static_cast<std::size_t>(nz));
    std::vector<Run> runs;
    {
        ProgressScope progress(QStringLiteral("Expanding"), std::int64_t(nx) * ny);
        ProgressData& data = ProgressData::instance();
        std::int64_t done = 0;
        for (int x = 0; x < nx; ++x)
            for (int y = 0; y < ny; ++y) {
                data.setValue(done++);
                for (int z = 0; z < nz; ++z)
                    column[z] = grid->get(x, y, z);
                findRuns(column, runs);
                for (Run& r : runs)
                    r = placeRun((r.start + r.end) * (1.0 - factor) * 0.5, r.length, h);
                writeColumn(dst, x, y, h, column, runs);
                if (data.isCancelled())
                    return false;
            }
    }
    grid->copyFrom(work);
    grid->gatherStatistics();
    return true;
}

bool VGOperations::refine(VG* grid, int levels)
{
    if (!grid)
        return false;
    for (; levels > 1; --levels) {
        const std::int64_t nx = grid->nx(), ny = grid->ny(), nz = grid->nz();
        // A one-cell border around the doubled grid; a cell holds one two-bit
        // field per ID bit.
        const std::int64_t cx = 2 * nx + 2, cy = 2 * ny + 2, cz = 2 * nz + 2;
        std::vector<unsigned char> cells(static_cast<std::size_t>(cx * cy * cz), 0);
        auto cell = [&](std::int64_t i, std::int64_t j, std::int64_t k) -> unsigned char& {
            return cells[static_cast<std::size_t>((k * cy + j) * cx + i)];
        };
        VG work;
        work.resize(2 * nx, 2 * ny, 2 * nz);

        ProgressScope progress(QStringLiteral("Rescale"), nz + 2 * nz);
        ProgressData& data = ProgressData::instance();
        // A set ID bit l gives its doubled cells the field value 2 (bit 2l + 1).
        for (std::int64_t z = 0; z < nz; ++z) {
            data.setValue(z);
            if (data.isCancelled())
                return false;
            for (std::int64_t y = 0; y < ny; ++y)
                for (std::int64_t x = 0; x < nx; ++x) {
                    const unsigned char v = grid->get(int(x), int(y), int(z));
                    unsigned char bits = 0;
                    for (int l = 0; l < 4; ++l)
                        if (v & (1 << l))
                            bits |= static_cast<unsigned char>(1 << (2 * l + 1));
                    if (bits == 0)
                        continue;
                    for (int dz = 1; dz <= 2; ++dz)
                        for (int dy = 1; dy <= 2; ++dy)
                            for (int dx = 1; dx <= 2; ++dx)
                                cell(2 * x + dx, 2 * y + dy, 2 * z + dz) |= bits;
                }
        }
        // Border cells count half: every field there is 1.
        for (std::int64_t k = 0; k < cz; ++k)
            for (std::int64_t j = 0; j < cy; ++j)
                for (std::int64_t i = 0; i < cx; ++i)
                    if (i == 0 || j == 0 || k == 0 || i == cx - 1 || j == cy - 1 || k == cz - 1)
                        cell(i, j, k) |= 0x55;

        // A bit survives where its fields over the 27 cells sum above 26.
        const Packed dst(work);
        for (std::int64_t z = 0; z < 2 * nz; ++z) {
            data.setValue(nz + z);
            if (data.isCancelled())
                return false;
            for (std::int64_t y = 0; y < 2 * ny; ++y)
                for (std::int64_t x = 0; x < 2 * nx; ++x) {
                    int sum[4] = {0, 0, 0, 0};
                    for (int dz = 0; dz <= 2; ++dz)
                        for (int dy = 0; dy <= 2; ++dy)
                            for (int dx = 0; dx <= 2; ++dx) {
                                const unsigned char c = cell(x + dx, y + dy, z + dz);
                                for (int l = 0; l < 4; ++l)
                                    sum[l] += (c >> (2 * l)) & 3;
                            }
                    unsigned char id = 0;
                    for (int l = 0; l < 4; ++l)
                        if (sum[l] > 26)
                            id |= static_cast<unsigned char>(1 << l);
                    if (id)
                        dst.set(x, y, z, id);
                }
        }
        cells = {};
        grid->copyFrom(work);
    }
    finishStatistics(grid);
    return true;
}

bool VGOperations::calculateContacts(const VG32& labels, bool periodic, std::vector<ContactPair>& contacts,
                                     std::int64_t& count)
{
    contacts.clear();
    count = 0;
    const int nx = labels.nx(), ny = labels.ny(), nz = labels.nz();
    ProgressScope progress(QStringLiteral("Calculate Contacts"), nx);
    ProgressData& data = ProgressData::instance();
    // Beyond the last slice the neighbour is the first slice (periodic) or 0.
    auto neighbour = [&](int x, int y, int z) -> unsigned int {
        if (x == nx || y == ny || z == nz) {
            if (!periodic)
                return 0;
            x %= nx;
            y %= ny;
            z %= nz;
        }
        return labels.get(x, y, z);
    };
    for (int x = 0; x < nx; ++x) {
        data.setValue(x);
        if (data.isCancelled()) {
            contacts.clear();
            return false;
        }
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z) {
                const unsigned int d = labels.get(x, y, z);
                if (d == 0)
                    continue;
                for (const unsigned int e : {neighbour(x + 1, y, z), neighbour(x, y + 1, z), neighbour(x, y, z + 1)})
                    if (e != 0 && e != d) {
                        addContact(int(d), int(e), contacts);
                        ++count;
                    }
            }
    }
    return true;
}

void addContact(int a, int b, std::vector<ContactPair>& contacts)
{
    const ContactPair pair{std::min(a, b), std::max(a, b), 1};
    auto less = [](const ContactPair& p, const ContactPair& q) {
        return p.first < q.first || (p.first == q.first && p.second < q.second);
    };
    const auto it = std::lower_bound(contacts.begin(), contacts.end(), pair, less);
    if (it != contacts.end() && it->first == pair.first && it->second == pair.second)
        ++it->count;
    else
        contacts.insert(it, pair);
}

}  // namespace tessaro
