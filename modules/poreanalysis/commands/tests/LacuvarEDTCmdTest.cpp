/*
 * These tests check the distance map that LacuvarEDTCmd writes, from its settings through to the
 * doubles in its file. A test builds a small structure, puts settings in the shared store, lets
 * the command prepare and execute, and compares the values read back with SciPy or with distances
 * worked out by hand. The structure has to be set before prepare, which refuses without one.
 * Further tests cover the header text, the refusal messages and the reading of older parameter
 * maps.
 */
#include "modules/poreanalysis/commands/LacuvarEDTCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/TSTufLib/TufFile.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace tessaro {
namespace {

const QString kName = QStringLiteral("Lacuvar:EDT");

class LacuvarEDTCmdTest : public testing::ProjectTest
{
protected:
    // Pore mode takes its background from the material types, so they are fixed here: type 0 for
    // ID 0 and type 1 for IDs 1 to 15. Without this the tests would rest on whatever types the
    // shared instance happens to hold.
    void SetUp() override
    {
        ProjectTest::SetUp();
        ConstituentMaterial pore = TS::instance().getConstituentMaterial(0);
        pore.materialType = 0;
        TS::instance().setConstituentMaterial(0, pore);
        for (int id = 1; id < 16; ++id) {
            ConstituentMaterial solid = TS::instance().getConstituentMaterial(id);
            solid.materialType = 1;
            TS::instance().setConstituentMaterial(id, solid);
        }
    }
    // The structure lives in the shared instance, so it is dropped after each test and cannot
    // reach the next one.
    void TearDown() override { TS::instance().deleteVG(); }

    // Fills an nx by ny by nz structure from a function of the voxel indices. The statistics are
    // gathered after the last voxel is set and before the structure is handed over, so they
    // describe the final content. The voxel length is 2e-6, yet the distances expected below are
    // in voxels and do not depend on it.
    static void structure(int nx, int ny, int nz, const std::function<int(int, int, int)>& fill)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(fill(x, y, z)));
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 2e-6);
    }

    // Returns the refusal text of the command, or an empty string when it accepts the settings.
    // Callers can therefore compare one string for both outcomes. The command is passed in by
    // reference so that it can be executed afterwards.
    static QString prepare(const std::vector<std::pair<QString, QString>>& values, LacuvarEDTCmd& cmd)
    {
        SettingsMap& current = SettingsStore::instance().current;
        // The store is shared, so settings of an earlier run are cleared first. The prefix puts
        // the keys under the command's name and is reset before the command prepares.
        current.clear();
        current.setPrefix(kName);
        current.put(QStringLiteral("ResultFileName"), QStringLiteral("edt.tsr"));
        current.put(QStringLiteral("BackgroundMode"), QStringLiteral("Pore"));
        // The caller's values come after the defaults, so a case can replace BackgroundMode by
        // naming it again.
        for (const auto& [key, value] : values)
            current.put(key, value);
        current.resetPrefix();
        return cmd.prepare(false) ? QString() : cmd.getErrorMessage();
    }

    // Runs the command and reads the distance image back.
    std::vector<double> distances(const std::vector<std::pair<QString, QString>>& values)
    {
        LacuvarEDTCmd cmd;
        EXPECT_EQ(prepare(values, cmd), QString());
        EXPECT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
        ResultInfo info(project + QStringLiteral("/edt.tsr"));
        EXPECT_EQ(info.getResultMap().getString("DistanceMapFile"), "edt.dst");
        m_path = project + QStringLiteral("/edt/edt.dst");
        TufFile file(m_path);
        std::FILE* stream = file.open(TufFile::readMode);
        EXPECT_TRUE(stream) << file.getErrorMessage();
        // EXPECT_TRUE records the failure but does not stop, so a file that did not open must end
        // the method here. The callers check the size of the result before they index into it.
        if (!stream)
            return {};
        EXPECT_EQ(file.getVersionTag(), "DST1");
        // Header length and flags are kept in the fixture because the file is closed on return,
        // while the tests still need them: the length as the offset of the first double for SciPy,
        // the flags for comparison with the settings.
        m_header = file.getHeaderLength();
        m_highRes = file.get("Info:HighRes");
        m_signed = file.get("Info:Signed");
        // The sizes are widened to 64 bits before they are multiplied. They come from the file
        // itself, so a wrong size in the header shows up as a wrong length of the returned vector.
        const std::uint64_t n = std::uint64_t(file.getLong("Nx")) * std::uint64_t(file.getLong("Ny")) * std::uint64_t(file.getLong("Nz"));
        std::vector<double> values2(n);
        std::fseek(stream, m_header, SEEK_SET);
        EXPECT_EQ(std::fread(values2.data(), sizeof(double), n, stream), n);
        file.close();
        return values2;
    }

    QString m_path;
    std::int32_t m_header = 0;
    std::string m_highRes, m_signed;
};

