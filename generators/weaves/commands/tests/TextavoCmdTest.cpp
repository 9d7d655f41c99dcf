#include "generators/weaves/commands/TextavoCmd.h"

#include "generators/weaves/commands/tests/WeaveCmdFixture.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"

#include <QFile>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using Textavo::TextavoCmd;

using weavetest::d;
using weavetest::p;

class TextavoCmdTest : public weavetest::WeaveCmdTest
{
protected:
    static SettingsMap threads(const char* command, double h)
    {
        SettingsMap map;
        map.setPrefix(QLatin1String(command));
        const struct
        {
            const char* key;
            double value;
        } values[] = {{"VoxelLength", h},      {"WeftPitch", p},        {"WarpPitch", p},
                      {"WeftThreadWidth", d},  {"WarpThreadWidth", d},  {"WeftThreadHeight", d},
                      {"WarpThreadHeight", d}, {"NumberSymCells", 1},   {"WeftMaterial", 1},
                      {"WarpMaterial", 2},     {"WeftShift", 1},        {"TwillFactor1", 2},
                      {"TwillFactor2", 2},     {"WeftFilamentDiameter", 2e-5}, {"WarpFilamentDiameter", 2e-5},
                      {"WeftFilamentNumber", 7}, {"WarpFilamentNumber", 7}};
        for (const auto& v : values)
            map.put(QLatin1String(v.key), v.value);
        return map;
    }
};

TEST_F(TextavoCmdTest, NamesByWeaveAndThreadKind)
{
    EXPECT_EQ(TextavoCmd(1, 2).name(), QStringLiteral("Textavo:TwillRegMultifil"));
    EXPECT_EQ(TextavoCmd(0, 3).name(), QStringLiteral("Textavo:PlainDutchWeave"));
    EXPECT_EQ(TextavoCmd(2, 1).name(), QStringLiteral("Textavo:SatinRanMultifil"));
    EXPECT_EQ(TextavoCmd(2, 7).name(), QStringLiteral("Textavo:Satin"));
    EXPECT_NEAR(TextavoCmd::regularHeight(7, 1e-5, 3e-5), std::sqrt(0.75) * 1e-5, 1e-18);
}

// 7e-05 / 1e-05 and 0.3 / 0.1 divide to just under 7 and 3: the widest row
// still holds 8 and 4 filaments, so 8 and 4 filaments lie in one row.
TEST_F(TextavoCmdTest, RegularRowsCountWholeDiametersDespiteRounding)
{
    EXPECT_EQ(TextavoCmd::regularHeight(8, 1e-5, 7e-5), 0.0);
    EXPECT_EQ(TextavoCmd::regularHeight(4, 0.1, 0.3), 0.0);
    EXPECT_NEAR(TextavoCmd::regularHeight(9, 1e-5, 7e-5), std::sqrt(0.75) * 1e-5, 1e-18);
}

// A cosine centre line of amplitude d/2: its crimp by scipy's quad is
// 1.13984, so the solid fraction is pi d 1.13984 / (4 p).
TEST_F(TextavoCmdTest, PlainMonofilIsACosineWeave)
{
    const double h = 2.5e-6;
    SettingsMap map = threads("Textavo:PlainMonofil", h);
    TextavoCmd cmd(0, 0);
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr);
    EXPECT_EQ(vg->nx(), 160);
    EXPECT_EQ(vg->ny(), 160);
    EXPECT_EQ(vg->nz(), 80);
    EXPECT_FALSE(TS::instance().getDomain()->periodic[0]);
    // Of the ten copies per thread pair only those within half a thread
    // width of the domain are made: wefts at -p, 0, p and warps likewise.
    EXPECT_EQ(TS::instance().getTADObjects().size(), 6u);
    const double svf = std::numbers::pi * d * 1.139838664369423 / (4 * p);
    EXPECT_NEAR(solidFraction(), svf, 0.015 * svf);
    EXPECT_NEAR(cmd.weftAmplitude(), d / 2, 1e-18);
    // The weft lies above warp i at weft j where i + j is even.
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            int top = 0;
            for (int z = vg->nz() - 1; z >= 0 && top == 0; --z)
                top = vg->get(int(std::lround(i * p / h)), int(std::lround(j * p / h)), z);
            EXPECT_EQ(top, (i + j) % 2 == 0 ? 1 : 2) << i << "," << j;
        }
    }
}

TEST_F(TextavoCmdTest, CrimpFactorMovesTheCrimpToOneDirection)
{
    SettingsMap map = threads("Textavo:PlainMonofil", 5e-6);
    map.put(QStringLiteral("WeftThreadHeight"), 6e-5);
    map.put(QStringLiteral("WireOverlap"), 1e-5);
    for (const double crimp : {1.0, -1.0}) {
        map.put(QStringLiteral("CrimpFactor"), crimp);
        TextavoCmd cmd(0, 0);
        cmd.readParameters(map);
        const double straight = crimp > 0 ? cmd.weftAmplitude() : cmd.warpAmplitude();
        const double bent = crimp > 0 ? cmd.warpAmplitude() : cmd.weftAmplitude();
        EXPECT_EQ(straight, 0.0) << crimp;
        EXPECT_NEAR(bent, (d + 6e-5 - 2e-5) / 2, 1e-18) << crimp;
    }
}

