#include "tools/adaptivesolver/results/VapFileHeader.h"

#include "tools/adaptivesolver/results/FieldFile.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tessaro::Ramix {
namespace {

using tessaro::testing::writeFile;

const char* kFlowImages =
    "<images>2</images>"
    "<image1><name>Velocity</name><fields>3</fields><field1>VelocityX</field1><field2>VelocityY</field2>"
    "<field3>VelocityZ</field3><enabled>true</enabled></image1>"
    "<image2><name>Pressure</name><fields>1</fields><field1>Pressure</field1><enabled>true</enabled></image2>";

// Key and value of every header line; each line must hold its value from
// column 41 and end in CR LF.
std::vector<std::pair<std::string, std::string>> headerLines(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = text.substr(start, end - start);
        const std::string key = line.substr(0, line.find(' '));
        // An empty value leaves the blanks up to column 41.
        EXPECT_EQ(line.size() > 40 ? line.find_first_not_of(' ', key.size()) : line.size(), 40u) << line;
        lines.emplace_back(key, line.size() > 40 ? line.substr(40) : "");
    }
    EXPECT_EQ(start, text.size());
    return lines;
}

// The standard keys of a 100 x 80 x 60 file in their order, then the
// run's keys: which of pressure drop and mean velocity is the input
// follows "experiment" (exactly "MeanVelocity"), the mean velocity is that
// of the layout's direction and left out for no axis, the boundary keys
// come from the node (even an empty value) before the run's values.
TEST(VapFileHeaderTest, KeysFollowTheLayoutThenTheRun)
{
    // The run's values, as the boundary set-up records them.
    for (const char* axis : {"X", "Y", "Z"}) {
        recordSetting(std::string("BoundaryCondition") + axis, *axis == 'Y' ? "NoSlip" : "Periodic");
        recordSetting(std::string("InletLength") + axis, *axis == 'Z' ? "3" : "0");
        recordSetting(std::string("OutletLength") + axis, "0");
    }
    VapRunValues run;
    run.voxelLength = 2e-6;
    run.pressureDifference = 250.0;
    run.meanVelocity = {0.5, 0.001, 0.25};
    const std::vector<std::pair<std::string, std::string>> standard = {
        {"TufVersion", "VAP1"},
        {"HeaderLength", "2048"},
        {"TessaroEdition", "2017"},
        {"NameOfCreator", "Ramix"},
        {"Nx", "100"},
        {"Ny", "80"},
        {"Nz", "60"},
        {"ComputationDirection", "?"},
        {"NumberOfImages", "2"},
        {"NamesOfImages", "Velocity,Pressure"},
        {"EntriesOfImages", "3,1"},
        {"Image1:Meaning", "vector"},
        {"Image1:Names", "VelocityX,VelocityY,VelocityZ"},
        {"Image1:Types", "float,float,float"},
        {"Image1:Grids", "left,front,bottom"},
        {"Image1:Units", "m/s,m/s,m/s"},
        {"Image2:Names", "Pressure"},
        {"Image2:Types", "float"},
        {"Image2:Grids", "center"},
        {"Image2:Units", "Pa"},
        {"VoxelLength", "2e-06,2e-06,2e-06"},
    };
    struct Case {
        std::string experiment;
        int direction;
        const char* directionName;
        std::vector<std::pair<std::string, std::string>> flow;
    };
    const Case cases[] = {
        {"MeanVelocity", 1, "FrontToBackY", {{"PressureDropOutput", "250"}, {"MeanVelocityInput", "0.001"}}},
        {"PressureDrop", 1, "FrontToBackY", {{"PressureDropInput", "250"}, {"MeanVelocityOutput", "0.001"}}},
        {"meanvelocity", 2, "BottomToTopZ", {{"PressureDropInput", "250"}, {"MeanVelocityOutput", "0.25"}}},
        {"", 5, "BottomToTopZ", {{"PressureDropInput", "250"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.experiment + " " + std::to_string(c.direction));
        const SettingsNode node("vap", "<name>out/flow.vap</name><interval>(10,0,0)(110,80,60)</interval>"
                                       "<headerlength>2048</headerlength><direction>" +
                                           std::to_string(c.direction) + "</direction>" + kFlowImages +
                                           "<experiment>" + c.experiment + "</experiment>"
                                           "<BoundaryConditionX>NoSlip</BoundaryConditionX><OutletLengthZ></OutletLengthZ>");
        const FieldFile file(node);
        std::vector<std::pair<std::string, std::string>> expected = standard;
        expected[7].second = c.directionName;
        expected.emplace_back("Experiment", c.experiment);
        expected.insert(expected.end(), c.flow.begin(), c.flow.end());
        const std::vector<std::pair<std::string, std::string>> boundary = {
            {"BoundaryConditionX", "NoSlip"}, {"BoundaryConditionY", "NoSlip"}, {"BoundaryConditionZ", "Periodic"},
            {"InletLengthX", "0"},            {"InletLengthY", "0"},            {"InletLengthZ", "3"},
            {"OutletLengthX", "0"},           {"OutletLengthY", "0"},           {"OutletLengthZ", ""}};
        expected.insert(expected.end(), boundary.begin(), boundary.end());
        const std::string text = vapHeaderText(node, file, run);
        EXPECT_EQ(text.substr(0, 46), "TufVersion" + std::string(30, ' ') + "VAP1\r\n");
        EXPECT_EQ(headerLines(text), expected);
    }
}

// Rewriting the header of an existing file: keys it holds keep their place
// and take the new value, others are appended, keys of no table stay. An
// image of two fields gets no Meaning, one of none gets empty lists, and a
// disabled image is described like the others.
TEST(VapFileHeaderTest, HeaderKeysUpdateAnExistingNodeInPlace)
{
    const SettingsNode node("vap", "<direction>0</direction><images>2</images>"
                                   "<image1><name>Flow</name><fields>2</fields><field1>VelocityX</field1>"
                                   "<field2>VelocityY</field2><enabled>false</enabled></image1>"
                                   "<image2><name>Empty</name><fields>0</fields><enabled>true</enabled></image2>");
    const FlowFieldLayout layout(node, 2048, fromString<Box>("(10,0,0)(50,80,60)"));
    SettingsNode header;
    header.valueRef("Origin") = "old";
    header.valueRef("HeaderLength") = "1024";
    header.valueRef("Image3:Meaning") = "vector";
    layout.writeHeader(header);
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& child : header.children()) {
        lines.emplace_back(child->name(), child->nodeValue());
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Origin", "old"},
        {"HeaderLength", "2048"},
        {"Image3:Meaning", "vector"},
        {"TufVersion", "VAP1"},
        {"TessaroEdition", "2017"},
        {"NameOfCreator", "Ramix"},
        {"Nx", "40"},
        {"Ny", "80"},
        {"Nz", "60"},
        {"ComputationDirection", "LeftToRightX"},
        {"NumberOfImages", "2"},
        {"NamesOfImages", "Flow,Empty"},
        {"EntriesOfImages", "2,0"},
        {"Image1:Names", "VelocityX,VelocityY"},
        {"Image1:Types", "float,float"},
        {"Image1:Grids", "left,front"},
        {"Image1:Units", "m/s,m/s"},
        {"Image2:Names", ""},
        {"Image2:Types", ""},
        {"Image2:Grids", ""},
        {"Image2:Units", ""},
    };
    EXPECT_EQ(lines, expected);
}

// The disk check's folder, and a file that exists giving its box and
// header length to a node that names neither.
TEST(VapFileHeaderTest, FolderOfTheDiskCheckAndDefaultsFromAnExistingHeader)
{
    EXPECT_EQ(diskCheckFolder("D:/results/run1/flow.vap"), "D:/results/run1");
    EXPECT_EQ(diskCheckFolder("C:\\run\\flow.vap"), "C:\\run");
    EXPECT_EQ(diskCheckFolder("flow.vap"), "flow.vap");
    writeFile("old.vap", "TufVersion VAP1\r\nHeaderLength 2048\r\nNx 64\r\nNy 32\r\nNz 16\r\n" + std::string(8, '\0'));
    const FieldFile old(SettingsNode("vap", "<name>old.vap</name>"));
    EXPECT_EQ(toString(old.box), "(0,0,0)(64,32,16)");
    EXPECT_EQ(old.headerLength, 2048u);
    EXPECT_TRUE(old.isReadable());
    const FieldFile missing(SettingsNode("vap", "<name>none.vap</name>"));
    EXPECT_EQ(missing.headerLength, 0u);
    EXPECT_FALSE(missing.isReadable());
}

}  // namespace
}  // namespace tessaro::Ramix
