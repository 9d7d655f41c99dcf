/*
 * Tests AbaqusSolver on a grid of 2 x 2 x 2 voxels, using made-up program output and field files
 * instead of a real calculation. The tests follow the data path: text tables are parsed into
 * element records, the records are written as one .zur file per enabled load case, and the
 * effective tensor is computed from those files. The steps meet only in the solver's members and
 * in the files of the current folder, so each test gets a folder of its own.
 */
#include "modules/elasticity/solvers/AbaqusSolver.h"

#include "core/errors/CmdError.h"
#include "core/startup/Config.h"
#include "core/testsupport/TestDir.h"
#include "core/TSTufLib/TufFile.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

// The text output of the program: a table header line, two lines, then one
// line per element "number v1 ... v6".
std::string table(const char* marker, int elements, double first)
{
    // The marker in the header line tells the parser which table follows. Values encode their
    // place: element e, column k holds first + e + 0.1 k, so table("S11", 3, 110) gives 112.5 for
    // element 2, column 5.
    std::string text = std::string("    ELEMENT  FOOT-   ") + marker + "  ...\n      NOTE\n\n";
    for (int e = 1; e <= elements; ++e) {
        text += "     " + std::to_string(e);
        for (int k = 0; k < 6; ++k)
            text += "   " + std::to_string(first + e + 0.1 * k);
        text += "\n";
    }
    return text;
}

// An isotropic law needs one modulus and one ratio, so only the first entry of each triple is
// filled.
MaterialLaw isotropic(double e, double nu)
{
    MaterialLaw law;
    law.reset();
    law.setYoungsModuli({e, 0, 0});
    law.setPoissonRatios({nu, 0, 0});
    return law;
}

// Gives each test an empty working folder and a solver bound to a small grid. A record holds the
// element number at 0, strains at 1 to 36, stresses at 37 to 72 and the volume at 73, with six
// components for each of six slots.
class AbaqusSolverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together keep the folders of different tests apart, and emptying the
        // folder stops files of an earlier run from satisfying a check.
        folder = testDir() / (std::string(info->test_suite_name()) + "_" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The tests give the solver bare names such as "fe", and its files are expected in this
        // folder.
        QDir::setCurrent(QString::fromStdString(folder.string()));
        grid = std::make_unique<VG>();
        grid->resize(2, 2, 2);
        grid->gatherStatistics();
        // The solver gets a plain pointer while the fixture keeps ownership of the grid.
        solver.structure = grid.get();
        solver.voxelLength = 1e-6;
        solver.baseName = QStringLiteral("fe");
    }

    void parse(const std::string& text)
    {
        QString content = QString::fromStdString(text);
        // The stream reads from content without owning it, so the string has to outlive the parse
        // call.
        QTextStream stream(&content);
        solver.parseOutput(stream, QStringLiteral("fe.dat"));
    }

    // Every element strains by the same vector in the slot of each enabled case.
    void uniformStrains(const std::array<std::array<double, 6>, 6>& strains)
    {
        // Starts from blank records, so the stress entries stay zero and a tensor computed
        // afterwards can draw on the strains alone.
        solver.elements.assign(std::size_t(grid->size()), ElementResult{});
        int slot = 0;
        for (int c = 0; c < 6; ++c) {
            if (!solver.loadCases[std::size_t(c)])
                continue;
            // Slots count enabled cases only. With cases 0 and 5 enabled, case 5 uses slot 1, and
            // its last component goes to index 1 + 6 + 5 = 12.
            for (ElementResult& e : solver.elements)
                for (int k = 0; k < 6; ++k)
                    e[std::size_t(1 + 6 * slot + k)] = strains[std::size_t(c)][std::size_t(k)];
            ++slot;
        }
    }

    fs::path folder;
    // Declared before the solver and therefore destroyed after it, so the solver's pointer to the
    // grid stays valid for the solver's whole life.
    std::unique_ptr<VG> grid;
    AbaqusSolver solver;
};