TEST_F(LacuvarEDTCmdTest, DistanceImageEqualsScipyExactEdtAlsoPeriodic)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    // Three different sizes make a mix-up of axes visible. With equal sizes a transposed image
    // could still have the right shape.
    const int nx = 21, ny = 15, nz = 11;
    // The fixed seed gives the same voxels on every run. About one voxel in 23 becomes a feature
    // of ID 1 or 2, roughly 150 of the 3465, so most voxels have a real distance to measure.
    std::mt19937 rng(9u);
    std::vector<unsigned char> voxels(std::size_t(nx * ny * nz));
    for (unsigned char& v : voxels)
        v = rng() % 23 == 0 ? static_cast<unsigned char>(1 + rng() % 2) : 0;
    // x runs fastest in this index, which matches the reshape to (11, 15, 21) in the script, where
    // axis 2 is x. The same bytes go to the structure and to the raw file.
    structure(nx, ny, nz, [&](int x, int y, int z) { return voxels[std::size_t(x + nx * (y + ny * z))]; });
    const QString dir = QString::fromStdString(testing::testDir().string());
    QFile raw(dir + "/edt_voxels.raw");
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write(reinterpret_cast<const char*>(voxels.data()), qint64(voxels.size()));
    raw.close();
    // Background = pore ID 0; the periodic reference tiles x three times.
    const QString code = QStringLiteral(
        "import sys, numpy as np\n"
        "try:\n"
        "    from scipy import ndimage\n"
        "except ImportError:\n"
        "    sys.exit(3)\n"
        "a = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(11, 15, 21) == 0\n"
        "d = np.fromfile(sys.argv[2], dtype='<f8', offset=int(sys.argv[3])).reshape(11, 15, 21)\n"
        "if sys.argv[4] == '1':\n"
        "    ref = ndimage.distance_transform_edt(np.concatenate([a, a, a], axis=2))[:, :, 21:42]\n"
        "else:\n"
        "    ref = ndimage.distance_transform_edt(a)\n"
        "assert np.array_equal(d, ref), np.abs(d - ref).max()\n");
    // In the periodic pass the script keeps only the middle copy, indices 21 to 41. A nearest
    // feature on a ring is at most half a period away along x, so one copy on either side is
    // enough. Both passes demand equal doubles, not just close ones.
    for (const char* periodic : {"0", "1"}) {
        SCOPED_TRACE(periodic);
        const std::vector<double> d = distances({{"PeriodicX", periodic}});
        ASSERT_FALSE(d.empty());
        QProcess python;
        python.start(QStringLiteral(TESSARO_PYTHON), {"-c", code, dir + "/edt_voxels.raw", m_path,
                                                        QString::number(m_header), QLatin1String(periodic)});
        ASSERT_TRUE(python.waitForFinished(60000));
        // Exit code 3 is the script's own sign that SciPy cannot be imported, so the test is
        // skipped. A failed assertion in Python ends with another nonzero code and prints the
        // largest difference, which the check below reports.
        if (python.exitCode() == 3)
            GTEST_SKIP() << "scipy is not available";
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    }
}

