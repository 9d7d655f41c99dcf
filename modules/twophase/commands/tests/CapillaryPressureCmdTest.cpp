/*
 * Drives the capillary pressure command through Google Test, from reading its parameter text to
 * the files and numbers it produces. Most tests build that text from shared run keys and a block
 * of constituent materials, edit single fragments of it, load it into a fresh command and then
 * call one stage of the command directly. The stages work on a small structure held by the TS
 * singleton or on grids built by the test. Results are compared with values worked out by hand,
 * with files read back from the project folder, or with exact error messages. A command should be
 * read after the structure is in place, because its phase IDs depend on which IDs the structure
 * holds.
 */
#include "modules/twophase/commands/CapillaryPressureCmd.h"

#include "app/core/TS.h"
#include "core/errors/CmdError.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/testsupport/TestDir.h"
#include "core/TSTufLib/TufFile.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/VGT.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;

// Wraps the body in an opening and a closing tag for one material, so ID 7 gives a block named
// Material07. The closing tag follows the body directly, so each body must end with a newline.
std::string material(int id, const std::string& body)
{
    // A two-digit ID needs 11 bytes with the terminator. A much longer number would be cut by
    // snprintf and not overrun the array, but the tag would then be wrong.
    char name[16];
    std::snprintf(name, sizeof name, "Material%02d", id);
    return "<" + std::string(name) + ">\n" + body + "</" + name + ">\n";
}

// The run keys of the built-in defaults.
const std::string runKeys = "Mode 1\nCurvatureMethod Classic\nFileName CP.tsr\nNeighborhoodMode 26\n"
                            "NonWettingPhaseReservoir 0,0,0,0,0,1\nWettingPhaseReservoir 0,0,0,0,1,0\n"
                            "SaturationRadiusEnabled 0\nSaturationRadiusMin 1\nSaturationRadiusMax 10\n"
                            "ExtendDomain false\nMinimalPressure 150\nStepSize 1\nWriteAllTstFiles true\n";

// Air in ID 0, solids in 1..3, water invading as the wetting fluid.
std::string airWaterMaterials(const std::string& angle = "ContactAngleMode CONSTANT_CA\nContactAngle 40\n")
{
    // The angle text lands between the material blocks and the surface tension, so callers must
    // pass whole lines that end in a newline. Several tests search this text for exact fragments
    // such as "Fluid Water" or "Fluid Air\n</ReplacedFluid>", so changing the wording or order
    // here also changes what they edit.
    return "<ConstituentMaterials>\n" + material(0, "Type Fluid\nName Air\n")
           + material(1, "Type Solid\nName Manual\n") + material(2, "Type Solid\nName Manual\n")
           + material(3, "Type Solid\nName Manual\n") + angle
           + "SurfaceTension 0.07275\n<InvadingFluid>\nFluid Water\nWettability Wetting\n</InvadingFluid>\n"
             "<ReplacedFluid>\nFluid Air\n</ReplacedFluid>\n</ConstituentMaterials>\n";
}

// Gives each test its own project folder and a default structure. The configuration, the structure
// and the current directory are process-wide and there is no TearDown, so SetUp has to set them
// all again, whatever the previous test left behind.
class CapillaryPressure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The configuration is a singleton shared with every other test in the process, so its
        // mode is fixed here before a command is created.
        Config::instance().setMode(false, false);
        // Google Test builds a new fixture object for each test. The counter is static so that it
        // outlives them and numbers the folders capillary1, capillary2 and so on, which keeps
        // files of one test out of the existence checks of the next.
        static int counter = 0;
        project = testDir() / ("capillary" + std::to_string(++counter));
        fs::create_directories(project);
        setProjectFolder(QString::fromStdString(project.string()));
        // Some output is looked up relative to the current directory and some relative to the
        // project, so both point to the same folder.
        QDir::setCurrent(QString::fromStdString(project.string()));
        // 8^3: air everywhere but three solid slabs of IDs 1, 2, 3.
        setStructure(8, 8, 8, [](int x, int, int) { return x == 1 ? 1 : x == 3 ? 2 : x == 5 ? 3 : 0; });
    }

    // Fills a new grid by asking the callback for the ID of each voxel and hands it to the TS
    // singleton with a voxel length of 1e-6 m. IDs are narrowed to unsigned char, so the callback
    // must stay within 0 to 255. Any reference from getVG() should be taken after this call, since
    // the structure is replaced.
    static void setStructure(int nx, int ny, int nz, const std::function<int(int, int, int)>& id)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
        // The counts are gathered after the last voxel is set and before ownership moves away, so
        // they describe the finished grid.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // Parses the text and passes it to the command, returning what readParameters says. The
    // release has to be set first because it decides which keys are expected: the 2015 form has
    // MaterialMode and Colors where the 2017 form has ContactAngleMode and fluid blocks.
    static bool read(CapillaryPressureCmd& cmd, const std::string& text, int release = Release2017)
    {
        SettingsMap map;
        // EXPECT is used since ASSERT needs a function returning void. A text that does not parse
        // is therefore reported, but the read still goes on.
        EXPECT_TRUE(map.readString(QString::fromStdString(text))) << text;
        cmd.setRelease(release);
        return cmd.readParameters(map);
    }

    // Folder of the running test, in which the tests look for the written files.
    fs::path project;
};

// Only fluids that are named as the invading or replaced fluid, or are Manual, count as pore. IDs
// 0 (Air), 1 (Water) and 2 (Manual fluid) pass; the Manual solid 3, the oil 4, the Pore material 5
// and the undefined IDs 6 to 15 do not.
TEST_F(CapillaryPressure, EqualToPoreSelectsBothFluidsAndManualOnly)
{
    CapillaryPressureCmd cmd;
    const std::string text =
        runKeys + "<ConstituentMaterials>\n" + material(0, "Type Fluid\nName Air\n")
        + material(1, "Type Fluid\nName Water\n") + material(2, "Type Fluid\nName Manual\n")
        + material(3, "Type Solid\nName Manual\n") + material(4, "Type Fluid\nName Oil\n")
        + material(5, "Type Pore\n")
        + "ContactAngleMode CONSTANT_CA\nContactAngle 30\nSurfaceTension 0.07\n"
          "<InvadingFluid>\nFluid Water\nWettability Wetting\n</InvadingFluid>\n<ReplacedFluid>\nFluid Air\n"
          "</ReplacedFluid>\n</ConstituentMaterials>\n";
    ASSERT_TRUE(read(cmd, text)) << cmd.getErrorMessage().toStdString();
    // The predicate takes its answer from the command, so it is created after the materials have
    // been read.
    auto predicate = std::make_unique<CapillaryPressureCmd::EqualToPore>(cmd);
    const Functor<unsigned char>& any = *predicate;
    for (unsigned char id = 0; id < 16; ++id)
        EXPECT_EQ(any.test(id), id <= 2) << int(id);
}