// A Dutch weave reads no crimp factor: its warps are straight, they do not
// broaden, and the wefts drift by ThreadShift repeats across the domain.
TEST_F(TextavoCmdTest, DutchWeaveFixesTheStraightWarpAndShearsTheWefts)
{
    SettingsMap map = threads("Textavo:PlainDutchWeave", 5e-6);
    map.put(QStringLiteral("CrimpFactor"), 0.3);
    map.put(QStringLiteral("WarpBroadening"), 0.2);
    map.put(QStringLiteral("WeftBroadening"), 0.1);
    map.put(QStringLiteral("DutchReverse"), false);
    map.put(QStringLiteral("ThreadShift"), 1);
    TextavoCmd cmd(0, 3);
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    EXPECT_EQ(cmd.warpAmplitude(), 0.0);
    EXPECT_NEAR(cmd.weftAmplitude(), d, 1e-18);
    SettingsMap written;
    cmd.writeParameters(written);
    EXPECT_EQ(written.getDouble(QStringLiteral("WarpBroadening")), 0.0);
    EXPECT_EQ(written.getDouble(QStringLiteral("WeftBroadening")), 0.1);
    // Equal pitches with a shift: the warps are spread by 1.0001.
    EXPECT_DOUBLE_EQ(written.getDouble(QStringLiteral("WarpPitch")), p * 1.0001);
    // Weft 0 (the first object) over its sampled range t = -1/4 .. 5/4 of the
    // domain: shift 1 x repeat 2 x pitch per domain length.
    const std::vector<BaseTAD*> objects = TS::instance().getTADObjects();
    ASSERT_FALSE(objects.empty());
    const auto* weft = dynamic_cast<const GeneralFiberTAD*>(objects[0]);
    ASSERT_NE(weft, nullptr);
    const std::vector<Vec3<double>> points = weft->getPoints();
    EXPECT_NEAR(points.back().y - points.front().y, 1.5 * 2 * p, 1e-12);
    EXPECT_NEAR(points.back().z, points.front().z, 1e-12);
}

// Parameter maps before 2013 spell the filament diameters "Fillament".
TEST_F(TextavoCmdTest, OldReleasesReadTheOldFilamentKeys)
{
    for (const int release : {1, 2}) {
        SettingsMap map = threads("Textavo:PlainRanMultifil", 5e-6);
        map.put(QStringLiteral("WarpFillamentDiameter"), 1e-5);
        map.put(QStringLiteral("WeftFillamentDiameter"), 3e-5);
        TextavoCmd cmd(0, 1);
        cmd.setRelease(release);
        cmd.readParameters(map);
        SettingsMap written;
        cmd.writeParameters(written);
        const bool old = release < 2;
        EXPECT_EQ(written.getDouble(QStringLiteral("WarpFilamentDiameter")), old ? 1e-5 : 2e-5) << release;
        EXPECT_EQ(written.getDouble(QStringLiteral("WeftFilamentDiameter")), old ? 3e-5 : 2e-5) << release;
    }
}

// Random filaments lie inside the ellipse of their thread. A straight weft
// (CrimpFactor 1) without twist or oscillation keeps each filament at one
// offset (W rho sin F, H rho cos F) from its thread's centre line.
TEST_F(TextavoCmdTest, RandomFilamentsLieInsideTheirThread)
{
    const double h = 5e-6;
    SettingsMap map = threads("Textavo:PlainRanMultifil", h);
    map.put(QStringLiteral("CrimpFactor"), 1.0);
    map.put(QStringLiteral("RandomSeed"), 3);
    TextavoCmd cmd(0, 1);
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    const std::vector<BaseTAD*> objects = TS::instance().getTADObjects();
    const std::vector<int> ids = TS::instance().getTADMaterialIDs();
    ASSERT_EQ(objects.size(), ids.size());
    const double zc = (TS::instance().getVG()->nz() * h - cmd.zMin() - cmd.zMax()) / 2.0;
    int wefts = 0;
    double widest = 0.0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (ids[i] != 1)
            continue;
        const auto* fibre = dynamic_cast<const GeneralFiberTAD*>(objects[i]);
        ASSERT_NE(fibre, nullptr);
        const std::vector<Vec3<double>> points = fibre->getPoints();
        ASSERT_FALSE(points.empty());
        const Vec3<double>& a = points.front();
        EXPECT_NEAR(points.back().y, a.y, 1e-12);
        EXPECT_NEAR(points.back().z, a.z, 1e-12);
        // Thread centres lie on whole pitches.
        const double across = (a.y - std::round(a.y / p) * p) / d;
        const double up = (a.z - zc) / d;
        const double rho = std::hypot(across, up);
        EXPECT_LE(rho, 0.5 + 1e-9) << i;
        widest = std::max(widest, rho);
        ++wefts;
    }
    // Two threads of 7 filaments, each as far as 3 copies reach the domain.
    EXPECT_GE(wefts, 14);
    EXPECT_GT(widest, 0.2);
}

