/*
 * Checks the text that describes a solution file, the naming of output files, and the fixed words
 * used for fields and units. The descriptor is tested by parsing it back into a SettingsNode, so
 * the checks cover its structure and values but not its spacing.
 */
#include "tools/adaptivesolver/setup/FieldDescriptor.h"

#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <gtest/gtest.h>

namespace tessaro::Ramix {
namespace {

TEST(FieldDescriptorTest, DescriptorChildrenInOrder)
{
    const std::uint32_t axis = 2;
    const bool mean = false;
    // The arguments are the flow axis, whether the mean velocity is given, whether the images are
    // enabled, and the header length.
    const SettingsNode node("vap", fieldFileDescriptor(axis, mean, true, 2048));
    std::string order;
    for (const auto& c : node.children()) {
        order += c->name() + " ";
    }
    EXPECT_EQ(order, "headerlength direction images image1 image2 experiment ");
    EXPECT_EQ(node.value("headerlength", ""), "2048");
    EXPECT_EQ(node.value("direction", ""), "2");
    EXPECT_EQ(node.value("images", ""), "2");
    EXPECT_EQ(node.value("experiment", ""), "PressureDrop");
    const SettingsNode& velocity = node.child("image1");
    // Fields and images are numbered from 1, and the count stands beside them, so a reader can
    // build the tag names from it.
    EXPECT_EQ(velocity.value("fields", ""), "3");
    EXPECT_EQ(velocity.value("field3", ""), "VelocityZ");
    EXPECT_EQ(velocity.value("name", ""), "Velocity");
    EXPECT_EQ(velocity.value("enabled", ""), "true");
    const SettingsNode& pressure = node.child("image2");
    EXPECT_EQ(pressure.value("fields", ""), "1");
    EXPECT_EQ(pressure.value("field1", ""), "Pressure");
    EXPECT_EQ(pressure.value("enabled", ""), "true");

    const bool meanVelocity = true;
    const SettingsNode other("vap", fieldFileDescriptor(axis, meanVelocity, false, 0));
    // A header length of 0 leaves the tag out altogether.
    EXPECT_FALSE(other.hasChild("headerlength"));
    // A disabled image keeps its entry and just changes its flag.
    EXPECT_EQ(other.child("image1").value("enabled", ""), "false");
    EXPECT_EQ(other.value("experiment", ""), "MeanVelocity");
}

TEST(FieldDescriptorTest, OutputNamesKeepOrAppendTheExtension)
{
    EXPECT_EQ(outputFileName("run.tst", "tst"), "run.tst");
    EXPECT_EQ(outputFileName("run", "tst"), "run.tst");
    // The name is shorter than the extension, so a comparison of endings must not reach before its
    // start.
    EXPECT_EQ(outputFileName("ab", "tst"), "ab.tst");
    EXPECT_EQ(outputFileName("file.vtkx", "vtkx"), "file.vtkx.vtkx");
    // This special name draws on a counter that lasts as long as the process. The expected 0 holds
    // as long as nothing has asked for an enumerated name earlier.
    EXPECT_EQ(outputFileName("enumerate", "tst"), "image0000000000.tst");
    EXPECT_EQ(outputFileName("enumerate", "tst"), "image0000000001.tst");
}

TEST(FieldDescriptorTest, ValueAsDoubleAndVocabulary)
{
    EXPECT_EQ(valueAsDouble(SettingsNode("Pressure", "<value>2.5</value>")), 2.5);
    // A bracket cannot start a number, so a vector reads as 0, just like a node without a value.
    EXPECT_EQ(valueAsDouble(SettingsNode("Velocity", "<value>(1,2)</value>")), 0.0);
    EXPECT_EQ(valueAsDouble(SettingsNode()), 0.0);
    EXPECT_EQ(pressureName() + pressureUnit() + resistivityName() + resistivityUnit() + componentPrefix(),
              "PressurePaResistivitykg/s/m^3Component:");
    EXPECT_EQ(Velocity::name(0) + " " + Velocity::name(1) + " " + Velocity::name(2), "VelocityX VelocityY VelocityZ");
}

}  // namespace
}  // namespace tessaro::Ramix