TEST_F(LacuvarEDTCmdTest, SingleVoxelNeighboursReadTheirCentreAndHalfVoxelDistances)
{
    structure(5, 5, 5, [](int x, int y, int z) { return x == 2 && y == 2 && z == 2 ? 1 : 0; });
    const auto at = [](const std::vector<double>& d, int x, int y, int z) { return d[std::size_t(x + 5 * (y + 5 * z))]; };
    struct Case
    {
        const char* highRes;
        const char* isSigned;
        double face, edge, corner, centre;
    };
    // On the plain grid distances run between voxel centres, so a face neighbour reads 1. On the
    // half-voxel grid they run to the surface of the feature voxel: a face neighbour reads 0.5,
    // and an edge neighbour is off by 0.5 along two axes, which gives sqrt(0.5) = sqrt(2) / 2.
    const Case cases[] = {
        {"0", "0", 1.0, std::sqrt(2.0), std::sqrt(3.0), 0.0},
        {"1", "0", 0.5, std::sqrt(2.0) / 2, std::sqrt(3.0) / 2, 0.0},
        // Signed alone takes the half-voxel grid; the feature voxel is inside.
        {"0", "1", 0.5, std::sqrt(2.0) / 2, std::sqrt(3.0) / 2, -0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.highRes) + c.isSigned);
        const std::vector<double> d = distances({{"HighRes", c.highRes}, {"Signed", c.isSigned}});
        // The half-voxel grid is internal: the image still holds one value per voxel, 5 * 5 * 5 =
        // 125, in all three cases.
        ASSERT_EQ(d.size(), 125u);
        EXPECT_DOUBLE_EQ(at(d, 3, 2, 2), c.face);
        EXPECT_DOUBLE_EQ(at(d, 2, 1, 2), c.face);
        EXPECT_DOUBLE_EQ(at(d, 3, 3, 2), c.edge);
        EXPECT_DOUBLE_EQ(at(d, 1, 1, 1), c.corner);
        EXPECT_DOUBLE_EQ(at(d, 2, 2, 2), c.centre);
        // The header repeats the flags as they were set. In the third case HighRes stays 0
        // although the signed map was measured on the half-voxel grid.
        EXPECT_EQ(m_highRes, c.highRes);
        EXPECT_EQ(m_signed, c.isSigned);
    }
}

TEST_F(LacuvarEDTCmdTest, AllFeatureSignedStructureMeasuresToTheOpenDomainFaces)
{
    // With no background the only surface is the non-periodic faces.
    structure(6, 1, 1, [](int, int, int) { return 1; });
    // ID 7 does not occur in the structure, so no voxel is background. Y and Z are periodic
    // because they are one voxel thick: as open faces they would lie 0.5 from every centre and
    // hide the distances along x.
    const std::vector<double> d = distances({{"BackgroundMode", "GivenID"}, {"BackgroundID", "7"}, {"Signed", "1"},
                                             {"PeriodicY", "1"}, {"PeriodicZ", "1"}});
    // The centre of voxel 2 lies at 2.5, nearest to the face x = 0; that of voxel 3 lies at 3.5,
    // which is 2.5 from the face x = 6. The sign is negative because all of it is inside the
    // feature.
    const double want[6] = {-0.5, -1.5, -2.5, -2.5, -1.5, -0.5};
    ASSERT_EQ(d.size(), 6u);
    for (int x = 0; x < 6; ++x)
        EXPECT_DOUBLE_EQ(d[std::size_t(x)], want[x]) << x;
}

// A periodic axis of n voxels has period 2n on the half-voxel grid: its
// last face node is the first one again, not a node of its own.
TEST_F(LacuvarEDTCmdTest, HalfVoxelDistancesWrapWithThePeriodOfTheDomain)
{
    structure(8, 1, 1, [](int x, int, int) { return x == 5 ? 1 : 0; });
    // Centre x + 0.5 to the feature's closure [5, 6] on a ring of length 8.
    double want[8];
    // The three shifts cover the feature's nearest image on either side. For x = 0 the centre 0.5
    // is 4.5 below the feature, but shifted by one period it is 8.5, only 2.5 above it, so 2.5 is
    // expected.
    for (int x = 0; x < 8; ++x) {
        want[x] = 1e9;
        for (int k = -1; k <= 1; ++k) {
            const double c = x + 0.5 + 8.0 * k;
            want[x] = std::min(want[x], c < 5.0 ? 5.0 - c : (c > 6.0 ? c - 6.0 : 0.0));
        }
    }
    for (const char* isSigned : {"0", "1"}) {
        SCOPED_TRACE(isSigned);
        const std::vector<double> d = distances({{"HighRes", "1"}, {"Signed", isSigned}, {"PeriodicX", "1"}});
        ASSERT_EQ(d.size(), 8u);
        // The sign changes the feature voxel only: its centre 5.5 is 0.5 from either face, so it
        // reads 0 unsigned and -0.5 signed. Outside the feature both maps agree.
        for (int x = 0; x < 8; ++x)
            EXPECT_DOUBLE_EQ(d[std::size_t(x)], x == 5 && isSigned[0] == '1' ? -0.5 : want[x]) << x;
    }
    // The surface of a feature run across x = 0 lies on the face at x = 0:
    // periodic on every axis, nothing else bounds it.
    structure(8, 1, 1, [](int x, int, int) { return x < 3 ? 1 : 0; });
    const std::vector<double> d =
        distances({{"Signed", "1"}, {"PeriodicX", "1"}, {"PeriodicY", "1"}, {"PeriodicZ", "1"},
                   {"SaveIntermediateData", "1"}});
    // The feature fills [0, 3]. Voxel 5 has its centre at 5.5, which is 2.5 from the face at 3 and
    // also 2.5 from the face at 8, the same as x = 0.
    const double ring[8] = {-0.5, -1.5, -0.5, 0.5, 1.5, 2.5, 1.5, 0.5};
    ASSERT_EQ(d.size(), 8u);
    for (int x = 0; x < 8; ++x)
        EXPECT_DOUBLE_EQ(d[std::size_t(x)], ring[x]) << x;
    // The intermediate field keeps every node of the half-voxel grid; the
    // last node of a periodic axis repeats the first.
    TufFile fine(project + QStringLiteral("/edt/intermediate.dst"));
    std::FILE* stream = fine.open(TufFile::readMode);
    ASSERT_TRUE(stream) << fine.getErrorMessage();
    // An axis of n voxels has 2n + 1 nodes: 17 for the eight voxels along x and 3 for the single
    // voxel along y and z.
    ASSERT_EQ(fine.getLong("Nx"), 17);
    ASSERT_EQ(fine.getLong("Ny"), 3);
    ASSERT_EQ(fine.getLong("Nz"), 3);
    std::vector<double> f(17 * 9);
    std::fseek(stream, fine.getHeaderLength(), SEEK_SET);
    ASSERT_EQ(std::fread(f.data(), sizeof(double), f.size(), stream), f.size());
    fine.close();
    const auto at = [&](int x, int y, int z) { return f[std::size_t(x + 17 * (y + 3 * z))]; };
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 17; ++x)
                EXPECT_EQ(at(x, y, z), at(x % 16, y % 2, z % 2)) << x << y << z;
    // This field counts in half steps, so -3 here is the -1.5 voxels expected for voxel 1 in the
    // final image. Voxel x has its centre at node 2x + 1.
    EXPECT_DOUBLE_EQ(at(3, 1, 1), -3.0);  // centre of voxel 1, three half steps from either face
    EXPECT_TRUE(QFile::exists(project + QStringLiteral("/edt/edt.tst")));
}

