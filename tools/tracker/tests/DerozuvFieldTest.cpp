/*
 * Checks loadDerozuvField and DerozuvField::valueAt against small EST1 containers. writeEst fills
 * them from component(), whose value tells the component and the voxel, so a swapped axis or
 * component shows up as a wrong number. The first test compares the slab of each process, in both
 * storage orders and both value types; the second runs on one process and covers point lookup and
 * the errors for a wrong size and a lacking image.
 */
#include "tools/tracker/DerozuvField.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageWriter.h"
#include "core/TSTufLib/TufStructArray.h"
#include "tools/tracker/LocalWorld.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/tests/TestCommunicator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro::tracker {
namespace {

// 4 x 3 x 9 voxels, flow along y: z is cut on 2 and 3 processes.
constexpr int fieldNx = 4;
constexpr int fieldNy = 3;
constexpr int fieldNz = 9;

// component(1, 2, 1, 7) is 2000 + 2 + 10 + 700 + 0.125 = 2712.125. Each index stays below 10, so
// no two voxels share a value, and the values are exact in float too.
double component(int c, int x, int y, int z)
{
    return (c + 1) * 1000.0 + x + 10.0 * y + 100.0 * z + 0.125;
}

// Returns void because the ASSERT macros leave a function by a plain return.
template <typename T>
void writeEst(const std::string& path, bool fieldOrder, bool withField = true)
{
    std::vector<double> potential(fieldNx * fieldNy * fieldNz, 1.5);
    std::vector<T> field;
    // x runs fastest, then y, then z, with the three components of a voxel side by side. The data
    // are handed over like this for both orders; only the writer's last argument differs.
    for (int z = 0; z < fieldNz; ++z)
        for (int y = 0; y < fieldNy; ++y)
            for (int x = 0; x < fieldNx; ++x)
                for (int c = 0; c < 3; ++c)
                    field.push_back(static_cast<T>(component(c, x, y, z)));
    TufFile f(path);
    f.setHeaderLength(4096);
    ASSERT_NE(f.openTyped(TufFile::writeMode, "EST1"), nullptr) << f.getErrorMessage();
    TufStructArray p(sizeof(double));
    p.addField<double>("Potential", "V");
    auto wp = f.makeImageWriter("Potential", {p}, fieldNx, fieldNy, fieldNz, {"center"}, true);
    wp->write(potential.size(), {potential.data()});
    wp->updateFileHeader();
    if (!withField) {
        ASSERT_TRUE(f.close()) << f.getErrorMessage();
        return;
    }
    TufStructArray e(3 * sizeof(T));
    e.addField<T>("Ex", "V/m");
    e.addField<T>("Ey", "V/m");
    e.addField<T>("Ez", "V/m");
    // One record per voxel gives the interleaved "position" order, one column
    // per component the "field" order.
    auto we = f.makeImageWriter("Electric Field", {e}, fieldNx, fieldNy, fieldNz, {"center", "center", "center"},
                                !fieldOrder);
    // The count is in records, not values: 324 values make 108 voxels.
    we->write(field.size() / 3, {field.data()});
    we->updateFileHeader();
    ASSERT_TRUE(f.close()) << f.getErrorMessage();
    // Reads the order back from the file, so that the cases of the first test are known to cover
    // both layouts. The field is the second image because the potential is written first.
    TufFile check(path);
    ASSERT_NE(check.openTyped(TufFile::readMode, "EST1"), nullptr);
    ASSERT_EQ(std::string(check.get("Image2:Order", "")), fieldOrder ? "field" : "position");
}

TEST(DerozuvFieldTest, FieldAndPositionOrderGiveTheSameSlab)
{
    auto comm = makeTestCommunicator();
    const LocalWorld world(fieldNx, fieldNy, fieldNz, 1e-6, 1, 0.0, comm->rank(), comm->size());
    if (comm->size() > 1) {
        ASSERT_EQ(world.splitAxis, 2);
    }
    struct Case
    {
        const char* name;
        bool fieldOrder;
        bool isDouble;
    };
    for (const Case& c : {Case{"field double", true, true}, Case{"position double", false, true},
                          Case{"field float", true, false}, Case{"position float", false, false}}) {
        SCOPED_TRACE(c.name);
        const std::string file = "field.est";
        // One writer only, so that the processes do not write the same file at once.
        if (comm->rank() == 0) {
            if (c.isDouble)
                writeEst<double>(file, c.fieldOrder);
            else
                writeEst<float>(file, c.fieldOrder);
        }
        DerozuvField field;
        loadDerozuvField(field, file, world, *comm);
        ASSERT_EQ(field.nz, world.localWorld.getNZ());
        for (std::int64_t lz = 0; lz < field.nz; ++lz)
            for (int y = 0; y < fieldNy; ++y)
                for (int x = 0; x < fieldNx; ++x) {
                    // Turns a local layer into the global one, with overlap layers wrapping
                    // around: start 0, overlap 1 and lz 0 give -1, which becomes 8 of 9. The added
                    // fieldNz is needed because % keeps the negative sign.
                    const int z = world.isCut()
                                      ? int(((world.bndry[world.rank] - world.overlap + lz) % fieldNz + fieldNz) % fieldNz)
                                      : int(lz);
                    const auto& v = field.values[static_cast<std::size_t>((lz * field.ny + y) * field.nx + x)];
                    for (int k = 0; k < 3; ++k)
                        ASSERT_FLOAT_EQ(v.e[k], float(component(k, x, y, z))) << x << "," << y << "," << lz;
                }
    }
}

TEST(DerozuvFieldTest, ValueAtTakesTheVoxelOfThePointAndStaysInside)
{
    auto comm = makeTestCommunicator();
    if (comm->size() != 1)
        GTEST_SKIP() << "one process is enough";
    const LocalWorld world(fieldNx, fieldNy, fieldNz, 0.5, 1, 0.0, 0, 1);
    writeEst<double>("field.est", false);
    DerozuvField field;
    Vec3<double> v;
    // Before anything is loaded, valueAt reports that there is no field.
    EXPECT_FALSE(field.valueAt(world.localWorld, {0.1, 0.1, 0.1}, v));
    loadDerozuvField(field, "field.est", world, *comm);
    // With voxels of 0.5 the point lies at 2.4, 1.4 and 7.8 voxel lengths, hence in voxel 2, 1, 7.
    ASSERT_TRUE(field.valueAt(world.localWorld, {1.2, 0.7, 3.9}, v));
    EXPECT_FLOAT_EQ(float(v.x), float(component(0, 2, 1, 7)));
    // The upper face of the closed flow axis belongs to the last voxel.
    ASSERT_TRUE(field.valueAt(world.localWorld, {0.1, 1.5, 0.1}, v));
    EXPECT_FLOAT_EQ(float(v.y), float(component(1, 0, 2, 0)));
    // Far outside: the nearest voxel, never a read beyond the array.
    ASSERT_TRUE(field.valueAt(world.localWorld, {0.1, 100.0, 0.1}, v));
    EXPECT_FLOAT_EQ(float(v.y), float(component(1, 0, 2, 0)));

    // One voxel more along y than the file holds, to provoke the size error.
    const LocalWorld other(fieldNx, fieldNy + 1, fieldNz, 0.5, 1, 0.0, 0, 1);
    try {
        loadDerozuvField(field, "field.est", other, *comm);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Electrostatic Field: found nx=4 ny=3 nz=9 in file 'field.est', but expected nx=4 "
                               "ny=4 nz=9.");
    }
    // A container of the potential alone names the image it lacks.
    writeEst<double>("potential.est", false, false);
    try {
        loadDerozuvField(field, "potential.est", world, *comm);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Image 'Electric Field'not included in file.");
    }
}

}  // namespace
}  // namespace tessaro::tracker
