#include "tools/adaptivesolver/results/ResistivityFieldInput.h"

#include "tools/adaptivesolver/results/FieldFile.h"
#include "tools/adaptivesolver/results/FieldReader.h"
#include "tools/adaptivesolver/setup/BoundarySetup.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/results/tests/ScalarFieldFiles.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

using testing::writeTfr;

// The solver's "tfr" element: one image with the one field "Resistivity".
std::string tfrElement(const std::string& name, const std::string& extra = "")
{
    return "<name>" + name + "</name><images>1</images><image1><name>Resistivity</name><fields>1</fields>"
           "<field1>Resistivity</field1><enabled>true</enabled></image1>" + extra;
}

float tfrRamp(int x, int y, int z) { return static_cast<float>(x + 10 * y + 100 * z); }

// The header length and box come from the landed writer's header; the
// values land at their voxels, x fastest in the file.
TEST(ResistivityFieldInputTest, ReadsTheLandedWritersFileFromItsHeader)
{
    const std::string path = "header.tfr";
    writeTfr(path, 5, 3, 2, tfrRamp);
    EXPECT_GT(readTufHeaderLength(path), 0u);
    EXPECT_EQ(readTufHeaderLength(path) % 512, 0u);
    EXPECT_EQ(toString(readTufBox(path)), "(0,0,0)(5,3,2)");
    ResistivityFieldInput source(SettingsNode("tfr", tfrElement(path)));
    EXPECT_EQ(toString(source.interval()), "(0,0,0)(5,3,2)");
    source.load();
    for (int z = 0; z < 2; ++z) {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(source.value(x, y, z), tfrRamp(x, y, z)) << x << y << z;
            }
        }
    }
    ResistivityReader reader;
    source.readInto(reader, fromString<Box>("(3,1,1)(9,3,2)"));
    EXPECT_EQ(toString(reader.box), "(3,1,1)(5,3,2)");
    EXPECT_DOUBLE_EQ(reader.meanValue(fromString<Box>("(3,1,1)(5,3,2)")), (113 + 114 + 123 + 124) / 4.0);
    // A cell beside the reader's box has no resistivity.
    EXPECT_EQ(reader.meanValue(fromString<Box>("(0,0,0)(2,1,1)")), 0.0);
}

// A change along an axis is seen only along that axis; 0 is open, any
// other value (a NaN too) closed, and a NaN differs even from a NaN.
TEST(ResistivityFieldInputTest, ChangesAndClosedVoxelsCompareExactly)
{
    const std::string path = "changes.tfr";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    writeTfr(path, 4, 4, 4, [nan](int x, int y, int z) { return x == 3 && z == 3 ? nan : (y >= 2 ? 0.5f : 0.0f); });
    ResistivityFieldInput source(SettingsNode("tfr", tfrElement(path)));
    source.load();
    const Box lowX = fromString<Box>("(0,0,0)(3,4,3)");
    EXPECT_FALSE(source.changesAlong(lowX, 0));
    EXPECT_TRUE(source.changesAlong(lowX, 1));
    EXPECT_FALSE(source.changesAlong(lowX, 2));
    EXPECT_TRUE(source.changesAlong(fromString<Box>("(0,0,3)(4,1,4)"), 0));
    // The nan line along y alone: NaN against NaN.
    EXPECT_TRUE(source.changesAlong(fromString<Box>("(3,0,3)(4,2,4)"), 1));
    EXPECT_FALSE(source.isResistive(0, 0, 0));
    EXPECT_TRUE(source.isResistive(0, 2, 0));
    EXPECT_TRUE(source.isResistive(3, 0, 3));
}

TEST(ResistivityFieldInputTest, MissingShortOrUndescribedFilesAreFatal)
{
    const std::string path = "fatal.tfr";
    std::filesystem::remove(path);
    EXPECT_THROW(ResistivityFieldInput(SettingsNode("tfr", tfrElement(path))), FatalError);
    writeTfr(path, 4, 4, 4, tfrRamp);
    // Described as larger than it is: the values run out.
    ResistivityFieldInput large(SettingsNode("tfr", tfrElement(path, "<interval>(0,0,0)(4,4,5)</interval>")));
    EXPECT_THROW(large.load(), FatalError);
    EXPECT_THROW(ResistivityFieldInput(SettingsNode("tfr", "<name>" + path + "</name>")), FatalError);
    // A header without HeaderLength gives no header length.
    tessaro::testing::writeFile("plain.tfr", std::string("Nx 4\r\nNy 4\r\n") + std::string(1, '\0'));
    EXPECT_EQ(readTufHeaderLength("plain.tfr"), 0u);
    EXPECT_THROW(ResistivityFieldInput(SettingsNode("tfr", tfrElement("plain.tfr"))), FatalError);
}