// Covers the whole life of a parameter set: reading, choosing phase IDs, both checks, writing and
// reading back. The default structure holds IDs 0 to 3, which is why the first free ID is 4.
TEST_F(CapillaryPressure, ReadsWritesAndChoosesThePhaseIDs)
{
    CapillaryPressureCmd cmd;
    ASSERT_TRUE(read(cmd, runKeys + airWaterMaterials())) << cmd.getErrorMessage().toStdString();
    // Imbibition: the wetting (invading) phase takes the lowest free IDs,
    // the non-wetting phase keeps the air of ID 0.
    EXPECT_EQ(cmd.phaseIDs(), (std::array<unsigned, 4>{4, 5, 0, 6}));
    EXPECT_EQ(cmd.wettingFluidName(), "Water");
    EXPECT_EQ(cmd.nonWettingFluidName(), "Air");
    EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
    EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();

    // Writing fills in what the input left out, such as TstDomain and the units, and leaves out
    // the clip value, which plays no part in the Classic method.
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    EXPECT_EQ(written.getString("CurvatureMethod"), "Classic");
    EXPECT_EQ(written.getString("NeighborhoodMode"), "26");
    EXPECT_EQ(written.getString("NonWettingPhaseReservoir"), "0,0,0,0,0,1");
    EXPECT_EQ(written.getString("TstDomain"), "Original");
    EXPECT_EQ(written.getUnit("StepSize"), "Voxel");
    EXPECT_EQ(written.getUnit("ConstituentMaterials:ContactAngle"), "Deg");
    EXPECT_EQ(written.getString("ConstituentMaterials:ContactAngleMode"), "CONSTANT_CA");
    EXPECT_EQ(written.getString("ConstituentMaterials:InvadingFluid:Wettability"), "Wetting");
    EXPECT_EQ(written.getString("ConstituentMaterials:ReplacedFluid:Fluid"), "Air");
    EXPECT_FALSE(written.contains("CurvatureClipValue"));
    // A second command reads the written set and writes it again. Equal text shows that nothing is
    // lost or reformatted on the way, which single key checks could miss.
    CapillaryPressureCmd again;
    ASSERT_TRUE(again.readParameters(written));
    SettingsMap twice;
    ASSERT_TRUE(again.writeParameters(twice));
    EXPECT_EQ(twice.toText(false, false), written.toText(false, false));

    // Drainage keeps the present water on its ID and puts air into free ones.
    CapillaryPressureCmd drainage;
    // Mode and wettability change together, because a drainage mode with a wetting invader is
    // refused by checkParameters. Each find takes the first match, so "Fluid Water" hits the
    // invading fluid.
    std::string drainageText = runKeys + airWaterMaterials();
    drainageText.replace(drainageText.find("Mode 1"), 6, "Mode 3");
    drainageText.replace(drainageText.find("Wettability Wetting"), 19, "Wettability NonWetting");
    drainageText.replace(drainageText.find("Fluid Water"), 11, "Fluid Oil");
    drainageText.replace(drainageText.find("Fluid Air\n</ReplacedFluid>"), 9, "Fluid Air");
    ASSERT_TRUE(read(drainage, drainageText));
    // The wetting fluid is now air (ID 0), the oil invades into free IDs.
    EXPECT_EQ(drainage.wettingFluidName(), "Air");
    // Index 0 belongs to the wetting phase and index 2 to the non-wetting one. The present air
    // therefore sits at index 0 here, while in the imbibition above it sat at index 2; the
    // newcomers again share 4, 5 and 6.
    EXPECT_EQ(drainage.phaseIDs(), (std::array<unsigned, 4>{0, 5, 4, 6}));
    EXPECT_TRUE(drainage.checkParameters()) << drainage.getErrorMessage().toStdString();
}

