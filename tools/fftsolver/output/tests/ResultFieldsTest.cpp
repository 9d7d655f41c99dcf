/*
 * Checks which result fields a selection produces, what values they hold, and that tensors written
 * to a .vti file come back in the right components. The writer tests start from Solution, which
 * plays the solver's part: source() hands out formulas for strain and stress and callbacks that
 * fill one shared buffer with residuum or displacement. A selection becomes fields either directly
 * through the add functions or through the write functions of StrainImage, and the files are read
 * back by Python or VtiReader. Fields taken from the buffer show the right values only once a
 * prepare callback has filled it.
 */
#include "tools/fftsolver/output/ResultFields.h"
#include "tools/fftsolver/output/ResultFiles.h"

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/output/VtiWriter.h"
#include "tools/fftsolver/output/ZurWriter.h"
#include "tools/fftsolver/output/tests/OutputTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace tessaro::fft {
namespace {

using testing::runPython;

// A padded field of c doubles per voxel and its storage.
struct Field
{
    // Must stay declared before storage: members are initialised in this order, and the storage
    // takes its size from the finished layout.
    FieldView view;
    FftStorage storage;
    Field(std::uint64_t c, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::uint64_t points = 1,
          const double* weights = nullptr)
        : view(fftFieldLayout(nullptr, c, nx, ny, nz, points, weights))
        , storage(view.size)
    {
        // The layout is made without memory, so the data pointer can only be set here, once the
        // storage exists. The view is therefore usable only as long as this Field lives.
        view.data = storage.data();
    }
};

// The weight of a field with a single point per voxel. It is handed on as a pointer, so it has
// static lifetime and stays valid for every layout made with it.
const double kOne[1] = {1.0};

TEST(ResultFieldsTest, VonMisesMeasures)
{
    // The measure is sqrt(xx² + yy² + zz² − xx·yy − yy·zz − xx·zz + 3·(yz² + xz² + xy²)). For the
    // hydrostatic state this is 12 − 12 = 0, which must come out exactly, without a rounding
    // remainder.
    const std::vector<double> one{1.0};
    const double hydrostatic[6] = {2.0, 2.0, 2.0, 0, 0, 0};
    EXPECT_EQ(vonMises(hydrostatic, one, 6), 0.0);
    // Both signs are tried because the measure has no sign: 3 and −3 both give sqrt(9) = 3.
    for (double a : {3.0, -3.0}) {
        const double uniaxial[6] = {a, 0, 0, 0, 0, 0};
        EXPECT_DOUBLE_EQ(vonMises(uniaxial, one, 6), std::abs(a));
    }
    // Shear entries count three times under the root, so a single shear of 1 gives sqrt(3).
    const double shear[6] = {0, 0, 0, 0, 0, 1.0};
    EXPECT_DOUBLE_EQ(vonMises(shear, one, 6), std::sqrt(3.0));
    // Two points: the weighted sum under one root.
    const double two[12] = {3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    // The points lie one after another, six values each. The squares 9 and 1 are weighted before
    // the root is taken: 0.25·9 + 0.75·1 = 3, hence sqrt(3). Averaging the two roots would give
    // 1.5 instead.
    EXPECT_DOUBLE_EQ(vonMises(two, {0.25, 0.75}, 6), std::sqrt(0.25 * 9 + 0.75));
}

// 4 x 3 x 2 voxels: strain p·(1, 2, 3, 4, 5, 6) with p = 1 + x + 10y + 100z,
// a uniaxial stress a = x − 1.5 and a buffer whose components 0 to 2 are
// (p, −p, 2p) once prepared.
struct Solution
{
    static constexpr std::uint64_t NX = 4, NY = 3, NZ = 2;
    // Six components per voxel, of which the prepare callbacks write only the first three;
    // components 3 to 5 are not set by them.
    Field buffer{6, NX, NY, NZ, 1, kOne};
    // The solution field the files are written by, on the same grid.
    StrainImage field{NX, NY, NZ, nullptr, nullptr, "E"};
    // Call counts of the three callbacks. They belong to the Solution and not to a source, so
    // calls through every source taken from the same Solution add up here.
    int residuumPrepared = 0, displacementPrepared = 0, restored = 0;

    // Gives each voxel its own whole number, from 1 to 124 on this grid, so a swapped axis shows
    // up as a wrong value. Whole numbers of this size, also times six, are exact as 32-bit floats.
    static double p(std::uint64_t x, std::uint64_t y, std::uint64_t z) { return 1.0 + x + 10.0 * y + 100.0 * z; }

    // Every call builds a new source, but the callbacks keep a pointer to this Solution and the
    // buffer view points into its storage. The Solution must outlive each source and must not be
    // moved while one is in use.
    ResultSource source()
    {
        ResultSource s;
        s.primaryValue = [](std::uint64_t, std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char,
                            double* six) {
            for (int c = 0; c < 6; ++c)
                six[c] = (c + 1) * p(x, y, z);
        };
        // Only the XX entry is nonzero, so the von Mises stress is |x − 1.5| and the hydrostatic
        // stress (x − 1.5) / 3. The offset makes both signs occur: −1.5, −0.5, 0.5, 1.5.
        s.dualValue = [](std::uint64_t, std::uint64_t x, std::uint64_t, std::uint64_t, unsigned char, double* six) {
            std::fill(six, six + 6, 0.0);
            six[0] = double(x) - 1.5;
        };
        // Residuum and displacement get the same values in the same buffer, so the values cannot
        // tell which callback ran; the counters do. The lambda is copied into both callbacks,
        // since it goes out of scope when source() returns.
        auto prepare = [this](int& counter) {
            ++counter;
            for (std::uint64_t x = 0; x < NX; ++x)
                for (std::uint64_t y = 0; y < NY; ++y)
                    for (std::uint64_t z = 0; z < NZ; ++z) {
                        double* u = buffer.view.point(x, y, z);
                        u[0] = p(x, y, z);
                        u[1] = -p(x, y, z);
                        u[2] = 2 * p(x, y, z);
                    }
        };
        s.prepareResiduum = [this, prepare] { prepare(residuumPrepared); };
        s.prepareDisplacement = [this, prepare] { prepare(displacementPrepared); };
        s.restoreSolution = [this] { ++restored; };
        s.buffer = buffer.view;
        return s;
    }
};

// Condenses each registered field to one line, "name[component count] unit component names", in
// order of registration. Without component names the last part and its blank are dropped, as in
// "StrainXX[1] 1".
std::vector<std::string> names(const DataWriter& w)
{
    std::vector<std::string> out;
    for (const auto& f : w.fields())
        out.push_back(f.name + "[" + std::to_string(f.components.size()) + "] " + f.unit +
                      (f.componentNames.empty() ? "" : " " + f.componentNames));
    return out;
}

TEST(ResultFieldsTest, RegistrationFollowsTheSelection)
{
    Solution s;
    struct Case
    {
        const char* what;
        ResultFieldSelection selection;
        // Whether a complete tensor is registered with nine components for the full 3x3 matrix or
        // with its six Voigt ones. Units and names remain six entries in both cases.
        bool expansion;
        std::vector<std::string> fields;
    };
    ResultFieldSelection allPrimary;
    allPrimary.primary.fill(true);
    ResultFieldSelection onlyXY;
    onlyXY.dual[5] = true;
    // One missing component is enough to split a vector: X and Z become two single fields, while
    // all three together form one field named Residuum.
    ResultFieldSelection residuumXZ;
    residuumXZ.residuum = {true, false, true};
    ResultFieldSelection everything;
    everything.primary.fill(true);
    everything.dual.fill(true);
    everything.residuum.fill(true);
    // Four switches, the last being the magnitude, so filling the array yields both the vector and
    // DisplacementMagnitude.
    everything.displacement.fill(true);
    everything.primaryMises = everything.dualHydrostatic = true;
    // Voigt components 0, 2, 3 and 5, that is XX, ZZ, YZ and XY. Single fields are registered with
    // XY ahead of YZ, so the expected names are not in index order.
    ResultFieldSelection singles;
    singles.primary = {true, false, true, true, false, true};
    const Case cases[] = {
        {"all six primary components, VTK", allPrimary, true,
         {"Strain[9] 1,1,1,1,1,1 StrainXX,StrainYY,StrainZZ,StrainYZ,StrainXZ,StrainXY"}},
        {"all six primary components, zur", allPrimary, false,
         {"Strain[6] 1,1,1,1,1,1 StrainXX,StrainYY,StrainZZ,StrainYZ,StrainXZ,StrainXY"}},
        {"only XY of the dual", onlyXY, false, {"StressXY[1] GPa"}},
        {"single components in the order XX, YY, ZZ, XY, XZ, YZ", singles, false,
         {"StrainXX[1] 1", "StrainZZ[1] 1", "StrainXY[1] 1", "StrainYZ[1] 1"}},
        {"residuum X and Z", residuumXZ, false, {"ResiduumX[1] m", "ResiduumZ[1] m"}},
        {"nothing", ResultFieldSelection{}, false, {}},
        {"everything",
         everything,
         false,
         {"Residuum[3] m,m,m ResiduumX,ResiduumY,ResiduumZ",
          "Strain[6] 1,1,1,1,1,1 StrainXX,StrainYY,StrainZZ,StrainYZ,StrainXZ,StrainXY", "vonMisesStrain[1] 1",
          "Stress[6] GPa,GPa,GPa,GPa,GPa,GPa StressXX,StressYY,StressZZ,StressYZ,StressXZ,StressXY",
          "HydrostaticStress[1] GPa", "Displacement[3] m,m,m DisplacementX,DisplacementY,DisplacementZ",
          "DisplacementMagnitude[1] m"}},
    };
    for (const Case& c : cases) {
        // A new writer for every case, since fields pile up in the writer they are added to. The
        // three calls stand in the order the expected lists assume: residuum, strain and stress,
        // displacement.
        ZurWriter w("unused.zur", 1.0, 4, 3, 2);
        addResiduumFields(w, c.selection, s.source(), "m");
        addStrainStressFields(w, c.selection, s.source(), "GPa", c.expansion);
        addDisplacementFields(w, c.selection, s.source(), false, {1, 1, 1}, "m");
        EXPECT_EQ(names(w), c.fields) << c.what;
    }
    // Single components hold their Voigt component: XY is 5, YZ is 3.
    {
        ZurWriter w("unused.zur", 1.0, 4, 3, 2);
        addStrainStressFields(w, singles, s.source(), "GPa", false);
        double value = 0;
        // Both coordinate triples name the same voxel, where p = 1 + 1 + 20 + 100 = 122. Field 2
        // is StrainXY and must give 6·122 = 732; field 3, StrainYZ, gives 4·122 = 488.
        w.fields()[2].valueAt(1, 2, 1, 1, 2, 1, &value);
        EXPECT_EQ(value, 6 * Solution::p(1, 2, 1)) << w.fields()[2].name;
        w.fields()[3].valueAt(1, 2, 1, 1, 2, 1, &value);
        EXPECT_EQ(value, 4 * Solution::p(1, 2, 1)) << w.fields()[3].name;
    }
    // A stress-type primary: the stress carries the unit, the dual strain "1".
    ResultSource stressFirst = s.source();
    stressFirst.primaryName = "Stress";
    stressFirst.dualName = "Strain";
    stressFirst.primaryIsStrain = false;
    // The primary quantity is registered first whatever it is called, so here the stress comes
    // before the strain.
    ResultFieldSelection both;
    both.primary[0] = both.dual[0] = true;
    ZurWriter w("unused.zur", 1.0, 4, 3, 2);
    addStrainStressFields(w, both, stressFirst, "MPa", false);
    EXPECT_EQ(names(w), (std::vector<std::string>{"StressXX[1] MPa", "StrainXX[1] 1"}));
}

// Covers both ways of registering: the complete strain and displacement become one field each, the
// incomplete stress and residuum become single ones. With the derived measures this makes eleven
// fields, which the file tests list by name in file order.
ResultFieldSelection fileSelection()
{
    ResultFieldSelection sel;
    sel.primary.fill(true);
    sel.primaryMises = sel.primaryHydrostatic = true;
    sel.dual[0] = sel.dual[5] = true;
    sel.dualMises = sel.dualHydrostatic = true;
    sel.displacement.fill(true);
    sel.residuum = {true, false, true};
    return sel;
}

// The .zur file holds exactly the selected fields with the deck's units,
// read by numpy from its header; the von Mises stress of the uniaxial
// state is |a|.
TEST(ResultFieldsTest, ZurFileHoldsTheSelectedFields)
{
    Solution s;
    ResultFileContext context;
    context.source = s.source();
    context.selection = fileSelection();
    ResultGrid grid;
    // Expected again in the file header under the key Voxellength.
    grid.voxelLength = 0.5;
    s.field.writeZurFields("res.zur", grid, context, "mm", "MPa");
    // The counts match the eleven fields: two from the residuum, two from the displacement (vector
    // and magnitude), and seven of strain and stress, for which the solution has to be back in
    // place. They are checked ahead of the skip, so they also hold where numpy is absent.
    EXPECT_EQ(s.residuumPrepared, 2);
    EXPECT_EQ(s.displacementPrepared, 2);
    EXPECT_EQ(s.restored, 7);
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not installed";
    std::string output;
    // The script splits the header off at the first run of three line feeds and takes 16 columns
    // as the key. Values follow from HeaderLength on as little-endian 32-bit floats, field after
    // field, with x running fastest and a voxel's components side by side. Expected values are
    // worked out from p: the hydrostatic strain is (1 + 2 + 3)/3·p = 2p, and the displacement
    // magnitude is sqrt(1 + 1 + 4)·p.
    EXPECT_EQ(runPython(R"(
import numpy as np
raw = open("res.zur", "rb").read()
keys = {}
for line in raw.split(b"\n\n\n")[0].decode().split("\n"):
    keys[line[:16].strip()] = line[16:].strip()
names = keys["NamesOfImages"].split(",")
assert names == ["ResiduumX", "ResiduumZ", "Strain", "vonMisesStrain", "HydrostaticStrain", "StressXX",
                 "StressXY", "vonMisesStress", "HydrostaticStress", "Displacement", "DisplacementMagnitude"], names
entries = [int(e) for e in keys["EntriesOfImages"].split(",")]
assert entries == [1, 1, 6, 1, 1, 1, 1, 1, 1, 3, 1], entries
units = [keys["Image%d:Units" % (i + 1)] for i in range(len(names))]
assert units == ["mm", "mm", "1,1,1,1,1,1", "1", "1", "MPa", "MPa", "MPa", "MPa", "mm,mm,mm", "mm"], units
assert keys["Image3:Names"] == "StrainXX,StrainYY,StrainZZ,StrainYZ,StrainXZ,StrainXY"
assert keys["Voxellength"] == "0.5"
data = np.frombuffer(raw[int(keys["HeaderLength"]):], dtype="<f4")
n = 24
assert data.size == n * sum(entries), data.size
z, y, x = np.meshgrid(np.arange(2), np.arange(3), np.arange(4), indexing="ij")
p = (1 + x + 10 * y + 100 * z).ravel().astype(float)
a = (x - 1.5).ravel()
fields, at = {}, 0
for name, e in zip(names, entries):
    fields[name] = data[at:at + n * e].reshape(n, e)
    at += n * e
assert np.array_equal(fields["ResiduumX"][:, 0], p)
assert np.array_equal(fields["ResiduumZ"][:, 0], 2 * p)
assert np.allclose(fields["Strain"], np.outer(p, [1, 2, 3, 4, 5, 6]), rtol=1e-7)
e = np.outer(p, [1, 2, 3, 4, 5, 6])
mises = np.sqrt(np.abs(e[:, 0]**2 + e[:, 1]**2 + e[:, 2]**2 - (e[:, 0] * e[:, 1] + e[:, 1] * e[:, 2] + e[:, 0] * e[:, 2])
                + 3 * (e[:, 3]**2 + e[:, 4]**2 + e[:, 5]**2)))
assert np.allclose(fields["vonMisesStrain"][:, 0], mises, rtol=1e-6)
assert np.allclose(fields["HydrostaticStrain"][:, 0], 2 * p, rtol=1e-7)
assert np.array_equal(fields["StressXX"][:, 0], a)
assert np.array_equal(fields["StressXY"][:, 0], 0 * a)
assert np.array_equal(fields["vonMisesStress"][:, 0], np.abs(a))
assert np.allclose(fields["HydrostaticStress"][:, 0], a / 3, rtol=1e-7)
assert np.array_equal(fields["Displacement"], np.stack([p, -p, 2 * p], axis=1))
assert np.allclose(fields["DisplacementMagnitude"][:, 0], np.sqrt(6) * p, rtol=1e-7)
print("ok")
)",
                        output),
              0)
        << output;
}

// The .vti file: nine components per tensor as the full 3x3 tensor row
// by row, fixed units, read by vtk.
TEST(ResultFieldsTest, VtiFileHoldsTheSelectedFields)
{
    Solution s;
    ResultFileContext context;
    context.source = s.source();
    context.selection = fileSelection();
    ResultGrid grid;
    // The grid names no output size, so the file keeps the 4 x 3 x 2 solver voxels: 24 tuples in
    // each array.
    s.field.writeVtiFields("res.vti", grid, context, true);
    if (!TESSARO_PYTHON_HAS_VTK)
        GTEST_SKIP() << "python3 vtk is not installed";
    std::string output;
    EXPECT_EQ(runPython(R"(
import numpy as np
import vtk
from vtk.util.numpy_support import vtk_to_numpy
r = vtk.vtkXMLImageDataReader()
r.SetFileName("res.vti")
r.Update()
cd = r.GetOutput().GetCellData()
names = [cd.GetArrayName(i) for i in range(cd.GetNumberOfArrays())]
assert names == ["ResiduumX", "ResiduumZ", "Strain", "vonMisesStrain", "HydrostaticStrain", "StressXX",
                 "StressXY", "vonMisesStress", "HydrostaticStress", "Displacement", "DisplacementMagnitude"], names
z, y, x = np.meshgrid(np.arange(2), np.arange(3), np.arange(4), indexing="ij")
p = (1 + x + 10 * y + 100 * z).ravel().astype(float)
strain = vtk_to_numpy(cd.GetArray("Strain"))
assert strain.shape == (24, 9), strain.shape
# xx, xy, xz / yx, yy, yz / zx, zy, zz of the Voigt values 1..6 (xx yy zz yz xz xy)
assert np.allclose(strain, np.outer(p, [1, 6, 5, 6, 2, 4, 5, 4, 3]), rtol=1e-7)
assert np.array_equal(vtk_to_numpy(cd.GetArray("vonMisesStress")), np.abs((x - 1.5).ravel()))
print("ok")
)",
                        output),
              0)
        << output;
}