TEST_F(AbaqusSolverTest, TablesFillTheSlotsOfTheEnabledLoadCases)
{
    // Cases 0, 2 and 4 are enabled, so their tables must fill slots 1 to 3 without gaps. The
    // second count line, 99, must not replace the first.
    solver.loadCases = {true, false, true, false, true, false};
    std::string text = "   NUMBER OF ELEMENTS IS      3\n NUMBER OF ELEMENTS IS 99\n";
    // The strain table comes first and makes the records.
    for (int t = 0; t < 3; ++t)
        text += table("E11", 3, 10.0 * t) + table("S11", 3, 100.0 + 10.0 * t);
    text += table("EVOL", 3, 0.0);
    parse(text);
    EXPECT_EQ(solver.elementCount, 3);
    ASSERT_EQ(solver.elements.size(), 3u);
    const ElementResult& second = solver.elements[1];
    EXPECT_EQ(second[0], 2.0);
    EXPECT_DOUBLE_EQ(second[1], 2.0);            // strain slot 1, E11
    // Index 12 is 1 + 6 + 5, the last component of the second strain table: 10 + 2 + 0.5 = 12.5.
    EXPECT_DOUBLE_EQ(second[12], 12.5);          // strain slot 2, E12
    EXPECT_DOUBLE_EQ(second[37], 102.0);         // stress slot 1, S11
    // Index 54 lies in the third stress table, which starts at 120: 120 + 2 + 0.5 = 122.5.
    EXPECT_DOUBLE_EQ(second[37 + 12 + 5], 122.5);  // stress slot 3, S12
    EXPECT_EQ(second[19], 0.0);                  // slot 4 is not written
    EXPECT_DOUBLE_EQ(second[73], 2.0);           // volume
}

TEST_F(AbaqusSolverTest, VolumesAfterC3D8AreNotTaken)
{
    // The volume table would give element 1 the value 6, yet its entry must stay 0 once the
    // element type line names C3D8. The stress table stands before the strain table here and must
    // still be stored.
    solver.loadCases = {true, false, false, false, false, false};
    parse("NUMBER OF ELEMENTS IS 2\n ELEMENT TYPE C3D8\n" + table("S11", 2, 0) + table("E11", 2, 0) +
          table("EVOL", 2, 5));
    ASSERT_EQ(solver.elements.size(), 2u);
    EXPECT_EQ(solver.elements[0][73], 0.0);
    EXPECT_DOUBLE_EQ(solver.elements[0][37], 1.0);
}

TEST_F(AbaqusSolverTest, InconsistentOutputIsRefusedNamingTheFile)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* message;
    };
    // Two enabled cases call for two strain tables. The first text supplies one, and the second
    // announces four elements but lists two.
    solver.loadCases = {true, true, false, false, false, false};
    const std::vector<Case> cases = {
        {"one strain table for two cases", "NUMBER OF ELEMENTS IS 2\n" + table("E11", 2, 0) + table("S11", 2, 0),
         "The cases in Abaqus out file is not agreed with the input!"},
        {"short table", "NUMBER OF ELEMENTS IS 4\n" + table("E11", 2, 0), "fe.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const CmdError& e) {
            EXPECT_TRUE(e.getMessage().contains(QLatin1String(c.message))) << e.getMessage().toStdString();
        }
    }
    // Without a count no table is read, and the strain-table lines are still counted.
    parse(table("E11", 2, 0) + table("S11", 2, 0) + table("E11", 2, 0));
    EXPECT_EQ(solver.elementCount, 0);
    EXPECT_TRUE(solver.elements.empty());
    EXPECT_THROW(parse(table("E11", 2, 0)), CmdError);
    // Without any table the strain-table count still decides.
    EXPECT_THROW(parse("no tables\n"), CmdError);
}