// The distance-map header holds the keys in their order after the
// container's own: the structure's hash, the sizes, the voxel length to ten
// digits, one scalar image of doubles, and the two flags as given. Naming
// the pore ID as background writes the file that the pore mode writes.
TEST_F(LacuvarEDTCmdTest, HeaderHoldsItsKeysInOrderAndGivenPoreIdEqualsPoreMode)
{
    structure(3, 4, 5, [](int x, int y, int) { return x == 1 && y == 2 ? 2 : 0; });
    // The structure is set again from a copy with a voxel length of 13 digits. Rounded to ten
    // digits it is 1.234567890e-06, and the header drops the last zero, so the expected text ends
    // in 1.23456789e-06.
    TS::instance().setVG(std::make_unique<VG>(*TS::instance().getVG()), 1.234567890123e-6);
    const std::vector<double> byPore = distances({{"Signed", "1"}});
    ASSERT_EQ(byPore.size(), 60u);
    QFile raw(m_path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QString header = QString::fromLatin1(raw.read(m_header));
    raw.close();
    const QString hash = QString::number(std::int32_t(TS::instance().getStructureHash()));
    const QStringList expected{
        "StructureHash " + hash, "Nx 3", "Ny 4", "Nz 5", "VoxelLength 1.23456789e-06", "NumberOfImages 1",
        "NamesOfImages EuclideanDistanceTransform", "EntriesOfImages 1", "Image1:Meaning scalar",
        "Image1:Names EuclideanDistanceTransform", "Image1:Types double", "Image1:Grids center", "Image1:Units voxel",
        "Info:HighRes 0", "Info:Signed 1"};
    QStringList lines;
    // Keeps the header lines whose first word is an expected key and ignores the container's other
    // lines. The lines stay in file order, so the comparison fails on a swapped, missing or
    // repeated key as well as on a wrong value.
    for (const QString& line : header.split(QLatin1Char('\n'))) {
        const QString simplified = line.simplified();
        for (const QString& e : expected)
            if (simplified.startsWith(e.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ')))
                lines << simplified;
    }
    EXPECT_EQ(lines, expected) << header.toStdString();

    // This run writes the same file names again, so the earlier values had to be read into byPore
    // before it. The two vectors must be equal to the last bit.
    const std::vector<double> byId = distances({{"Signed", "1"}, {"BackgroundMode", "GivenID"}, {"BackgroundID", "0"}});
    EXPECT_EQ(byId, byPore);
}

TEST_F(LacuvarEDTCmdTest, ChecksRefuseWithTheirTexts)
{
    structure(4, 4, 4, [](int x, int, int) { return x == 0 ? 1 : 0; });
    // An empty text means that the settings are accepted. Background IDs 0 and 1 cover every voxel
    // of this structure, so nothing is left to measure to, while ID 0 alone leaves the layer x = 0
    // as solid.
    const struct
    {
        std::vector<std::pair<QString, QString>> values;
        const char* error;
    } cases[] = {
        {{{"BackgroundMode", "Solid"}}, "The 'BackgroundMode' must be 'GivenID' or 'Pore'."},
        {{{"BackgroundMode", "GivenID"}, {"BackgroundID", ""}}, "No background material selected."},
        {{{"BackgroundMode", "GivenID"}, {"BackgroundID", "0, 16"}},
         "Background material ID 16 is outside the material IDs 0 to 15."},
        {{{"BackgroundMode", "GivenID"}, {"BackgroundID", "0, 1"}},
         "The structure has no solid voxel: distances are not defined."},
        {{{"BackgroundMode", "GivenID"}, {"BackgroundID", "0"}}, ""},
    };
    for (const auto& c : cases) {
        LacuvarEDTCmd cmd;
        EXPECT_EQ(prepare(c.values, cmd), QString::fromLatin1(c.error)) << c.error;
    }
    structure(4, 4, 4, [](int, int, int) { return 0; });
    LacuvarEDTCmd cmd;
    EXPECT_EQ(prepare({}, cmd), "The structure has no solid voxel: distances are not defined.");
    // All solid: the signed map needs a surface, which an open face gives.
    structure(4, 3, 2, [](int, int, int) { return 1; });
    // Only the signed map on three periodic axes is refused, with or without HighRes. Leaving Z
    // open gives a surface at its faces, and an unsigned map needs none because every voxel is a
    // feature at distance 0.
    const struct
    {
        std::vector<std::pair<QString, QString>> values;
        const char* error;
    } solid[] = {
        {{{"Signed", "1"}, {"PeriodicX", "1"}, {"PeriodicY", "1"}, {"PeriodicZ", "1"}},
         "The structure has no pore voxel and is periodic on every axis: signed distances are not defined."},
        {{{"Signed", "1"}, {"HighRes", "1"}, {"PeriodicX", "1"}, {"PeriodicY", "1"}, {"PeriodicZ", "1"}},
         "The structure has no pore voxel and is periodic on every axis: signed distances are not defined."},
        {{{"Signed", "1"}, {"PeriodicX", "1"}, {"PeriodicY", "1"}}, ""},
        {{{"Signed", "0"}, {"PeriodicX", "1"}, {"PeriodicY", "1"}, {"PeriodicZ", "1"}}, ""},
    };
    for (const auto& c : solid) {
        LacuvarEDTCmd all;
        EXPECT_EQ(prepare(c.values, all), QString::fromLatin1(c.error)) << c.values.size();
    }
    TS::instance().deleteVG();
    LacuvarEDTCmd none;
    EXPECT_EQ(prepare({}, none), "No geometry created yet.");
}

TEST_F(LacuvarEDTCmdTest, ParametersOf2014TakeTheBackgroundFromTheUnlistedMaterials)
{
    SettingsMap map;
    // The map names a background mode as well as a material list. For Release2014 the list
    // decides: IDs 1 and 2 are the features, the other 14 IDs become the background, and the mode
    // is written back as GivenID.
    ASSERT_TRUE(map.readString("FileName old.tsr\nMaterials 1,2\nBackgroundMode Pore\n"));
    LacuvarEDTCmd cmd;
    cmd.setRelease(Release2014);
    ASSERT_TRUE(cmd.readParameters(map));
    SettingsMap written;
    cmd.writeParameters(written);
    EXPECT_EQ(written.getString("BackgroundMode"), "GivenID");
    EXPECT_EQ(written.getIntVector("BackgroundID"),
              (std::vector<std::int32_t>{0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // The same map read as Release2013 gives ID 0 alone as background, so the release has to be
    // set before the parameters are read.
    LacuvarEDTCmd older;
    older.setRelease(Release2013);
    ASSERT_TRUE(older.readParameters(map));
    SettingsMap olderWritten;
    older.writeParameters(olderWritten);
    EXPECT_EQ(olderWritten.getIntVector("BackgroundID"), (std::vector<std::int32_t>{0}));
}

}  // namespace
}  // namespace tessaro