// Heat analogy: three single temperature fields, value·s + 273.15.
TEST(ResultFieldsTest, TemperaturesAreSingleFieldsInKelvin)
{
    Solution s;
    ResultFieldSelection sel;
    // All three components are chosen, yet they are not joined into a vector as displacements are.
    // The fourth switch is off, so no magnitude is expected.
    sel.displacement = {true, true, true, false};
    ZurWriter w("t.zur", 1.0, Solution::NX, Solution::NY, Solution::NZ);
    addDisplacementFields(w, sel, s.source(), true, {1.0, 0.5, 2.0}, "m");
    ASSERT_EQ(names(w), (std::vector<std::string>{"TemperatureX[1] m", "TemperatureY[1] m", "TemperatureZ[1] m"}));
    // The fields read the buffer when asked for a value and not when registered, so filling it now
    // is early enough. The source is a new one, but its callback fills the same buffer.
    s.source().prepareDisplacement();
    const double scale[3] = {1.0, 0.5, 2.0};
    // With p = 122 the components are 122, −122 and 244, and the expected temperatures 395.15,
    // 212.15 and 761.15. The three scales differ, so a factor applied to the wrong component is
    // noticed.
    const double u[3] = {Solution::p(1, 2, 1), -Solution::p(1, 2, 1), 2 * Solution::p(1, 2, 1)};
    for (int c = 0; c < 3; ++c) {
        double value = 0;
        w.fields()[c].valueAt(1, 2, 1, 1, 2, 1, &value);
        EXPECT_DOUBLE_EQ(value, u[c] * scale[c] + 273.15) << c;
    }
}

}  // namespace
}  // namespace tessaro::fft

