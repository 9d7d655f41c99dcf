#include "tools/fftsolver/output/DataWriter.h"
#include "tools/fftsolver/output/VtiWriter.h"
#include "tools/fftsolver/output/VtkWriter.h"

#include "tools/fftsolver/images/TrackingAllocator.h"
#include "tools/fftsolver/output/tests/OutputTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tessaro::fft {
namespace {

using testing::NX;
using testing::NY;
using testing::NZ;
using testing::runPython;

// One field of each registrable type, two of them with components listed
// out of order (three each, which the legacy format also takes): "b" 8-bit,
// "i" int (1, 0, 2), "s" float, "d" double (3, 0, 2), its entry 1 unlisted.
// The Python check below computes the same values with the same operations.
void addTypedFields(DataWriter& w)
{
    using U = std::uint64_t;
    w.addField<unsigned char>(
        "b", nullptr, nullptr,
        [](U x, U y, U z, U, U, U, unsigned char* v) { v[0] = static_cast<unsigned char>((x + 3 * y + 5 * z) * 17 % 256); },
        {0}, "", "");
    w.addField<int>(
        "i", nullptr, nullptr,
        [](U x, U y, U z, U, U, U, int* v) {
            v[0] = -1000 * int(x + 10 * y + 100 * z) - 7;
            v[1] = int(x * y * z) - 5;
            v[2] = 1 << 30;
        },
        {1, 0, 2}, "", "");
    w.addField<float>(
        "s", nullptr, nullptr, [](U x, U y, U z, U, U, U, float* v) { v[0] = float(x) / 3.0f + float(y * z); },
        {0}, "", "");
    w.addField<double>(
        "d", nullptr, nullptr,
        [](U x, U y, U z, U, U, U, double* v) {
            v[0] = double(x + 10 * y + 100 * z) / 7.0;
            v[1] = 1e30;  // not listed: never written
            v[2] = 3.141592653589793 + 0.1 * double(x) - 1e-7 * double(z);
            v[3] = -double(y) / 9.0;
        },
        {3, 0, 2}, "", "");
}

// Reads a file back with vtk: per array its type, component count and
// tuple count, and every value against the source voxel its output voxel
// shows (floor((o + 1/2) * n / m), exactly), doubles compared after the
// conversion to 32-bit floats.
const char* kCheck = R"(
import sys
from fractions import Fraction
import numpy as np
import vtk
from vtk.util.numpy_support import vtk_to_numpy

kind, name, mx, my, mz = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
n = (5, 4, 3)
if kind == "vti":
    r = vtk.vtkXMLImageDataReader()
else:
    r = vtk.vtkStructuredPointsReader()
    r.ReadAllScalarsOn()
    r.ReadAllVectorsOn()
r.SetFileName(name)
r.Update()
img = r.GetOutput()
assert img.GetDimensions() == (mx + 1, my + 1, mz + 1), img.GetDimensions()
cells = img.GetCellData()

def src(o, axis, m):
    return min(int((Fraction(2 * o + 1, 2) * Fraction(n[axis], m))), n[axis] - 1)

rows = {"b": [], "i": [], "s": [], "d": []}
for z in range(mz):
    for y in range(my):
        for x in range(mx):
            sx, sy, sz = src(x, 0, mx), src(y, 1, my), src(z, 2, mz)
            rows["b"].append([(sx + 3 * sy + 5 * sz) * 17 % 256])
            rows["i"].append([sx * sy * sz - 5, -1000 * (sx + 10 * sy + 100 * sz) - 7, 1 << 30])
            rows["s"].append([np.float32(np.float32(sx) / np.float32(3.0) + np.float32(sy * sz))])
            rows["d"].append([-sy / 9.0, (sx + 10 * sy + 100 * sz) / 7.0, 3.141592653589793 + 0.1 * sx - 1e-7 * sz])
types = {"b": np.uint8, "i": np.int32, "s": np.float32, "d": np.float32}
for key, expected in rows.items():
    got = vtk_to_numpy(cells.GetArray(key))
    if got.ndim == 1:
        got = got.reshape(-1, 1)
    want = np.array(expected, dtype=np.float64).astype(types[key])
    assert got.dtype == types[key], (key, got.dtype)
    assert got.shape == (mx * my * mz, want.shape[1]), (key, got.shape)
    assert np.array_equal(got, want), (key, got[:4], want[:4])
print("ok")
)";