TEST_F(AbaqusSolverTest, FieldFilesHoldStressThenStrainAfterTheHeader)
{
    // Only yy and xy are enabled, so they take slots 0 and 1, and no file may appear for xx.
    solver.loadCases = {false, true, false, false, false, true};
    solver.elements.assign(8, ElementResult{});
    for (std::size_t e = 0; e < 8; ++e)
        for (std::size_t i = 1; i < 73; ++i)
            solver.elements[e][i] = double(100 * e + i);
    solver.writeFieldFiles(QStringLiteral("fe"));
    EXPECT_FALSE(fs::exists(folder / "fe_xx.zur"));
    for (const auto& [name, slot] : {std::pair<std::string, std::size_t>{"fe_yy.zur", 0}, {"fe_xy.zur", 1}}) {
        SCOPED_TRACE(name);
        const std::string bytes = readFile(folder / name);
        // A header block of 8192 bytes, then two images of 8 voxels with 6 doubles of 8 bytes
        // each: 8192 + 768 = 8960.
        ASSERT_EQ(bytes.size(), 8192u + 2 * 8 * 6 * 8);
        // The header lines in their order; date and creator vary.
        const std::string text = bytes.substr(0, bytes.find('\0'));
        // Nothing but zero bytes may stand between the header text and the data. If the rest were
        // all zero the search would return npos, which also satisfies the check.
        EXPECT_GE(bytes.find_first_not_of('\0', text.size()), 8192u);
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(line);
        ASSERT_EQ(lines.size(), 20u) << text;
        EXPECT_EQ(lines[0], "TufVersion ZUR1");
        EXPECT_EQ(lines[1].rfind("DateOfCreation ", 0), 0u);
        EXPECT_EQ(lines[2].rfind("NameOfCreator", 0), 0u);
        const std::vector<std::string> rest = {
            "Nx 2", "Ny 2", "Nz 2", "Voxellength 1e-06", "NumberOfImages 2", "NamesOfImages Stress,Strain",
            "EntriesOfImages 6,6", "Image1:Names StressXX,StressYY,StressZZ,StressYZ,StressXZ,StressXY",
            "Image1:Meaning tensor", "Image1:Units MPa,MPa,MPa,MPa,MPa,MPa",
            "Image1:Types double,double,double,double,double,double",
            "Image1:Grids center,center,center,center,center,center",
            "Image2:Names StrainXX,StrainYY,StrainZZ,StrainYZ,StrainXZ,StrainXY", "Image2:Meaning tensor",
            "Image2:Units 1,1,1,1,1,1", "Image2:Types double,double,double,double,double,double",
            "Image2:Grids center,center,center,center,center,center"};
        for (std::size_t i = 0; i < rest.size(); ++i)
            EXPECT_EQ(lines[3 + i], rest[i]) << i;
        // Reads the header again through the library's own reader, so the file is checked as a
        // usable TUF file and not only as matching text.
        TufFile tuf((folder / name).string());
        ASSERT_NE(tuf.open(TufFile::readMode), nullptr) << tuf.getErrorMessage();
        EXPECT_STREQ(tuf.get("TufVersion", ""), "ZUR1");
        EXPECT_STREQ(tuf.get("Image2:Units", ""), "1,1,1,1,1,1");
        EXPECT_STREQ(tuf.get("Image1:Names", ""), "StressXX,StressYY,StressZZ,StressYZ,StressXZ,StressXY");
        EXPECT_EQ(tuf.getLong("Nx", 0), 2);
        tuf.close();
        for (std::size_t e = 0; e < 8; ++e) {
            for (std::size_t k = 0; k < 6; ++k) {
                double stress = 0;
                double strain = 0;
                std::memcpy(&stress, bytes.data() + 8192 + (6 * e + k) * 8, 8);
                // The strain image starts after the stress image, which takes 8 x 6 x 8 = 384
                // bytes.
                std::memcpy(&strain, bytes.data() + 8192 + 384 + (6 * e + k) * 8, 8);
                EXPECT_EQ(stress, solver.elements[e][37 + 6 * slot + k]);
                EXPECT_EQ(strain, solver.elements[e][1 + 6 * slot + k]);
            }
        }
    }
    // An element list that does not cover the grid writes nothing.
    solver.elements.resize(7);
    // The xx file was never written above, so its absence afterwards shows that the refusal came
    // before any output.
    solver.loadCases = {true, false, false, false, false, false};
    EXPECT_THROW(solver.writeFieldFiles(QStringLiteral("fe")), CmdError);
    EXPECT_FALSE(fs::exists(folder / "fe_xx.zur"));
}

