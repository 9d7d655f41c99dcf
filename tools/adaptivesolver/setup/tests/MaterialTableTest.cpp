#include "tools/adaptivesolver/setup/MaterialTable.h"

#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tessaro::Ramix {
namespace {

SettingsNode& deckWith(SettingsNode& deck, std::initializer_list<std::pair<const char*, const char*>> keys)
{
    for (const auto& [k, v] : keys) {
        deck.addChild(k, v);
    }
    return deck;
}

TEST(MaterialTableTest, DefaultsMakeMaterialZeroTheWaterPore)
{
    SettingsNode deck;
    const MaterialTable table(deck);
    EXPECT_EQ(table.fluid(), "Water");
    EXPECT_TRUE(table.holdsFluid(0));
    EXPECT_TRUE(table.isPore(0));
    for (int m = 1; m < 16; ++m) {
        EXPECT_FALSE(table.holdsFluid(m));
        EXPECT_FALSE(table.isPore(m));
    }
    EXPECT_EQ(MaterialTable::keyPrefix(3), "Material03:");
    EXPECT_EQ(MaterialTable::keyPrefix(12), "Material12:");
}

TEST(MaterialTableTest, TheFluidNameDecidesNotTheType)
{
    ::testing::internal::CaptureStdout();
    SettingsNode air;
    EXPECT_THROW(MaterialTable{deckWith(air, {{"Fluid", "Air"}})}, FatalError);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error: All materials are solid. Please set at least one material to pore!\n");
    EXPECT_EQ(tessaro::testing::readFile("error.txt"),
              "All materials are solid. Please set at least one material to pore");

    SettingsNode solidAir;
    const MaterialTable table(
        deckWith(solidAir, {{"Fluid", "Air"}, {"Material00:Fluid", "Air"}, {"Material00:MaterialType", "Solid"}}));
    EXPECT_TRUE(table.holdsFluid(0));
    EXPECT_FALSE(table.isPore(0));
}

TEST(MaterialTableTest, WrittenTextReadsBackToTheSameTable)
{
    SettingsNode deck;
    deckWith(deck, {{"Fluid", "Oil"}, {"Material00:Fluid", "Water"}, {"Material05:Fluid", "Oil"},
                    {"Material05:MaterialType", "Pore"}, {"Material07:Fluid", "Oil"}});
    const MaterialTable table(deck);
    std::ostringstream out;
    table.write(out);
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 33);
    EXPECT_EQ(text.substr(0, 19), "<Fluid>Oil</Fluid>\n");
    EXPECT_NE(text.find("<Material00:Fluid>Undefined</Material00:Fluid>\n<Material00:MaterialType>Pore"),
              std::string::npos);
    EXPECT_NE(text.find("<Material07:Fluid>Oil</Material07:Fluid>\n<Material07:MaterialType>Solid"),
              std::string::npos);
    const SettingsNode node("materials", text);
    const MaterialTable back(node);
    EXPECT_EQ(toString(back), text);
    EXPECT_TRUE(back.holdsFluid(5) && back.isPore(5) && back.holdsFluid(7) && !back.isPore(7));
    EXPECT_FALSE(back.holdsFluid(0));
}

}  // namespace
}  // namespace tessaro::Ramix