int check(const std::string& kind, const std::string& name, std::uint64_t mx, std::uint64_t my, std::uint64_t mz,
          std::string& output)
{
    testing::store("check_records.py", kCheck);
    const std::string command = std::string("\"") + TESSARO_PYTHON + "\" check_records.py " + kind + " " + name + " "
                                + std::to_string(mx) + " " + std::to_string(my) + " " + std::to_string(mz)
                                + " > check.out 2>&1";
    const int rc = std::system(command.c_str());
    output = testing::contents("check.out");
    return rc;
}

TEST(FieldRecords, EveryTypeIsWrittenAsRegisteredAndReadBack)
{
    if (!TESSARO_PYTHON_HAS_VTK)
        GTEST_SKIP() << "python vtk is not installed";
    // Same grid, twice as fine (repeated rows and slices), coarser.
    const std::array<std::uint64_t, 3> grids[] = {{NX, NY, NZ}, {2 * NX, 2 * NY, 2 * NZ}, {3, 2, 2}, {7, 4, 5}};
    for (const auto& g : grids) {
        const std::string tag = std::to_string(g[0]) + "x" + std::to_string(g[1]) + "x" + std::to_string(g[2]);
        {
            VtiWriter vti("records" + tag + ".vti", false, false, NX, NY, NZ);
            VtkWriter legacy("records" + tag + ".vtk", false, NX, NY, NZ);
            for (DataWriter* w : std::initializer_list<DataWriter*>{&vti, &legacy}) {
                if (g != std::array<std::uint64_t, 3>{NX, NY, NZ})
                    w->setGrid(g[0], g[1], g[2]);
                addTypedFields(*w);
                w->writeUnannounced();
            }
        }
        std::string output;
        EXPECT_EQ(check("vti", "records" + tag + ".vti", g[0], g[1], g[2], output), 0) << tag << "\n" << output;
        // The legacy file is big-endian: each 4-byte word reversed.
        EXPECT_EQ(check("vtk", "records" + tag + ".vtk", g[0], g[1], g[2], output), 0) << tag << "\n" << output;
    }
}

// Writes every field into a byte count, watching the tracked memory from
// inside the value function.
class CountingWriter : public DataWriter
{
public:
    using DataWriter::DataWriter;
    std::uint64_t written = 0;

protected:
    void write() override
    {
        struct Count : AbstractFile
        {
            std::uint64_t* bytes;
            void write(const char*, std::size_t n) override { *bytes += n; }
        } sink;
        sink.bytes = &written;
        const auto& n = outputSize();
        for (const FieldRecord& field : fields())
            writeFieldValues(field, {0, n[0], 0, n[1], 0, n[2]}, sink, false);
    }
};

TEST(FieldRecords, TheSliceBufferCountsAsFieldStorageWhileWriting)
{
    using U = std::uint64_t;
    const struct
    {
        bool grid, buffer;
        std::uint64_t sliceBytes;
    } cases[] = {
        // 10 x 8 output voxels, two listed components of 4 bytes.
        {true, true, 10 * 8 * 2 * 4},
        // Without a grid or without buffering no slice is kept.
        {false, true, 0},
        {true, false, 0},
    };
    for (const auto& c : cases) {
        CountingWriter w("count", NX, NY, NZ);
        if (c.grid)
            w.setGrid(10, 8, 6);
        w.setBufferValues(c.buffer);
        const std::uint64_t before = trackedMemoryBytes;
        std::uint64_t during = 0;
        w.addField<double>(
            "v", nullptr, nullptr,
            [&](U, U, U, U, U, U, double* v) {
                during = trackedMemoryBytes - before;
                v[0] = v[3] = 1.0;
            },
            {3, 0}, "", "");
        w.writeUnannounced();
        EXPECT_EQ(during, c.sliceBytes) << c.grid << c.buffer;
        EXPECT_EQ(trackedMemoryBytes, before);
        const std::uint64_t voxels = c.grid ? 10 * 8 * 6 : NX * NY * NZ;
        EXPECT_EQ(w.written, voxels * 2 * 4);
    }
}

}  // namespace
}  // namespace tessaro::fft