// A deck that cannot be written ends the run before the program starts: it
// would otherwise solve an earlier deck and its output would pass for this
// structure's.
TEST_F(AbaqusSolverTest, UnwritableDeckIsReportedBeforeTheProgramRuns)
{
    solver.projectFolder = QString::fromStdString(folder.string());
    solver.loadCases = {true, false, false, false, false, false};
    // A directory with the deck's name makes opening the deck for writing fail. The valid-looking
    // fe.dat is the bait: if it were parsed, the element list would no longer be empty.
    fs::create_directories(folder / "fe.inp");
    writeFile(folder / "fe.dat", table("E11", 8, 0.0));
    try {
        solver.solve();
        ADD_FAILURE() << "no error";
    } catch (const FileOpenError& e) {
        EXPECT_NE(e.getMessage().indexOf(QStringLiteral("fe.inp")), -1) << e.getMessage().toStdString();
    } catch (const CmdError& e) {
        ADD_FAILURE() << "not the deck's error: " << e.getMessage().toStdString();
    }
    EXPECT_TRUE(solver.elements.empty());
}

TEST_F(AbaqusSolverTest, UniformStrainOfOneMaterialGivesItsStiffness)
{
    const double e = 1.0;
    const double nu = 0.3;
    // With e = 1 and nu = 0.3, d is 1.3 x 0.4 = 0.52, which gives c11 = 1.346, c12 = 0.577 and g =
    // 0.385.
    const double d = (1 + nu) * (1 - 2 * nu);
    const double c11 = e * (1 - nu) / d;
    const double c12 = e * nu / d;
    const double g = e / (2 * (1 + nu));
    // All 16 IDs get the same law, so the result does not depend on which material a voxel has.
    for (int m = 0; m < 16; ++m)
        solver.mechanicalProperties[m].setCurrent(isotropic(e, nu));
    struct Case
    {
        bool periodic;
        double strain;  // of the load case, as the deck applies it
    };
    // The same displacement of 0.005 stands for a strain of 0.01 without periodicity and 0.005
    // with it. Both must give the same stiffness, so the tensor has to be divided by the strain
    // that matches the mode.
    for (const Case& c : {Case{false, 0.01}, Case{true, 0.005}}) {
        SCOPED_TRACE(c.periodic);
        solver.periodic = c.periodic;
        solver.displacement = 0.005;
        solver.loadCases = {true, false, false, false, false, true};
        std::array<std::array<double, 6>, 6> strains{};
        strains[0][0] = c.strain;
        strains[5][5] = c.strain;
        uniformStrains(strains);
        solver.writeFieldFiles(QStringLiteral("fe"));
        const ElaTensor t = solver.computeEffectiveTensor();
        const double row0[6] = {c11, c12, c12, 0, 0, 0};
        for (int j = 0; j < 6; ++j) {
            EXPECT_NEAR(t[0][j], row0[j], 1e-12) << j;
            EXPECT_NEAR(t[j][0], row0[j], 1e-12) << j;  // absent cases by symmetry
        }
        EXPECT_NEAR(t[5][5], g, 1e-12);
        // Neither case 1 nor case 2 was run, so symmetry has no value to offer for these entries
        // and they stay exactly 0.
        EXPECT_EQ(t[1][1], 0.0);
        EXPECT_EQ(t[2][3], 0.0);
        // The solver keeps the last result.
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                EXPECT_EQ(solver.effectiveMatrix[i][j], t[i][j]) << i << "," << j;
        // Removed so that the second round cannot be computed from the files of the first.
        fs::remove(folder / "fe_xx.zur");
        fs::remove(folder / "fe_xy.zur");
    }
}

