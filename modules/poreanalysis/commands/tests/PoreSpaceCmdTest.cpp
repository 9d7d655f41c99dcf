/*
 * Checks ChordLengthCmd through its tables and its parameter maps, with no structure loaded.
 * Directions and plot flags are both counted by directionCount but have separate indices:
 * plotFlagDirections() leads from a flag to its direction. The last test reads settings, writes
 * them into a second map and then reads again with the same command, so state carried over between
 * reads would show.
 */
#include "modules/poreanalysis/commands/ChordLengthCmd.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

TEST(ChordLengthCmdTest, DirectionTableNamesAndStepLengths)
{
    ChordLengthCmd cmd;
    EXPECT_EQ(cmd.name(), "Lacuvar:ChordLengthDistribution");
    EXPECT_EQ(cmd.modifiesStructure(), 0);
    const char* names[] = {"X",    "Y",    "Z",      "+X+Y",   "-X+Y",   "+X+Z",  "-X+Z",
                           "+Y+Z", "-Y+Z", "+X+Y+Z", "-X+Y+Z", "+X-Y+Z", "+X+Y-Z"};
    for (int i = 0; i < ChordLengthCmd::directionCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cmd.directionName(i), names[i]);
        // The length of one lattice step: the number of non-zero components under the root.
        const int components = cmd.directionName(i).count(QLatin1Char('X')) +
                               cmd.directionName(i).count(QLatin1Char('Y')) +
                               cmd.directionName(i).count(QLatin1Char('Z'));
        // The name serves as the source of the expected length: "-X+Y" contains two axis letters,
        // giving sqrt(2), and "+X+Y-Z" three, giving sqrt(3).
        EXPECT_DOUBLE_EQ(cmd.stepFactor(i), std::sqrt(double(components)));
    }
}

TEST(ChordLengthCmdTest, EachPlotFlagKeyNamesItsDirection)
{
    ChordLengthCmd cmd;
    for (int flag = 0; flag < ChordLengthCmd::directionCount; ++flag) {
        // "FaceMXPY" names -X+Y, "DirectionZ" names Z.
        QString key = QLatin1String(ChordLengthCmd::plotFlagKeys()[std::size_t(flag)]);
        SCOPED_TRACE(key.toStdString());
        // Removing the group word leaves only signs and axes: "VolumeMXPYPZ" becomes "MXPYPZ" and
        // then "-X+Y+Z". The replacements are case-sensitive, so only the capital P and M turn
        // into signs.
        key.remove(QStringLiteral("Direction")).remove(QStringLiteral("Face")).remove(QStringLiteral("Volume"));
        key.replace(QLatin1Char('P'), QLatin1Char('+')).replace(QLatin1Char('M'), QLatin1Char('-'));
        EXPECT_EQ(cmd.directionName(ChordLengthCmd::plotFlagDirections()[std::size_t(flag)]), key);
    }
}

TEST(ChordLengthCmdTest, ReadsTheYAxisAndTheThirteenFlagsAtTheTop)
{
    ChordLengthCmd cmd;
    cmd.setPostProcessingMode();
    EXPECT_EQ(cmd.getName(), "Lacuvar:ChordLengthDistribution:PostProcessing");
    SettingsMap map;
    ASSERT_TRUE(map.readString("PostProcessingFile chords.tsr\nYAxis NumberOfChords\nDirectionX true\n"
                               "DirectionZ true\nFaceMXPZ true\nVolumeMXPYPZ true\n"));
    ASSERT_TRUE(cmd.readPostProcessingParameters(map));
    EXPECT_EQ(cmd.getPostProcessingFile(), "chords.tsr");
    EXPECT_EQ(cmd.plotQuantity(), "NumberOfChords");
    const std::array<const char*, ChordLengthCmd::directionCount>& keys = ChordLengthCmd::plotFlagKeys();
    for (int flag = 0; flag < ChordLengthCmd::directionCount; ++flag) {
        const QString key = QLatin1String(keys[std::size_t(flag)]);
        SCOPED_TRACE(key.toStdString());
        const bool set = key == "DirectionX" || key == "DirectionZ" || key == "FaceMXPZ" || key == "VolumeMXPYPZ";
        EXPECT_EQ(cmd.plotFlag(flag), set);
    }

    SettingsMap written;
    ASSERT_TRUE(cmd.writePostProcessingParameters(written));
    // One line for each of the thirteen flags, plus PostProcessingFile and YAxis, makes 15. Flags
    // that are off are therefore written too.
    EXPECT_EQ(written.toText(false, false).count(QLatin1Char('\n')), 15);
    EXPECT_EQ(written.getString("YAxis"), "NumberOfChords");
    // The default is the opposite of the expected value, so a key that was not written fails the
    // check instead of passing by its default.
    EXPECT_FALSE(written.getBool("DirectionY", true));
    EXPECT_TRUE(written.getBool("FaceMXPZ", false));

    // A block "Histogram" or a missing key is not read: the flags clear.
    SettingsMap nested;
    ASSERT_TRUE(nested.readString("<Histogram>\nDirectionX true\n</Histogram>\n"));
    ASSERT_TRUE(cmd.readPostProcessingParameters(nested));
    EXPECT_FALSE(cmd.plotFlag(0));
    EXPECT_EQ(cmd.plotQuantity(), "");
    EXPECT_FALSE(cmd.run());
}

}  // namespace
}  // namespace tessaro