namespace tessaro::fft {
namespace {

// A nine-component tensor read into a solution field: zy goes to yz, zx
// to xz, yx to xy; a six-component array is read component by component;
// the padded layout of the field is filled at its own voxels.
TEST(ResultFieldsTest, TensorArraysAreReadIntoVoigtComponents)
{
    VtiWriter w("step.vti", true, false, 3, 2, 2);
    // The voxel part is at most 2 + 3 + 6 = 11, below the step of 100 between components, so each
    // value tells both its component and its voxel. The tensor is thereby unsymmetric, and xy and
    // yx can be told apart.
    const auto value = [](int c, std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        return 100.0 * c + x + 3 * y + 6 * z;
    };
    w.addField<double>(
        "Strain", nullptr, nullptr,
        [&](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
            double* b) {
            for (int c = 0; c < 9; ++c)
                b[c] = value(c, x, y, z);
        },
        {0, 1, 2, 3, 4, 5, 6, 7, 8}, "", "");
    w.addField<double>(
        "Voigt", nullptr, nullptr,
        [&](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
            double* b) {
            for (int c = 0; c < 6; ++c)
                b[c] = -value(c, x, y, z);
        },
        {0, 1, 2, 3, 4, 5}, "", "");
    w.addField<double>(
        "Vector", nullptr, nullptr,
        [&](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
            double* b) {
            for (int c = 0; c < 3; ++c)
                b[c] = value(c, x, y, z);
        },
        {0, 1, 2}, "", "");
    // The file is read below while the writer still exists, so it has to be complete on disk when
    // this call returns.
    w.announceExport();
    StrainImage field(3, 2, 2, nullptr, nullptr, "E");
    field.readFieldFromVti("step.vti", "Strain");
    // Entry of the row-by-row 3x3 tensor behind each Voigt component; the shear values come from
    // below the diagonal. At voxel (2, 1, 1) component 5 is thus 300 + 11 = 311, while the entry
    // above the diagonal would give 111.
    const int fileComponent[6] = {0, 4, 8, 7, 6, 3};
    for (std::uint64_t x = 0; x < 3; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                for (int c = 0; c < 6; ++c)
                    EXPECT_EQ(field.valueAt(0, c, x, y, z), value(fileComponent[c], x, y, z)) << c;
    // Reads into the same field again. The values are negative this time, so anything left from
    // the first read would be seen.
    field.readFieldFromVti("step.vti", "Voigt");
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(field.valueAt(0, c, 2, 1, 1), -value(c, 2, 1, 1)) << c;
    // A solution field takes nine or six components; three are refused with a message that states
    // the number found.
    EXPECT_NE(testing::fatalMessage([&] { field.readFieldFromVti("step.vti", "Vector"); }).find("3 components"),
              std::string::npos);
    // A plain image of doubles reads its whole extent the same way.
    Image<double> plain(6, 3, 2, 2, "plain");
    plain.readVtiArray("step.vti", "Strain");
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(plain.at(c, 2, 1, 0), value(fileComponent[c], 2, 1, 0)) << c;
    // A plain image is less strict than the solution field: one with two components accepts the
    // three-component array. Its component 1 at (1, 0, 1) is 100 + 1 + 6 = 107.
    Image<double> vectors(2, 3, 2, 2, "vectors");
    vectors.readVtiArray("step.vti", "Vector");
    EXPECT_EQ(vectors.at(1, 1, 0, 1), value(1, 1, 0, 1));
    // Four voxels in x against three in the file: the read must fail and not leave part of the
    // field unfilled.
    StrainImage tooLarge(4, 2, 2, nullptr, nullptr, "big");
    EXPECT_NE(testing::fatalMessage([&] { tooLarge.readFieldFromVti("step.vti", "Strain"); }).find("smaller"),
              std::string::npos);
}

}  // namespace
}  // namespace tessaro::fft

#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/output/VtiReader.h"

namespace tessaro::fft {
namespace {

// "Materials" goes into VTK files only: from the solver's image, or with
// the reconstruct option from the structure at the output voxels of a
// resampled file. A .zur file has no geometry fields.
// The external force joins the VTK fields, first after the structure's,
// only when its switch is set (the force is on and its output asked for);
// the ZUR file never holds it.
TEST(ResultFieldsTest, ExternalForceJoinsTheVtkFieldsWhenSwitchedOn)
{
    Solution s;
    ResultFileContext context;
    context.source = s.source();
    context.selection.dual[0] = true;
    int registered = 0;
    // Counts its calls, so the test sees whether the writer was offered the force at all, and not
    // merely whether an array turned up. The counter is captured by reference and has to outlive
    // the context's use.
    context.addExternalForce = [&registered](DataWriter& writer) {
        ++registered;
        writer.addField<double>(
            "ExternalForce", nullptr, nullptr,
            [](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
               double* b) {
                b[0] = double(x + 10 * y + 100 * z);
                b[1] = -b[0];
                b[2] = 0.5;
            },
            {0, 1, 2}, "", "");
    };
    ResultGrid grid;
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        context.selection.externalForce = on;
        registered = 0;
        s.field.writeVtiFields("force.vti", grid, context, false);
        EXPECT_EQ(registered, on ? 1 : 0);
        VtiReader vti("force.vti");
        ASSERT_EQ(vti.arrays().size(), on ? 2u : 1u);
        // The stress stays last in both passes; the force, when present, goes in front of it.
        EXPECT_EQ(vti.arrays().back().name, "StressXX");
        if (on) {
            EXPECT_EQ(vti.arrays()[0].name, "ExternalForce");
            vti.readField("ExternalForce");
            // At voxel (3, 2, 1) the first component is 3 + 20 + 100 = 123 and the second its
            // negative.
            EXPECT_EQ(vti.valueAt<double>(0, 3, 2, 1), 123.0);
            EXPECT_EQ(vti.valueAt<double>(1, 3, 2, 1), -123.0);
            EXPECT_EQ(vti.valueAt<double>(2, 0, 0, 0), 0.5);
        }
        // Set back after the .vti file, so that a call made for the .zur file alone would show,
        // even with the switch on.
        registered = 0;
        s.field.writeZurFields("force.zur", grid, context, "m", "GPa");
        EXPECT_EQ(registered, 0);
    }
    // The VTK field set on a writer of the caller's.
    {
        // The switch is still on from the last pass of the loop, so the force is expected here
        // too. The block ends the writer before own.vti is opened for reading.
        VtiWriter writer("own.vti", false, false, Solution::NX, Solution::NY, Solution::NZ);
        s.field.writeVtkFields(writer, context);
    }
    VtiReader own("own.vti");
    ASSERT_EQ(own.arrays().size(), 2u);
    EXPECT_EQ(own.arrays()[0].name, "ExternalForce");
    EXPECT_EQ(own.arrays()[1].name, "StressXX");
}

// With nothing selected both files are still written and announced: the
// caller waits for their export lines.
TEST(ResultFieldsTest, EmptySelectionStillWritesAndAnnouncesBothFiles)
{
    Solution s;
    ResultFileContext context;
    context.source = s.source();
    ResultGrid grid;
    ::testing::internal::CaptureStdout();
    s.field.writeZurFields("empty.zur", grid, context, "m", "GPa");
    s.field.writeVtiFields("empty.vti", grid, context, false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "###EXPORT### empty.zur\n###EXPORT### empty.vti\n");
    // Without a selected field there is nothing to prepare, and no solution to restore either.
    EXPECT_EQ(s.residuumPrepared + s.displacementPrepared + s.restored, 0);
    EXPECT_FALSE(testing::contents("empty.zur").empty());
    // A file without arrays must still be one that the reader can open.
    EXPECT_TRUE(VtiReader("empty.vti").arrays().empty());
}

TEST(ResultFieldsTest, MaterialsAreAVtkField)
{
    Solution s;
    StaticGeometry geometry;
    ColorImage<unsigned char> solver(Solution::NX, Solution::NY, Solution::NZ, "solver", 0);
    // Twice as fine as the solver's image along each axis, so a structure voxel x lies in solver
    // voxel x / 2.
    ColorImage<unsigned char> structure(2 * Solution::NX, 2 * Solution::NY, 2 * Solution::NZ, "structure", 0);
    for (std::uint64_t x = 0; x < 2 * Solution::NX; ++x)
        for (std::uint64_t y = 0; y < 2 * Solution::NY; ++y)
            for (std::uint64_t z = 0; z < 2 * Solution::NZ; ++z) {
                structure.at(x, y, z) = static_cast<unsigned char>(x);
                // Eight structure voxels share a solver voxel and write the same number to it. The
                // solver's image holds 10 to 13 and the structure 0 to 7, so a value read back
                // tells which of the two it came from.
                solver.at(x / 2, y / 2, z / 2) = static_cast<unsigned char>(10 + x / 2);
            }
    geometry.setRealVoxelImage(solver);
    geometry.originalVoxelImage().assignKeepingLabel(structure);

    ResultFileContext context;
    context.source = s.source();
    context.selection.dual[0] = true;
    context.geometry = &geometry;
    ResultGrid grid;
    // No output size and no reconstruction: the materials come from the solver's image, so voxel x
    // = 3 reads 10 + 3 = 13.
    s.field.writeVtiFields("plain.vti", grid, context, false);
    s.field.writeZurFields("plain.zur", grid, context, "m", "GPa");
    VtiReader plain("plain.vti");
    ASSERT_EQ(plain.arrays().size(), 2u);
    EXPECT_EQ(plain.arrays()[0].name, "Materials");
    plain.readField("Materials");
    EXPECT_EQ(plain.valueAt<double>(0, 3, 1, 1), 13.0);
    // The key is padded to 16 columns. The line feed right behind StressXX shows that it is the
    // only name, so the materials were left out although the geometry is set.
    EXPECT_NE(testing::contents("plain.zur").find("NamesOfImages   StressXX\n"), std::string::npos);

    grid.output = std::array<std::uint64_t, 3>{2 * Solution::NX, 2 * Solution::NY, 2 * Solution::NZ};
    grid.bufferValues = false;
    // From here on the materials are taken from the structure, whose grid equals the output grid,
    // so each output voxel shows its own x.
    context.reconstruct = true;
    s.field.writeVtiFields("fine.vti", grid, context, false);
    VtiReader fine("fine.vti");
    fine.readField("Materials");
    for (std::uint64_t x = 0; x < 2 * Solution::NX; ++x)
        EXPECT_EQ(fine.valueAt<double>(0, x, 3, 2), double(x)) << x;
    VtiReader stress("fine.vti");
    stress.readField("StressXX");
    // Results are still taken from the solver voxel under the centre of the output voxel: 5.5 · 4
    // / 8 = 2.75, rounded down to 2. Reconstruction changes the materials and not the stress.
    EXPECT_EQ(stress.valueAt<double>(0, 5, 0, 0), 2.0 - 1.5) << "output voxel 5 shows solver voxel 2";
}

}  // namespace
}  // namespace tessaro::fft