TEST_F(AbaqusSolverTest, FloatStrainsReadLikeDoublesAndNaNIsRefused)
{
    for (int m = 0; m < 16; ++m)
        solver.mechanicalProperties[m].setCurrent(isotropic(2.0, 0.25));
    solver.displacement = 0.005;
    // A float file with only the strain image.
    std::string header = "TufVersion ZUR1\nNx 2\nNy 2\nNz 2\nNumberOfImages 1\nNamesOfImages strain\n"
                         "EntriesOfImages 6\nImage1:Types float,float,float,float,float,float\n"
                         "Image1:Grids center,center,center,center,center,center\n";
    // The data must begin at byte 8192, so the header text is padded with zero bytes to that
    // length.
    header.resize(8192, '\0');
    std::string data(8 * 6 * sizeof(float), '\0');
    for (int p = 0; p < 8; ++p) {
        const float xx = 0.01f;
        std::memcpy(data.data() + 6 * p * sizeof(float), &xx, sizeof(float));
    }
    writeFile(folder / "fe_xx.zur", header + data);
    const ElaTensor fromFloat = solver.computeEffectiveTensor();
    solver.loadCases = {true, false, false, false, false, false};
    std::array<std::array<double, 6>, 6> strains{};
    // Widened from the float on purpose: 0.01f differs from the double 0.01 by about 2e-10, too
    // much for EXPECT_DOUBLE_EQ.
    strains[0][0] = double(0.01f);
    uniformStrains(strains);
    solver.writeFieldFiles(QStringLiteral("fe"));
    const ElaTensor fromDouble = solver.computeEffectiveTensor();
    for (int j = 0; j < 6; ++j)
        EXPECT_DOUBLE_EQ(fromFloat[0][j], fromDouble[0][j]);

    // Spoils a single value, the xx strain of the fourth voxel, which must be enough to refuse the
    // whole file.
    solver.elements[3][1] = std::numeric_limits<double>::quiet_NaN();
    solver.writeFieldFiles(QStringLiteral("fe"));
    try {
        solver.computeEffectiveTensor();
        ADD_FAILURE() << "NaN accepted";
    } catch (const CmdError& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Nan detected in fe_xx.zur file!"));
    }
    // A field file cut short, and none at all.
    uniformStrains(strains);
    solver.writeFieldFiles(QStringLiteral("fe"));
    const std::string whole = readFile(folder / "fe_xx.zur");
    const auto failure = [this]() -> QString {
        try {
            solver.computeEffectiveTensor();
        } catch (const CmdError& e) {
            return e.getMessage();
        }
        return QStringLiteral("no error");
    };
    // The strain image fills bytes 8576 to 8960, so cutting 100 bytes leaves the header and the
    // stress image whole and shortens only the strains.
    writeFile(folder / "fe_xx.zur", whole.substr(0, whole.size() - 100));
    EXPECT_EQ(failure(), QStringLiteral("Not enough output for calculating effective tensor! (fe_xx.zur)"));
    fs::remove(folder / "fe_xx.zur");
    EXPECT_EQ(failure(), QStringLiteral("No .zur files for calculating effective tensor! (fe_xx.zur ...)"));
    // The kept result is zeroed before each evaluation.
    for (const auto& row : solver.effectiveMatrix)
        for (double v : row)
            EXPECT_EQ(v, 0.0);
}

// An image before the strain on the node grid holds (Nx + 1) (Ny + 1)
// (Nz + 1) points; the strain image is found whatever the case of its name
// and of its grid.
TEST_F(AbaqusSolverTest, StrainDataFollowTheImagesBeforeIt)
{
    for (int m = 0; m < 16; ++m)
        solver.mechanicalProperties[m].setCurrent(isotropic(1.0, 0.3));
    solver.displacement = 0.005;
    std::string header = "TufVersion ZUR1\nNx 2\nNy 2\nNz 2\nNumberOfImages 2\n"
                         "NamesOfImages Displacement,STRAIN\nEntriesOfImages 3,6\n"
                         "Image1:Types float,float,float\nImage1:Grids node,node,node\n"
                         "Image2:Types float,float,float,float,float,float\n"
                         "Image2:Grids Center,center,center,center,center,center\n";
    header.resize(8192, '\0');
    // The displacement image is filled with a strain that must not be read.
    std::vector<float> values(27 * 3, 0.5f);
    for (int p = 0; p < 8; ++p) {
        const float strain[6] = {0.01f, 0, 0, 0, 0, 0};
        values.insert(values.end(), strain, strain + 6);
    }
    writeFile(folder / "fe_xx.zur",
              header + std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float)));
    const ElaTensor t = solver.computeEffectiveTensor();
    const double d = 1.3 * 0.4;
    // The tolerance is wider than in the double test because the strain is stored as the float
    // 0.01f, which is not exactly 0.01.
    EXPECT_NEAR(t[0][0], 0.7 / d, 1e-6);
    EXPECT_NEAR(t[0][1], 0.3 / d, 1e-6);
    EXPECT_NEAR(t[0][3], 0.0, 1e-12);
}

}  // namespace
}  // namespace tessaro