TEST_F(TextavoCmdTest, RefusesParametersWithoutGeometry)
{
    const struct
    {
        const char* command;
        int weave, thread;
        const char* key;
        double value;
        const char* message;
    } cases[] = {
        {"Textavo:PlainMonofil", 0, 0, "VoxelLength", 0, "The voxel length must be positive."},
        {"Textavo:PlainMonofil", 0, 0, "WarpPitch", 0, "The warp pitch must be positive."},
        {"Textavo:PlainMonofil", 0, 0, "WeftThreadHeight", 0, "The weft thread height must be positive."},
        {"Textavo:PlainRegMultifil", 0, 2, "WarpFilamentDiameter", 0, "The warp filament diameter must be positive."},
        {"Textavo:PlainMonofil", 0, 0, "NumberSymCells", 0, "The number of periodicity cells must be positive."},
        {"Textavo:TwillMonofil", 1, 0, "WeftShift", 2, "For a twill weave the thread shift must be -1 or 1."},
        {"Textavo:SatinMonofil", 2, 0, "WeftShift", 1, "For a satin weave the thread shift must be 2 or 3."},
        {"Textavo:PlainMonofil", 0, 0, "VoxelLength", 1.0,
         "The length of the domain must be at least one voxel in each direction! Reduce the voxel length."},
    };
    for (const auto& c : cases) {
        SettingsMap map = threads(c.command, 5e-6);
        map.put(QLatin1String(c.key), c.value);
        TextavoCmd cmd(c.weave, c.thread);
        QString error;
        EXPECT_FALSE(readCheckRun(cmd, map, error)) << c.command << " " << c.key;
        EXPECT_EQ(error, QLatin1String(c.message)) << c.command << " " << c.key;
    }
    // A file that cannot be written fails before the structure changes.
    SettingsMap map = threads("Textavo:PlainMonofil", 5e-6);
    map.put(QStringLiteral("SaveAsTAD"), true);
    map.put(QStringLiteral("FileName"), project + QStringLiteral("/missing/folder/weave.tad"));
    TextavoCmd cmd(0, 0);
    QString error;
    EXPECT_FALSE(readCheckRun(cmd, map, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TS::instance().getVG(), nullptr);
}

TEST_F(TextavoCmdTest, KindsRunAndSaveTheirObjects)
{
    const struct
    {
        const char* command;
        int weave, thread;
    } kinds[] = {{"Textavo:TwillMonofil", 1, 0},
                 {"Textavo:SatinDutchWeave", 2, 3},
                 {"Textavo:PlainRanMultifil", 0, 1},
                 {"Textavo:TwillRegMultifil", 1, 2}};
    for (const auto& k : kinds) {
        SettingsMap map = threads(k.command, 5e-6);
        map.put(QStringLiteral("WeftShift"), k.weave == 2 ? 2 : 1);
        map.put(QStringLiteral("Stiffness"), 0.3);
        map.put(QStringLiteral("ThreadShift"), 1);
        map.put(QStringLiteral("SaveAsTAD"), true);
        map.put(QStringLiteral("FileName"), QStringLiteral("weave.tad"));
        TextavoCmd cmd(k.weave, k.thread);
        QString error;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << k.command << ": " << error.toStdString();
        // The domain went to the core; voxelizer and file ended with the run.
        EXPECT_EQ(cmd.domain, nullptr) << k.command;
        EXPECT_EQ(cmd.voxelizer, nullptr) << k.command;
        EXPECT_EQ(cmd.tadFile, nullptr) << k.command;
        ASSERT_NE(TS::instance().getDomain(), nullptr) << k.command;
        const std::size_t n = TS::instance().getTADObjects().size();
        EXPECT_GT(n, 0u) << k.command;
        EXPECT_GT(solidFraction(), 0.02) << k.command;
        TadFile file(project + QStringLiteral("/weave.tad"));
        ASSERT_TRUE(file.open(1, 5)) << k.command;
        EXPECT_EQ(std::size_t(file.numberOfObjects()), n) << k.command;
        file.close();
        QFile::remove(project + QStringLiteral("/weave.tad"));
    }
    // Without SaveAsTAD nothing is written, whatever FileName says.
    SettingsMap map = threads("Textavo:PlainMonofil", 5e-6);
    map.put(QStringLiteral("FileName"), QStringLiteral("unsaved.tad"));
    TextavoCmd cmd(0, 0);
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(project + QStringLiteral("/unsaved.tad")));
}

}  // namespace
}  // namespace tessaro