// A pressure field file reads its "Pressure" field the same way; a file
// without that field, or none at all, ends the run.
TEST(ResistivityFieldInputTest, PressureFilesReadTheirPressureField)
{
    const std::string path = "guess.tfr";
    writeTfr(path, 4, 3, 2, tfrRamp);
    const std::string pressure = "<name>" + path + "</name><images>1</images><image1><name>Pressure</name>"
                                 "<fields>1</fields><field1>Pressure</field1><enabled>true</enabled></image1>";
    PressureFieldInput source(SettingsNode("tfr", pressure));
    source.load();
    EXPECT_EQ(toString(source.interval()), "(0,0,0)(4,3,2)");
    EXPECT_EQ(source.value(3, 2, 1), tfrRamp(3, 2, 1));
    EXPECT_EQ(source.value(1, 0, 0), 1.0);

    std::filesystem::remove("error.txt");
    EXPECT_THROW(PressureFieldInput(SettingsNode("tfr", tfrElement(path))), FatalError);
    EXPECT_EQ(tessaro::testing::readFile("error.txt"), "The pressure file guess.tfr is described without a Pressure field");
    std::filesystem::remove("none.tfr");
    EXPECT_THROW(PressureFieldInput(SettingsNode("tfr", "<name>none.tfr</name>")), FatalError);
    EXPECT_EQ(tessaro::testing::readFile("error.txt"), "Could not open TUF file");
}

// A field entry keeps its own boundary settings beside the file. The run's
// recorded boundary keys, which the written headers carry, change only by
// the keys the entry holds: an entry without any leaves them as the set-up
// read them.
TEST(ResistivityFieldInputTest, AFieldEntryKeepsItsBoundarySettingsAndRecordsOnlyItsOwnKeys)
{
    const std::string path = "bounded.tfr";
    writeTfr(path, 4, 4, 4, tfrRamp);
    // The tree records the run's domain when it is built.
    recordSetting("domain", "(0,0,0)(4,4,4)");
    const BoundarySetup run(SettingsNode("cells", "<dir>2</dir><domain>(0,0,0)(4,4,4)</domain>"
                                                  "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>"
                                                  "<inlet>3</inlet><outlet>4</outlet>"));
    const auto recorded = [] {
        std::string text;
        for (const char* key : {"dir", "BoundaryConditionX", "BoundaryConditionY", "BoundaryConditionZ",
                                "InletLengthY", "InletLengthZ", "OutletLengthZ"}) {
            text += recordedSetting(key) + " ";
        }
        return text;
    };
    ASSERT_EQ(recorded(), "2 NoSlip Periodic Periodic 0 3 4 ");

    const ResistivityFieldInput plain(SettingsNode("tfr", tfrElement(path)));
    EXPECT_EQ(plain.boundaries.flowDirection, 2u);
    EXPECT_EQ(toString(plain.boundaries.box), "(0,0,0)(4,4,4)");
    EXPECT_EQ(plain.boundaries.faceType, (std::array<std::int32_t, 6>{}));
    EXPECT_EQ(recorded(), "2 NoSlip Periodic Periodic 0 3 4 ");

    const ResistivityFieldInput own(SettingsNode(
        "tfr", tfrElement(path, "<dir>1</dir><(0,-1,0)>Symmetric</(0,-1,0)><(0,1,0)>VinPoutOut</(0,1,0)>"
                                "<inlet>5</inlet>")));
    EXPECT_EQ(own.boundaries.flowDirection, 1u);
    EXPECT_EQ(own.boundaries.faceType, (std::array<std::int32_t, 6>{0, 0, 3, 6, 0, 0}));
    EXPECT_EQ(own.boundaries.vinPoutOutFace, 4u);
    // A new flow axis moves the inlet and outlet lengths onto it.
    EXPECT_EQ(recorded(), "1 NoSlip VinPout Periodic 5 0 0 ");
}

}  // namespace
}  // namespace tessaro::Ramix