// These faults stop the reading itself, before any parameter check runs. Each case swaps one
// fragment of an otherwise valid text.
TEST_F(CapillaryPressure, RefusesUnreadableParameterSets)
{
    struct Case
    {
        const char* name;
        std::string from;
        std::string to;
        // An empty string means that the read fails without leaving a message, as for a
        // neighbourhood of 18 or a reservoir list without exactly six faces.
        const char* error;
    };
    // The reservoir values belong to the search text on purpose: the key WettingPhaseReservoir is
    // also the tail of NonWettingPhaseReservoir, so searching for the bare key would hit the wrong
    // line first.
    const Case cases[] = {
        {"no contact-angle mode", "ContactAngleMode CONSTANT_CA\n", "",
         "ContactAngleMode must be one of 'CONSTANT_CA', 'MULTIPLE_CA_SCHULZ', or 'MULTIPLE_CA_RNVK'"},
        {"18 neighbours", "NeighborhoodMode 26", "NeighborhoodMode 18", ""},
        {"five reservoir faces", "NonWettingPhaseReservoir 0,0,0,0,0,1", "NonWettingPhaseReservoir 0,0,0,0,1", ""},
        {"seven reservoir faces", "WettingPhaseReservoir 0,0,0,0,1,0", "WettingPhaseReservoir 0,0,0,0,1,0,0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is built anew for each case so that edits do not pile up.
        std::string text = runKeys + airWaterMaterials();
        // If the fragment is missing, find returns npos and replace throws std::out_of_range, so a
        // case cannot quietly run on an unedited text.
        text.replace(text.find(c.from), c.from.size(), c.to);
        CapillaryPressureCmd cmd;
        EXPECT_FALSE(read(cmd, text));
        EXPECT_EQ(cmd.getErrorMessage(), c.error);
    }
}

// Here the text reads without error and checkParameters has to refuse it. Every row departs from
// the valid set in one place, so its message can be tied to that one change.
TEST_F(CapillaryPressure, ParameterChecksInTheirOrder)
{
    struct Case
    {
        const char* name;
        std::string from;
        std::string to;
        const char* error;  // empty: the check passes
    };
    // The angle rows mark the edge of the range: 91 is out of range, 90 lies within the stated
    // range but has its own message, and 89.9 passes. To remove the replaced fluid, the search
    // includes the closing tag, which tells it apart from other mentions of air.
    const Case cases[] = {
        {"mode 6", "Mode 1", "Mode 6", "Mode must be between 0 and 5, found 6."},
        {"mode -1", "Mode 1", "Mode -1", "Mode must be between 0 and 5, found -1."},
        {"undefined wettability", "Wettability Wetting", "Wettability Sticky", "Wettability must be Wetting or NonWetting."},
        {"same fluids", "Fluid Water", "Fluid Air", "Invading fluid and replaced fluid must be different."},
        {"no replaced fluid", "Fluid Air\n</ReplacedFluid>", "</ReplacedFluid>", "Please choose a replaced fluid."},
        {"drainage with a wetting invader", "Mode 1", "Mode 3",
         "Wetting model of the invading fluid does not fit to the mode."},
        {"angle above 90", "ContactAngle 40", "ContactAngle 91",
         "Wetting phase contact angle must be between 0 and 90 degrees."},
        {"angle of 90", "ContactAngle 40", "ContactAngle 90", "Wetting phase contact angle of 90 degrees is not allowed."},
        {"angle of 89.9", "ContactAngle 40", "ContactAngle 89.9", ""},
        {"unknown curvature method", "CurvatureMethod Classic", "CurvatureMethod Curly", "curvature method key not known."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = runKeys + airWaterMaterials();
        text.replace(text.find(c.from), c.from.size(), c.to);
        CapillaryPressureCmd cmd;
        ASSERT_TRUE(read(cmd, text));
        // The expected outcome is derived from the message: no text means that the check must
        // pass, and the message must then be empty as well.
        EXPECT_EQ(cmd.checkParameters(), std::string(c.error).empty());
        EXPECT_EQ(cmd.getErrorMessage(), c.error);
    }

    // A per-material angle of 90 in a multiple-angle mode fails as well.
    const std::string multiple = "ContactAngleMode MULTIPLE_CA_SCHULZ\n<Material01>\n<ContactAngle>\nContactAngle 90\n"
                                 "</ContactAngle>\n</Material01>\n";
    // The single angle stays 0 in a multiple-angle mode, so the refusal can only come from the
    // entry of material 1. This shows that the check also looks at the per-material angles.
    CapillaryPressureCmd cmd;
    ASSERT_TRUE(read(cmd, runKeys + airWaterMaterials(multiple)));
    EXPECT_EQ(cmd.contactAngle(), 0.0);
    EXPECT_EQ(cmd.contactAngles()[1].angle.contactAngle(), 90.0);
    EXPECT_FALSE(cmd.checkParameters());
    EXPECT_EQ(cmd.getErrorMessage(), "Wetting phase contact angle of 90 degrees is not allowed.");
}

// Follows two angles through reading, writing and reading again: 70 degrees given to the air of ID
// 0 and 30 degrees given to solid 2.
TEST_F(CapillaryPressure, MultipleAnglesAreWrittenForTheSolidsAndMarkedUndefinedForTheFluids)
{
    const std::string angles = "ContactAngleMode MULTIPLE_CA_SCHULZ\n<Material00>\n<ContactAngle>\nContactAngle 70\n"
                               "</ContactAngle>\n</Material00>\n<Material02>\n<ContactAngle>\nContactAngle 30\n"
                               "</ContactAngle>\n</Material02>\n";
    CapillaryPressureCmd cmd;
    ASSERT_TRUE(read(cmd, runKeys + airWaterMaterials(angles))) << cmd.getErrorMessage().toStdString();
    // The air of ID 0 is one of the two fluids: its angle is not read.
    EXPECT_EQ(cmd.contactAngles()[0].angle.contactAngle(), 0.0);
    EXPECT_EQ(cmd.contactAngles()[2].angle.contactAngle(), 30.0);
    EXPECT_EQ(cmd.contactAngles()[2].model, 0);

    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    // The prefix makes the following keys relative to ConstituentMaterials. It is reset below so
    // that the second command reads the map from its top level.
    written.push("ConstituentMaterials");
    EXPECT_EQ(written.getString("ContactAngleMode"), "MULTIPLE_CA_SCHULZ");
    // The fluid keeps its key but gets the word NotDefined in place of a number, which the second
    // command must read back as 0.
    EXPECT_EQ(written.getString("Material00:ContactAngle:ContactAngle"), "NotDefined");
    EXPECT_EQ(written.getString("Material02:ContactAngle:ContactAngle"), "30");
    // Undefined materials get no angle at all.
    EXPECT_FALSE(written.contains("Material05:ContactAngle:ContactAngle"));
    written.resetPrefix();

    // The mode survives along with the angles, so the written set alone is enough to restore the
    // per-material model.
    CapillaryPressureCmd again;
    ASSERT_TRUE(again.readParameters(written)) << again.getErrorMessage().toStdString();
    EXPECT_EQ(again.contactAngleMode(), CapillaryPressureCmd::MultipleSchulz);
    EXPECT_EQ(again.contactAngles()[2].angle.contactAngle(), 30.0);
    EXPECT_EQ(again.contactAngles()[0].angle.contactAngle(), 0.0);
}

// Goes through four structures that make a readable set unusable. Each needs a new command that is
// read after the structure is set, since the free IDs and the fluid to replace are looked up in
// the structure.
TEST_F(CapillaryPressure, PreconditionsNeedAStructureFreeIDsAndNoPorousMaterial)
{
    // Porous ID 4 present.
    setStructure(4, 4, 4, [](int x, int, int) { return x == 0 ? 4 : 0; });
    std::string text = runKeys + airWaterMaterials();
    // Inserting before ContactAngleMode puts the new block right after Material03, still inside
    // ConstituentMaterials.
    text.insert(text.find("ContactAngleMode"), material(4, "Type Porous\nName Manual\nFluid Air\n"));
    CapillaryPressureCmd porous;
    ASSERT_TRUE(read(porous, text));
    EXPECT_FALSE(porous.checkPreconditions());
    EXPECT_EQ(porous.getErrorMessage(), "Porous materials are not allowed.");

    // Every ID present: no free ones for the invader.
    setStructure(16, 1, 1, [](int x, int, int) { return x; });
    // The row of 16 voxels holds each of the IDs 0 to 15 once, which leaves none for the invading
    // fluid.
    CapillaryPressureCmd full;
    ASSERT_TRUE(read(full, runKeys + airWaterMaterials()));
    EXPECT_FALSE(full.checkPreconditions());
    EXPECT_EQ(full.getErrorMessage(), "Not enough free IDs available for the invading fluid.");

    // No air in the structure: nothing to replace.
    setStructure(4, 4, 4, [](int, int, int) { return 1; });
    // The material table still lists air as ID 0, but no voxel has that ID. What counts is the
    // structure and not the table.
    CapillaryPressureCmd dry;
    ASSERT_TRUE(read(dry, runKeys + airWaterMaterials()));
    EXPECT_FALSE(dry.checkPreconditions());
    EXPECT_EQ(dry.getErrorMessage(), "Please choose a valid fluid that will be replaced");

    // Without any structure the parameters can still be read; the missing grid is reported by
    // checkPreconditions. The next SetUp installs a structure again.
    TS::instance().deleteVG();
    CapillaryPressureCmd none;
    ASSERT_TRUE(read(none, runKeys + airWaterMaterials()));
    EXPECT_FALSE(none.checkPreconditions());
    EXPECT_EQ(none.getErrorMessage(), "You need a structure in memory to do this.");
}

// In this form the text names no fluids and no phase blocks. ID 0 becomes air, ID 15 water and an
// ID between them a Manual solid, and the four Colors are taken as phase IDs in the given order.
TEST_F(CapillaryPressure, ReadsTheFixedFluidsOfRelease2015)
{
    const std::string text = runKeys
                             + "<ConstituentMaterials>\nSurfaceTension 0.05\nColors 4,5,6,7\n"
                               "MaterialMode MULTIPLE_CA_RNVK\nContactAngle01 30\nCurvatureRadius01 straight\n"
                               "ContactAngle02 20\nCurvatureRadius02 3.5\n</ConstituentMaterials>\n";
    CapillaryPressureCmd cmd;
    ASSERT_TRUE(read(cmd, text, Release2015)) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(cmd.contactAngleMode(), CapillaryPressureCmd::MultipleRnvk);
    EXPECT_EQ(cmd.phaseIDs(), (std::array<unsigned, 4>{4, 5, 6, 7}));
    EXPECT_EQ(cmd.wettingFluidName(), "Water");
    EXPECT_EQ(cmd.materials()[0].fluidName, "Air");
    EXPECT_EQ(cmd.materials()[15].fluidName, "Water");
    EXPECT_EQ(cmd.materials()[7].solidName, "Manual");
    // The curvature radius key holds either the word straight, which gives type 1, or a number,
    // which gives type 0 together with that radius, here 3.5.
    EXPECT_EQ(cmd.contactAngles()[1].angle.solidCurvatureType(), 1);
    EXPECT_EQ(cmd.contactAngles()[2].angle.solidCurvatureType(), 0);
    EXPECT_EQ(cmd.contactAngles()[2].angle.solidCurvatureRadius(), 3.5);
    EXPECT_EQ(cmd.contactAngles()[2].angle.contactAngle(), 20.0);
    EXPECT_EQ(cmd.surfaceTension(), 0.05);

    // The refusal must name MaterialMode, the key of this release, and not ContactAngleMode as in
    // the newer form.
    std::string bad = text;
    bad.replace(bad.find("MULTIPLE_CA_RNVK"), 16, "SOMETHING");
    CapillaryPressureCmd refused;
    EXPECT_FALSE(read(refused, bad, Release2015));
    EXPECT_EQ(refused.getErrorMessage(),
              "MaterialMode must be one of 'CONSTANT_CA', 'MULTIPLE_CA_SCHULZ', or 'MULTIPLE_CA_RNVK'");
}

// A stored curve of three steps; the last has no interface (infinite
// pressure).
SettingsMap storedCurve()
{
    // The five lists run in parallel, one entry per step, from the largest radius to the smallest.
    // The finite pressures are 1 and 2 psi, which gives round numbers after conversion.
    SettingsMap results;
    results.put("Radius", std::vector<double>{3e-6, 2e-6, 1e-6}, "m");
    results.put("RadiusVoxel", std::vector<double>{3, 2, 1}, "vox");
    results.put("Saturation", std::vector<double>{0.25, 0.5, 1.0}, "1");
    results.put("Pressure", std::vector<double>{6894.76, 2 * 6894.76, std::numeric_limits<double>::infinity()}, "Pa");
    results.put("Curvature", std::vector<double>{1e5, 2e5, 3e5}, "1/m");
    return results;
}

// Feeds the stored curve to postProcess under different display options and checks plot data,
// labels and report. The plot drops the step with infinite pressure, so three stored steps give
// two points.
TEST_F(CapillaryPressure, PostProcessingConvertsUnitsPhaseAndAxes)
{
    struct Case
    {
        const char* options;
        const char* xLabel;
        const char* xUnit;
        const char* yUnit;
        std::vector<double> x;
        std::vector<double> y;
    };
    // In the second row the wetting phase is chosen: saturations 0.25 and 0.5 become 1 - 0.25 = 75
    // % and 1 - 0.5 = 50 %. GraphType 1 swaps the axes, so pressure moves to x. One cm H20 is
    // 98.0665 Pa, which turns 6894.76 Pa into about 70.3.
    const Case cases[] = {
        {"GraphType 0\nPhaseSelection NWP\nPressureUnit PA\nSaturationUnit 1\n", "Saturation (NWP)", "1", "Pa",
         {0.25, 0.5}, {6894.76, 2 * 6894.76}},
        {"GraphType 0\nPhaseSelection WP\nPressureUnit PSI\nSaturationUnit %\n", "Saturation (WP)", "%", "psi",
         {75, 50}, {1, 2}},
        {"GraphType 1\nPhaseSelection NWP\nPressureUnit CMH20\nSaturationUnit 1\n", "Pressure", "cm H20", "1",
         {6894.76 / 98.0665, 2 * 6894.76 / 98.0665}, {0.25, 0.5}},
        // An unknown unit converts nothing and has no label.
        {"GraphType 0\nPhaseSelection NWP\nPressureUnit BAR\nSaturationUnit 1\n", "Saturation (NWP)", "1", "",
         {0.25, 0.5}, {6894.76, 2 * 6894.76}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // The command gets no run parameters at all, so post-processing has to work from the
        // stored results and the options alone.
        CapillaryPressureCmd cmd;
        SettingsMap options;
        ASSERT_TRUE(options.readString(c.options));
        ASSERT_TRUE(cmd.readPostProcessingParameters(options));
        SettingsMap results = storedCurve();
        SettingsMap plots;
        QString page = "old";
        ASSERT_TRUE(cmd.postProcess(results, plots, page));
        EXPECT_EQ(plots.getInt("Plots:NumberOfPlots"), 1);
        EXPECT_EQ(plots.getString("Plots:Plot1:PlotTitle"), "Pressure-Saturation");
        EXPECT_EQ(plots.getString("Plots:Plot1:XAxisLabel"), c.xLabel);
        EXPECT_EQ(plots.getString("Plots:Plot1:XAxisUnit"), c.xUnit);
        EXPECT_EQ(plots.getString("Plots:Plot1:YAxisUnit"), c.yUnit);
        EXPECT_EQ(plots.getString("Plots:Plot1:Graph1:DrawStyle"), "LinesPoints");
        const std::vector<double> x = plots.getDoubleVector("Plots:Plot1:Graph1:XValues");
        const std::vector<double> y = plots.getDoubleVector("Plots:Plot1:Graph1:YValues");
        // The sizes are asserted before the loop, which indexes the expected lists with the length
        // of the plotted one.
        ASSERT_EQ(x.size(), c.x.size());
        ASSERT_EQ(y.size(), c.y.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            // The tolerance is relative, since saturations near 1 and pressures of several
            // thousand pass through the same check. It needs expected values other than 0.
            EXPECT_NEAR(x[i], c.x[i], 1e-6 * std::abs(c.x[i]));
            EXPECT_NEAR(y[i], c.y[i], 1e-6 * std::abs(c.y[i]));
        }
        EXPECT_EQ(plots.getString("Parameters:PressureUnit"), options.getString("PressureUnit"));
        // The report keeps the step with the infinite pressure.
        EXPECT_TRUE(QString(page).remove('\n').contains("<td>1</td><td>0</td><td>1e-06</td><td>300000</td><td>inf</td>"))
            << page.toStdString();
    }
}

// The report has a pore radius column in the constant mode and leaves it out when angles vary by
// material. The chord length warning belongs to the SCHULZ mode.
TEST_F(CapillaryPressure, ReportColumnsAndTheSchulzWarning)
{
    CapillaryPressureCmd constant;
    ASSERT_TRUE(read(constant, runKeys + airWaterMaterials()));
    SettingsMap results = storedCurve();
    // A chord of 0.1 voxels is far below any limit used here, so the missing warning shows that
    // the constant mode does not ask for it.
    results.put("MediumChordLength", 0.1);
    const QString five = constant.reportText(results);
    EXPECT_TRUE(five.contains("Pore Radius [m]"));
    EXPECT_FALSE(five.contains("Warning"));

    // SCHULZ with theta = 60: R (1 - cos theta) = 1.5 voxels against the chord length.
    const std::string schulz = "ContactAngleMode MULTIPLE_CA_SCHULZ\n<Material01>\n<ContactAngle>\nContactAngle 60\n"
                               "</ContactAngle>\n</Material01>\n";
    CapillaryPressureCmd multiple;
    ASSERT_TRUE(read(multiple, runKeys + airWaterMaterials(schulz)));
    // The limit comes from the largest stored radius, 3 voxels: 3 * (1 - 0.5) = 1.5. A chord of
    // 1.4 lies below it and warns, while 1.6 does not.
    for (const double chord : {1.4, 1.6}) {
        SCOPED_TRACE(chord);
        results.put("MediumChordLength", chord);
        const QString four = multiple.reportText(results);
        EXPECT_FALSE(four.contains("Pore Radius [m]"));
        EXPECT_TRUE(QString(four).remove('\n').contains("<td>0.25</td><td>0.75</td><td>100000</td><td>6894.76</td>"))
            << four.toStdString();
        EXPECT_EQ(four.startsWith("<b>Warning</b>: The multiple contact angle method requires"), chord < 1.5);
    }
    // The circular-fibre correction warns never, not even where SCHULZ would.
    std::string rnvkKeys = schulz;
    rnvkKeys.replace(rnvkKeys.find("SCHULZ"), 6, "RNVK");
    CapillaryPressureCmd rnvk;
    ASSERT_TRUE(read(rnvk, runKeys + airWaterMaterials(rnvkKeys)));
    // 1.4 is the chord length that made SCHULZ warn, so the two modes are compared on equal data.
    results.put("MediumChordLength", 1.4);
    const QString rnvkReport = rnvk.reportText(results);
    EXPECT_FALSE(rnvkReport.contains("Warning")) << rnvkReport.toStdString();
    EXPECT_FALSE(rnvkReport.contains("Pore Radius [m]"));
    // Results without a stored chord length must give a report without a warning, even in the mode
    // that would otherwise compare it.
    SettingsMap noChord = storedCurve();
    EXPECT_FALSE(multiple.reportText(noChord).contains("Warning"));
}

// Records three steps and opens the result file after each one, so that an interrupted run still
// leaves all steps finished so far.
TEST_F(CapillaryPressure, EveryStepRewritesTheResultFile)
{
    CapillaryPressureCmd cmd;
    ASSERT_TRUE(read(cmd, runKeys + airWaterMaterials()));
    const fs::path file = project / "CP.tsr";
    for (int step = 1; step <= 3; ++step) {
        // The steps have radii of 3, 2 and 1 voxels. recordStep takes the radius in metres, the
        // radius in voxels, the pressure, the saturation and the curvature, and appends one value
        // to each list.
        const double r = 4 - step;
        ASSERT_TRUE(cmd.recordStep(r * 1e-6, r, cmd.youngLaplacePressure(r * 1e-6), 0.25 * step, 1.0 / (r * 1e-6)));
        const ResultInfo info(QString::fromStdString(file.string()));
        ASSERT_TRUE(info.isValid());
        SettingsMap results = info.getResultMap();
        for (const char* k : {"Radius", "RadiusVoxel", "Saturation", "Pressure", "Curvature"})
            EXPECT_EQ(results.getDoubleVector(k).size(), std::size_t(step)) << k;
        EXPECT_EQ(results.getUnit("RadiusVoxel"), "vox");
        // All pressures are finite here, so the plot has as many points as there are recorded
        // steps.
        EXPECT_EQ(info.getPostProcessingMap().getDoubleVector("Plots:Plot1:Graph1:XValues").size(), std::size_t(step));
    }
    const ResultInfo info(QString::fromStdString(file.string()));
    SettingsMap results = info.getResultMap();
    // Young-Laplace at r = 1 micron: 2 * 0.07275 * cos 40 / 1e-6.
    EXPECT_NEAR(results.getDoubleVector("Pressure")[2], 2 * 0.07275 * std::cos(40 * M_PI / 180) / 1e-6, 1e-3);
    EXPECT_TRUE(info.getInfoPage().contains("Capillary Pressure [Pa]"));

    // Completing with false replaces the report page by a plain notice, so the file shows that the
    // run did not reach its end.
    SettingsMap partial;
    partial.put("Saturation", 0.5);
    ASSERT_TRUE(cmd.completeRun(partial, false));
    EXPECT_EQ(ResultInfo(QString::fromStdString(file.string())).getInfoPage().trimmed(), "unfinished run");
}

// Two voxels are enough to follow phases, names and the hash through writeStepStructure. With
// WriteChangedOnly a step is written when its phases differ from those behind the hash passed in.
TEST_F(CapillaryPressure, StepStructureNamesPhasesAndSkipsUnchangedSteps)
{
    CapillaryPressureCmd cmd;
    std::string text = runKeys + airWaterMaterials();
    // The key goes to the very start of the text, which keeps it at the top level and out of the
    // materials block.
    text.insert(0, "WriteChangedOnly 1\n");
    ASSERT_TRUE(read(cmd, text));
    setStructure(2, 1, 1, [](int x, int, int) { return x; });
    const VG& structure = *TS::instance().getVG();
    VG phases;
    phases.resize(2, 1, 1);
    phases.set(0, 0, 0, 1);  // non-wetting
    // Phase 1 is written as the first of these IDs, so voxel 0 becomes 7. Voxel 1 is not marked as
    // a phase and keeps its solid ID 1.
    const std::array<unsigned, 4> ids{7, 8, 9, 10};
    // A hash of 0 stands for no earlier step, so the file is written. The returned hash is what
    // the next step has to pass in.
    const std::uint32_t hash = cmd.writeStepStructure("Imbibition", 3.0, structure, phases, ids, 0);
    // The radius in the name is padded with zeros to four digits before the point and has one
    // decimal, so 3 gives 0003.0 and 12.5 gives 0012.5. Names then sort by radius.
    const fs::path first = project / "Imbibition_r0003.0.tst";
    ASSERT_TRUE(fs::exists(first));
    VolumeFileTST file(QString::fromStdString(first.string()));
    std::unique_ptr<VG> back = file.readVG();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get(0, 0, 0), 7);
    EXPECT_EQ(back->get(1, 0, 0), 1);
    const auto table = file.getConstituentMaterials();
    EXPECT_EQ(table[7].information, "Non-Wetting Phase");
    EXPECT_EQ(table[7].fluidName, "Air");
    EXPECT_EQ(table[8].information, "Wetting Phase");
    EXPECT_EQ(table[8].fluidName, "Water");
    // In imbibition the third ID is the residual non-wetting phase and the fourth the residual
    // wetting one. In drainage the two roles are swapped, as the end of this test shows.
    EXPECT_EQ(table[9].information, "Residual Non-Wetting Phase");
    EXPECT_EQ(table[10].information, "Residual Wetting Phase");

    // Same phases at the next radius: no file, the old hash.
    EXPECT_EQ(cmd.writeStepStructure("Drainage", 12.5, structure, phases, ids, hash), hash);
    EXPECT_FALSE(fs::exists(project / "Drainage_r0012.5.tst"));
    // A single changed voxel must give a new hash and thereby a file.
    phases.set(1, 0, 0, 2);
    EXPECT_NE(cmd.writeStepStructure("Drainage", 12.5, structure, phases, ids, hash), hash);
    VolumeFileTST drained(QString::fromStdString((project / "Drainage_r0012.5.tst").string()));
    ASSERT_NE(drained.readVG(), nullptr);
    EXPECT_EQ(drained.getConstituentMaterials()[10].information, "Residual Non-Wetting Phase");
    EXPECT_EQ(drained.getConstituentMaterials()[9].information, "Residual Wetting Phase");
}

// Without WriteChangedOnly the hash is still returned but no longer holds back a file. The
// structure is a row of ID 0, merged fluid 4 and solid 1.
TEST_F(CapillaryPressure, StepStructureClearsTheMergedFluidAndWritesEveryStepWithoutTheChangedOnlyFlag)
{
    CapillaryPressureCmd cmd;
    std::string text = runKeys + airWaterMaterials();
    text.insert(0, "ConsiderClosedPorosity 1\n");
    ASSERT_TRUE(read(cmd, text));
    // These two IDs are set by hand because the test calls the writing step alone, without the
    // steps of a run before it.
    cmd.setMergedFluidID(4);
    cmd.setClosedPoreID(12);
    setStructure(3, 1, 1, [](int x, int, int) { return x == 1 ? 4 : x == 2 ? 1 : 0; });
    const VG& structure = *TS::instance().getVG();
    VG phases;
    phases.resize(3, 1, 1);
    const std::array<unsigned, 4> ids{7, 8, 9, 10};
    const std::uint32_t hash = cmd.writeStepStructure("Drainage", 2.0, structure, phases, ids, 0);
    // An equal step is written all the same.
    EXPECT_EQ(cmd.writeStepStructure("Drainage", 1.0, structure, phases, ids, hash), hash);
    for (const char* name : {"Drainage_r0002.0.tst", "Drainage_r0001.0.tst"}) {
        SCOPED_TRACE(name);
        VolumeFileTST file(QString::fromStdString((project / name).string()));
        std::unique_ptr<VG> back = file.readVG();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->get(0, 0, 0), 0);
        // The voxel had the merged fluid ID 4 and belongs to no phase in this step, so it is
        // written as 0. The solid next to it keeps its ID.
        EXPECT_EQ(back->get(1, 0, 0), 0);
        EXPECT_EQ(back->get(2, 0, 0), 1);
        const auto table = file.getConstituentMaterials();
        // The closed pore ID gets its entry in the material table although no voxel of this
        // structure has it.
        EXPECT_EQ(table[12].information, "Closed Pores");
        EXPECT_EQ(table[12].materialType, 0);
    }
}

// The grid of step indices is turned into two float images, one of pressures and one of
// non-wetting saturations. Each voxel looks up the values of the step that reached it.
TEST_F(CapillaryPressure, SaturationStateHoldsPressureAndSaturationPerVoxel)
{
    CapillaryPressureCmd cmd;
    ASSERT_TRUE(read(cmd, runKeys + airWaterMaterials()));
    // 2 x 2 x 1: solid, reached at step 1, reached at step 0, never reached.
    VG grid;
    grid.resize(2, 2, 1);
    grid.set(0, 0, 0, 1);
    VGT<short> first(2, 2, 1);
    // The value -1 marks a voxel that no step reached. Other values are indices into the two lists
    // below.
    first.fill(-1);
    first.set(1, 0, 0, 1);
    first.set(0, 1, 0, 0);
    const std::vector<double> pressures{1000.0, 2000.0};
    const std::vector<double> saturations{0.25, 0.75};
    // Young-Laplace pressure at a radius of half a voxel, about 222919 Pa. It is the value
    // expected for unreached voxels in drainage.
    const double halfVoxel = 2 * 0.07275 * std::cos(40 * M_PI / 180) / 0.5e-6;
    for (const bool drainage : {true, false}) {
        SCOPED_TRACE(drainage);
        cmd.writeSaturationState(first, grid, pressures, saturations, drainage);
        // The name comes from the FileName key, with the extension tsr exchanged for pas. Both
        // passes of the loop write this same file.
        TufFile tuf(QString::fromStdString((project / "CP.pas").string()));
        std::FILE* in = tuf.openTyped(TufFile::readMode, "PAS1");
        ASSERT_NE(in, nullptr) << tuf.getErrorMessage();
        EXPECT_EQ(std::string(tuf.get("NamesOfImages")), "Pressure,Saturation (NWP)");
        EXPECT_EQ(std::string(tuf.get("Image2:Names")), "Saturation (NWP)");
        EXPECT_EQ(std::string(tuf.get("Nx")), "2");
        float values[9] = {};
        // Nine values are requested although two images of 2 x 2 x 1 hold eight, so a count of 8
        // also proves that no data follows.
        EXPECT_EQ(std::fread(values, sizeof(float), 9, in), 8u);
        const float unreachedP = drainage ? float(halfVoxel) : 0.0f;
        const float unreachedS = drainage ? 1.0f : 0.0f;
        // Values run with x fastest, the pressure image first. Voxel (1,0) was reached at step 1
        // and gets 2000 and 0.75, voxel (0,1) at step 0 gets 1000 and 0.25. The solid voxel has
        // pressure 0 and saturation 1 in both directions.
        const float expected[8] = {0, 2000, 1000, unreachedP, 1, 0.75f, 0.25f, unreachedS};
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(values[i], expected[i]) << i;
        // Closed before the next pass, which writes the file again.
        tuf.close();
    }
}

// The folder in the file name does not exist, so opening must fail with a CmdError and not pass
// unnoticed.
TEST_F(CapillaryPressure, SaturationStateThatCannotBeOpenedFails)
{
    CapillaryPressureCmd cmd;
    std::string text = runKeys + airWaterMaterials();
    text.replace(text.find("FileName CP.tsr"), 15, "FileName missing/sub/CP.tsr");
    ASSERT_TRUE(read(cmd, text));
    VG grid;
    grid.resize(1, 1, 1);
    VGT<short> first(1, 1, 1);
    try {
        cmd.writeSaturationState(first, grid, {}, {}, true);
        // Reached only if nothing was thrown. FAIL records the failure and returns, so the handler
        // below does not take it for the expected error.
        FAIL() << "no error";
    } catch (const CmdError& error) {
        // The middle of the message is a path that differs between machines, so only its beginning
        // and end are compared.
        EXPECT_TRUE(error.getMessage().startsWith("Could not open '")) << error.getMessage().toStdString();
        EXPECT_TRUE(error.getMessage().endsWith(".pas' for writing"));
    }
}

// The Classic method works from the radius alone, so the two grids need a size but no interface.
// The curvature is 1 / 4e-6 = 250000 per metre in both modes.
TEST_F(CapillaryPressure, ClassicCurvatureIsYoungLaplace)
{
    VG phases;
    phases.resize(2, 2, 2);
    VGT<unsigned int> distance(2, 2, 2);
    struct Case
    {
        const char* angle;
        // In the constant mode the pressure carries the cosine, about 27865 Pa here. In the
        // per-material mode it leaves it out and gives 36375 Pa.
        double factor;  // cos theta in the constant mode, 1 otherwise
    };
    const std::string schulz = "ContactAngleMode MULTIPLE_CA_SCHULZ\n";
    for (const Case& c : {Case{"ContactAngleMode CONSTANT_CA\nContactAngle 40\n", std::cos(40 * M_PI / 180)},
                          Case{"ContactAngleMode MULTIPLE_CA_SCHULZ\n", 1.0}}) {
        SCOPED_TRACE(c.angle);
        CapillaryPressureCmd cmd;
        ASSERT_TRUE(read(cmd, runKeys + airWaterMaterials(c.angle)));
        double curvature = 0;
        double pressure = 0;
        cmd.evaluateInterfaceCurvature("Drainage", 4.0, phases, distance, curvature, pressure);
        EXPECT_DOUBLE_EQ(curvature, 1.0 / 4e-6);
        EXPECT_DOUBLE_EQ(pressure, 2 * 0.07275 * c.factor / 4e-6);
    }
}

// The interface 15 voxels from the wall of a spherical pore of radius 24 is a
// sphere of radius rho = 9 voxels: its measured mean curvature is 1/rho
// (the reported value carries the factor 1.25), the pressure follows it, and
// the clip bound "ByRadius" is stored back. Without a mesh sample the radius
// decides.
TEST_F(CapillaryPressure, MeasuredCurvatureOfASphericalInterface)
{
    const int n = 52;
    const double pore = 24.0;
    // With an even n the centre falls between voxels, at 25.5. The sphere of radius 24 then keeps
    // a solid rim of about 1.5 voxels and does not touch the faces of the box.
    const double c = (n - 1) / 2.0;
    VG phases;
    phases.resize(n, n, n);
    VGT<unsigned int> distance(n, n, n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Depth below the pore wall: positive inside the sphere, negative in the solid. A
                // surface of constant depth 15 is the sphere of radius 9 that is measured.
                const double d = pore - std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
                phases.set(x, y, z, d > 0 ? 1 : 0);
                // The command expects squared distances rounded to whole numbers, so a depth of 15
                // is stored as 225 and solid voxels as 0.
                distance.set(x, y, z, d > 0 ? unsigned(std::lround(d * d)) : 0u);
            }
    std::string text = runKeys + airWaterMaterials();
    // The count 23 is the length of the replaced key and value. The clip value starts at 0, so the
    // value read back later must have been put there by the evaluation.
    text.replace(text.find("CurvatureMethod Classic"), 23,
                 "CurvatureMethod TrueCurv_PB\nCurvatureClipMethod ByRadius\nCurvatureClipValue 0\n");
    CapillaryPressureCmd cmd;
    ASSERT_TRUE(read(cmd, text));
    const double h = 1e-6;
    const double r = 15.0;
    const double rho = (pore - r) * h;
    double curvature = 0;
    double pressure = 0;
    cmd.evaluateInterfaceCurvature("Imbibition", r, phases, distance, curvature, pressure);
    // The factor 1.25 is taken out before comparing with 1 / 9e-6, about 111111 per metre. The 5 %
    // margin allows for a surface built from a voxel grid.
    EXPECT_NEAR(curvature / 1.25, 1.0 / rho, 0.05 / rho);
    EXPECT_DOUBLE_EQ(pressure, 2 * 0.07275 * std::cos(40 * M_PI / 180) * curvature);
    // For r = 15 voxels the stored bound is -1 / 15e-6, about -66667 per metre.
    EXPECT_DOUBLE_EQ(cmd.curvatureClipValue(), -1.0 / (r * h));

    // A radius beyond the pore leaves no interface: Young-Laplace of r.
    const double measured = curvature;
    cmd.evaluateInterfaceCurvature("Imbibition", 30.0, phases, distance, curvature, pressure);
    EXPECT_DOUBLE_EQ(curvature, 1.0 / (30.0 * h));
    EXPECT_DOUBLE_EQ(pressure, cmd.youngLaplacePressure(30.0 * h));

    // "ByVoxelLength" stores -0.1/h, which keeps the same samples here; in
    // the per-material modes the measured pressure is 2 gamma kappa.
    std::string multiple = runKeys + airWaterMaterials("ContactAngleMode MULTIPLE_CA_SCHULZ\n");
    multiple.replace(multiple.find("CurvatureMethod Classic"), 23,
                     "CurvatureMethod TrueCurv_PB\nCurvatureClipMethod ByVoxelLength\nCurvatureClipValue 0\n");
    CapillaryPressureCmd schulz;
    ASSERT_TRUE(read(schulz, multiple));
    schulz.evaluateInterfaceCurvature("Imbibition", r, phases, distance, curvature, pressure);
    EXPECT_DOUBLE_EQ(schulz.curvatureClipValue(), -0.1 / h);
    // Both clip bounds are negative while the sphere has positive curvature, so neither should
    // drop a sample and the two results agree almost exactly.
    EXPECT_NEAR(curvature, measured, 1e-9 * measured);
    EXPECT_DOUBLE_EQ(pressure, 2 * 0.07275 * curvature);
}

// With "CurvatureFiles" a measured step leaves its interface as ASCII STL
// closed by its own line, the point table, and the tables of the method.
TEST_F(CapillaryPressure, CurvatureFilesOfAMeasuredStep)
{
    const int n = 30;
    // The pore has radius 12 around 14.5, so the step of radius 6 leaves a spherical interface of
    // radius 6.
    const double c = (n - 1) / 2.0;
    VG phases;
    phases.resize(n, n, n);
    VGT<unsigned int> distance(n, n, n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double d = 12.0 - std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
                phases.set(x, y, z, d > 0 ? 1 : 0);
                distance.set(x, y, z, d > 0 ? unsigned(std::lround(d * d)) : 0u);
            }
    struct Case
    {
        const char* method;
        std::vector<std::string> written;
        std::vector<std::string> absent;
    };
    // Both methods write the _PB.txt table. The probability, density and distribution files come
    // from _PB in the first method and from _SB in the second, so the absent lists catch files
    // written for the wrong one.
    for (const Case& k : {Case{"TrueCurv_PB",
                               {"_PB.txt", "_PB_prob.csv", "_PB_dens.csv", "_PB_distr.txt"},
                               {"_SB.txt", "_SB_prob.csv"}},
                          Case{"TrueCurv",
                               {"_PB.txt", "_SB.txt", "_SB_prob.csv", "_SB_dens.csv", "_SB_distr.txt"},
                               {"_PB_prob.csv"}}}) {
        SCOPED_TRACE(k.method);
        // Both methods use the same file stem, Drainage_r6. A folder of its own keeps files of the
        // first method from spoiling the absence checks of the second.
        const fs::path folder = project / k.method;
        fs::create_directories(folder);
        // The curvature files go to the current directory, which is why it is moved along with the
        // folder and set back to the project at the end.
        QDir::setCurrent(QString::fromStdString(folder.string()));
        std::string text = runKeys + airWaterMaterials();
        text.replace(text.find("CurvatureMethod Classic"), 23,
                     std::string("CurvatureMethod ") + k.method + "\nCurvatureFiles true\n");
        CapillaryPressureCmd cmd;
        ASSERT_TRUE(read(cmd, text));
        double curvature = 0;
        double pressure = 0;
        cmd.evaluateInterfaceCurvature("Drainage", 6.0, phases, distance, curvature, pressure);
        std::ifstream stl(folder / "Drainage_r6.stl", std::ios::binary);
        ASSERT_TRUE(stl) << "no Drainage_r6.stl";
        // The extra brackets around the first iterator keep the line from being parsed as a
        // function declaration.
        const std::string body((std::istreambuf_iterator<char>(stl)), std::istreambuf_iterator<char>());
        // rfind with position 0 looks at the start of the text only, so this tests how the file
        // begins without searching all of it.
        EXPECT_EQ(body.rfind("solid 0\n", 0), 0u);
        EXPECT_NE(body.find("facet normal"), std::string::npos);
        const std::string closing = "\nendsolid 0 written by Tessaro\n";
        // Asserted first, since a shorter body would make the unsigned difference wrap around and
        // substr throw.
        ASSERT_GE(body.size(), closing.size());
        EXPECT_EQ(body.substr(body.size() - closing.size()), closing);
        for (const std::string& tail : k.written)
            EXPECT_TRUE(fs::exists(folder / ("Drainage_r6" + tail))) << tail;
        for (const std::string& tail : k.absent)
            EXPECT_FALSE(fs::exists(folder / ("Drainage_r6" + tail))) << tail;
    }
    QDir::setCurrent(QString::fromStdString(project.string()));
}

// Keys an old parameter set lacks keep the built-in defaults of a new command.
TEST_F(CapillaryPressure, OlderSetsKeepTheBuiltInDefaultsOfMissingKeys)
{
    // The set is read as release 2012 R2: its contact angle stands without a mode key, and the
    // four Colors become the phase IDs.
    CapillaryPressureCmd cmd;
    ASSERT_TRUE(read(cmd, "Mode 3\nStepSize 2\nFileName Old.tsr\nNeighborhoodMode 6\nWriteAllTstFiles 1\n"
                          "NonWettingPhaseReservoir 1,0,0,0,0,0\nWettingPhaseReservoir 0,1,0,0,0,0\n"
                          "<ConstituentMaterials>\nContactAngle 30\nSurfaceTension 0.05\nColors 2,3,4,5\n"
                          "</ConstituentMaterials>\n",
                     Release2012R2));
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    // The first five values do not occur in the old text and must come from the command itself.
    // The step size and the neighbourhood were given and must not be reset to defaults.
    EXPECT_EQ(written.getString("MinimalPressure"), "150");
    EXPECT_EQ(written.getString("SaturationRadiusMin"), "1");
    EXPECT_EQ(written.getString("SaturationRadiusMax"), "10");
    EXPECT_EQ(written.getString("SaturationRadiusEnabled"), "false");
    EXPECT_EQ(written.getString("CurvatureMethod"), "Classic");
    EXPECT_EQ(written.getString("StepSize"), "2");
    EXPECT_EQ(written.getString("NeighborhoodMode"), "6");
    EXPECT_EQ(written.getString("ConstituentMaterials:ContactAngle"), "30");
    EXPECT_EQ(cmd.phaseIDs(), (std::array<unsigned, 4>{2, 3, 4, 5}));
}

// A step file in a folder that does not exist must raise FileWriteError, so a run cannot go on as
// if its structures had been stored.
TEST_F(CapillaryPressure, StepFileThatCannotBeWrittenFails)
{
    CapillaryPressureCmd cmd;
    ASSERT_TRUE(read(cmd, runKeys + airWaterMaterials()));
    VG grid;
    grid.resize(1, 1, 1);
    EXPECT_THROW(cmd.writeStepStructure("missing/Drainage", 1.0, grid, grid, {4, 5, 6, 7}, 0), FileWriteError);
}

// Compares how each model shortens a sphere of radius 4 at a wall of 60 degrees. The constant mode
// leaves it at 4. SCHULZ and RNVK on a straight wall give 4 cos 60 = 2, and the curved wall gives
// sqrt(37) - 3, about 3.08.
TEST_F(CapillaryPressure, EffectiveRadiusOfTheContactAngleModels)
{
    const std::string rnvk = "ContactAngleMode MULTIPLE_CA_RNVK\n<Material01>\n<ContactAngle>\nContactAngle 60\n"
                             "SolidCurvatureType Straight\n</ContactAngle>\n</Material01>\n<Material02>\n"
                             "<ContactAngle>\nContactAngle 60\nSolidCurvatureType Curved\nSolidCurvatureRadius 3\n"
                             "</ContactAngle>\n</Material02>\n";
    const std::string schulz = "ContactAngleMode MULTIPLE_CA_SCHULZ\n<Material01>\n<ContactAngle>\nContactAngle 60\n"
                               "</ContactAngle>\n</Material01>\n";
    struct Case
    {
        std::string angle;
        // Picks the wall: material 1 is straight and material 2 curved in the RNVK text, so one
        // parameter set serves two rows.
        int material;
        double expected;
    };
    const Case cases[] = {
        {"ContactAngleMode CONSTANT_CA\nContactAngle 60\n", 1, 4.0},
        {schulz, 1, 2.0},
        {rnvk, 1, 2.0},
        // sqrt(r^2 + h^2 + 2 r h cos theta) - h with r = 4, h = 3.
        {rnvk, 2, std::sqrt(16.0 + 9.0 + 12.0) - 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle + std::to_string(c.material));
        CapillaryPressureCmd cmd;
        ASSERT_TRUE(read(cmd, runKeys + airWaterMaterials(c.angle)));
        EXPECT_NEAR(cmd.effectiveRadius(4.0f, c.material), c.expected, 1e-9);
    }
}

// The working structure merges both fluids into ID 0; the reservoir layers
// follow Young-Laplace at the minimal pressure on the non-wetting faces.
TEST_F(CapillaryPressure, WorkingStructureAndReservoirLayers)
{
    // Along x the structure is solid, water, then two voxels of air. The water needs its own
    // material block below, as the standard text has no entry for ID 4.
    setStructure(4, 3, 2, [](int x, int, int) { return x == 0 ? 1 : x == 1 ? 4 : 0; });
    std::string text = runKeys + airWaterMaterials();
    text.insert(text.find("ContactAngleMode"), material(4, "Type Fluid\nName Water\n"));
    text.replace(text.find("ExtendDomain false"), 18, "ExtendDomain true");
    // A higher minimal pressure keeps the added reservoir small. The default of 150 Pa would ask
    // for 743 layers.
    text.replace(text.find("MinimalPressure 150"), 19, "MinimalPressure 10000");
    CapillaryPressureCmd cmd;
    ASSERT_TRUE(read(cmd, text));
    // Solid 1, water 4 (wetting), air 0 (non-wetting) along x. A merged
    // fluid other than ID 0 swaps places with 0.
    struct Merge
    {
        bool wetting, nonWetting;
        int solid, water, air;
    };
    // In the second row the water goes to 0 and the air, which held 0, moves to 4. In the third
    // row the air already has ID 0, so nothing moves, just as in the last row without merging.
    const Merge merges[] = {
        {true, true, 1, 0, 0}, {true, false, 1, 0, 4}, {false, true, 1, 4, 0}, {false, false, 1, 4, 0}};
    for (const Merge& m : merges) {
        SCOPED_TRACE(std::to_string(m.wetting) + std::to_string(m.nonWetting));
        VG merged;
        cmd.prepareWorkingStructure(*TS::instance().getVG(), merged, m.wetting, m.nonWetting);
        EXPECT_EQ(merged.get(0, 0, 0), m.solid);
        EXPECT_EQ(merged.get(1, 0, 0), m.water);
        EXPECT_EQ(merged.get(2, 0, 0), m.air);
    }
    VG working;
    cmd.prepareWorkingStructure(*TS::instance().getVG(), working, true, true);

    VG extended;
    int nx = 0, ny = 0, nz = 0;
    cmd.addReservoirs(working, extended, nx, ny, nz);
    // trunc(2 * 0.07275 * cos 40 / (1e4 * 1e-6)) = 11 layers on z+ only.
    const int t = int(std::trunc(2 * 0.07275 * std::cos(40 * M_PI / 180) / (1e4 * 1e-6)));
    EXPECT_EQ(t, 11);
    EXPECT_EQ(nx, 4);
    EXPECT_EQ(ny, 3);
    EXPECT_EQ(nz, 2 + t);
    // The layers are added behind the last slice, so the old voxels keep their coordinates. The
    // new slices are pore, as the last of them shows.
    EXPECT_EQ(extended.get(0, 0, 1), 1);
    EXPECT_EQ(extended.get(0, 0, 2 + t - 1), 0);
}

// A cavity of pore in solid 1 beside a tube from z- to z+: with closed
// porosity on, the cavity takes the largest present unfilled pore material,
// else the smallest ID that is neither present nor a phase ID; with no
// reservoir face at all the cavity stays in the pore.
TEST_F(CapillaryPressure, ClosedPoresTakeTheirIDOnlyWithAReservoirFace)
{
    struct Case
    {
        const char* name;
        bool unfilledPores;  // unfilled pore materials 7 and 9 in the solid
        bool faces;
        int cavity;
    };
    // The structure holds 0 and 1 and the phase IDs are {2, 3, 0, 4}.
    const Case cases[] = {
        {"free ID", false, true, 5}, {"unfilled pore", true, true, 9}, {"no face", false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tube runs along z at (1,1) and the cavity is the single voxel (3,3,2). The unfilled
        // pores 7 and 9 take one voxel each at (4,4).
        setStructure(5, 5, 5, [&c](int x, int y, int z) {
            if ((x == 1 && y == 1) || (x == 3 && y == 3 && z == 2))
                return 0;
            if (c.unfilledPores && x == 4 && y == 4)
                return z == 0 ? 7 : z == 1 ? 9 : 1;
            return 1;
        });
        std::string text = "ConsiderClosedPorosity true\n" + runKeys + airWaterMaterials();
        text.insert(text.find("ContactAngleMode"), material(7, "Type Pore\n") + material(9, "Type Pore\n"));
        if (!c.faces) {
            // Both reservoir lists must be emptied to leave no open face. The values are part of
            // the search, so the second edit cannot land in the NonWetting line.
            text.replace(text.find("NonWettingPhaseReservoir 0,0,0,0,0,1"), 36, "NonWettingPhaseReservoir 0,0,0,0,0,0");
            text.replace(text.find("WettingPhaseReservoir 0,0,0,0,1,0"), 33, "WettingPhaseReservoir 0,0,0,0,0,0");
        }
        CapillaryPressureCmd cmd;
        ASSERT_TRUE(read(cmd, text));
        // The expected 5 rests on these IDs, so the case stops here if they differ. Materials 2
        // and 3 are declared as solids but do not occur in the structure and so count as free.
        ASSERT_EQ(cmd.phaseIDs(), (std::array<unsigned, 4>{2, 3, 0, 4}));
        VG working;
        cmd.prepareWorkingStructure(*TS::instance().getVG(), working, true, true);
        EXPECT_EQ(working.get(3, 3, 2), c.cavity);
        // The tube reaches both z faces and must stay pore in each case.
        EXPECT_EQ(working.get(1, 1, 2), 0);
    }
}

// One centre in an empty box grows into the lattice ball of radius 3: the
// 123 lattice points with x^2 + y^2 + z^2 <= 9.
TEST_F(CapillaryPressure, CentresAndGrowthInTheConstantAngleMode)
{
    // Runs finding and growing apart on grids made by hand. Centres are voxels whose squared
    // distance exceeds the squared radius, and growth then fills a ball around each of them.
    CapillaryPressureCmd cmd;
    ASSERT_TRUE(read(cmd, runKeys + airWaterMaterials()));
    const int n = 11;
    VG domain;
    domain.resize(n, n, n);
    domain.clear();
    VGT<unsigned int> distance(n, n, n);
    distance.set(5, 5, 5, 10);  // the only voxel farther than floor(3^2) = 9
    // A squared distance of exactly 9 does not make a centre, since the comparison is strict.
    distance.set(5, 5, 4, 9);
    VG phases;
    phases.resize(n, n, n);
    cmd.findDrainageCentres(domain, phases, distance, 3.0f);
    EXPECT_EQ(phases.get(5, 5, 5), 1);
    EXPECT_EQ(phases.get(5, 5, 4), 0);
    cmd.growDrainageRegion(domain, phases, 3.0f);
    phases.gatherStatistics();
    // The ball spans 2 to 8 on each axis of the 11^3 box, so no part of it is cut off.
    EXPECT_EQ(phases.voxelCount(1), 123u);
    // Solid voxels never join the region.
    domain.set(5, 5, 7, 1);
    // The phases still hold the grown region, so the centres have to be found again before
    // growing, or every marked voxel would act as one.
    cmd.findDrainageCentres(domain, phases, distance, 3.0f);
    cmd.growDrainageRegion(domain, phases, 3.0f);
    phases.gatherStatistics();
    EXPECT_EQ(phases.voxelCount(1), 122u);

    // Imbibition marks the rest of the pore wetting and the solid 0.
    cmd.findImbibitionCentres(domain, phases, distance, 3.0f);
    EXPECT_EQ(phases.get(5, 5, 7), 0);
    EXPECT_EQ(phases.get(0, 0, 0), 2);
    cmd.growImbibitionRegion(domain, phases, 3.0f);
    phases.gatherStatistics();
    EXPECT_EQ(phases.voxelCount(1), 122u);
    EXPECT_EQ(phases.voxelCount(0), 1u);
    // The three counts add up to the whole box: 122 non-wetting, 1 solid and 1331 - 123 = 1208
    // wetting.
    EXPECT_EQ(phases.voxelCount(2), std::uint64_t(n * n * n - 123));
}

// Checks start, largest radius and number of steps, derived from the largest squared distance to
// the solid, the step size and, if enabled, the saturation radius window. The first argument
// selects the first or second pass of a direction.
TEST_F(CapillaryPressure, RadiusRangesOfDrainageAndImbibition)
{
    VG domain;
    domain.resize(4, 4, 4);
    domain.clear();
    // The solid voxel has ID 1, the material that is given the angle of 60 degrees further down.
    domain.set(0, 0, 0, 1);
    domain.gatherStatistics();
    {
        std::string text = runKeys + airWaterMaterials();
        // A step size other than 1 shows the rounding: sqrt(30) is about 5.48, which is 7.3 steps
        // of 0.75 and becomes 8, so the start of 6 lies above the largest radius.
        text.replace(text.find("StepSize 1"), 10, "StepSize 0.75");
        CapillaryPressureCmd cmd;
        ASSERT_TRUE(read(cmd, text));
        double start = 0, maxRadius = 0;
        int steps = 0;
        // q = sqrt(30): start ceil(q / 0.75) 0.75 = 6, steps ceil(q / 0.75) = 8.
        cmd.drainageRadiusRange(0, domain, 30, start, maxRadius, steps);
        EXPECT_DOUBLE_EQ(maxRadius, std::sqrt(30.0));
        EXPECT_DOUBLE_EQ(start, 6.0);
        EXPECT_EQ(steps, 8);
        // Imbibition in the constant mode: from 0 to sqrt(a).
        cmd.imbibitionRadiusRange(1, domain, 30, start, maxRadius, steps);
        EXPECT_DOUBLE_EQ(start, 0.0);
        EXPECT_DOUBLE_EQ(maxRadius, std::sqrt(30.0));
        EXPECT_EQ(steps, 8);
    }
    {
        // SCHULZ with 60 degrees: a sphere of q / cos 60 = 2 q still reaches q.
        std::string text = runKeys + airWaterMaterials("ContactAngleMode MULTIPLE_CA_SCHULZ\n<Material01>\n"
                                                       "<ContactAngle>\nContactAngle 60\n</ContactAngle>\n"
                                                       "</Material01>\n");
        // Turns on the window from 1 to 10 that the run keys already contain.
        text.replace(text.find("SaturationRadiusEnabled 0"), 25, "SaturationRadiusEnabled 1");
        CapillaryPressureCmd cmd;
        ASSERT_TRUE(read(cmd, text));
        double start = 0, maxRadius = 0;
        int steps = 0;
        // Drainage II ignores the window for its start.
        cmd.drainageRadiusRange(1, domain, 16, start, maxRadius, steps);
        // With a squared distance of 16, q is 4 and the radius 4 / cos 60 = 8. The small tolerance
        // is there because the cosine is not exactly 0.5 in floating point.
        EXPECT_NEAR(maxRadius, 8.0, 1e-9);
        EXPECT_DOUBLE_EQ(start, 8.0);
        EXPECT_EQ(steps, 7);  // from 8 down to the window's minimum 1
        // Drainage I with the window: from its maximum.
        cmd.drainageRadiusRange(0, domain, 16, start, maxRadius, steps);
        EXPECT_DOUBLE_EQ(start, 10.0);
        EXPECT_DOUBLE_EQ(maxRadius, 10.0);
        // Imbibition: effective radii b cos 60 = b / 2 reach sqrt(16) = 4 at b = 8.
        cmd.imbibitionRadiusRange(0, domain, 16, start, maxRadius, steps);
        // Imbibition grows the radius, so it starts at the lower end of the window and ends at the
        // upper one, although a radius of 8 already covers the pore.
        EXPECT_DOUBLE_EQ(start, 1.0);
        EXPECT_DOUBLE_EQ(maxRadius, 10.0);
    }
}

// Measures the mean length of solid runs along the three axes of the structure in the TS
// singleton. Both solids touch a face of the box on one side, and their chords still count.
TEST_F(CapillaryPressure, MediumChordLengthOfSlabsAndCubes)
{
    struct Case
    {
        const char* name;
        int n;
        // The slabs use ID 1 and the cube ID 2, so the measure is not tied to one solid material.
        std::function<int(int, int, int)> id;
        double expected;
    };
    const Case cases[] = {
        // Solid slabs 3 thick across x: chords of 3 along x; along y and z the
        // solid lines never end and count nothing.
        {"slabs", 8, [](int x, int, int) { return x < 3 ? 1 : 0; }, 3.0},
        // A solid 2^3 cube: chords of 2 along every axis.
        {"cube", 6, [](int x, int y, int z) { return x < 2 && y < 2 && z < 2 ? 2 : 0; }, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setStructure(c.n, c.n, c.n, c.id);
        CapillaryPressureCmd cmd;
        ASSERT_TRUE(read(cmd, runKeys + airWaterMaterials()));
        // The result is optional because a structure without any chord has no mean. It is tested
        // before it is read, as dereferencing an empty optional is undefined.
        const std::optional<double> length = cmd.mediumChordLength();
        ASSERT_TRUE(length.has_value());
        EXPECT_DOUBLE_EQ(*length, c.expected);
    }
    // All pore: no chord of the medium.
    setStructure(4, 4, 4, [](int, int, int) { return 0; });
    CapillaryPressureCmd open;
    ASSERT_TRUE(read(open, runKeys + airWaterMaterials()));
    EXPECT_FALSE(open.mediumChordLength().has_value());
}

}  // namespace
}  // namespace tessaro
