#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/ParameterFile.h"

#include <gtest/gtest.h>

namespace tessaro::fft {
namespace {

XmlNode deck(const std::string& body)
{
    return XmlNode::parse("<?xml version=\"1.0\"?>\n<kestrane>" + body + "</kestrane>", "deck.xml")
        .childByPath("kestrane", false, '/');
}

std::string read(const XmlNode& root, const std::string& path, bool optional = false, const std::string& def = "")
{
    return readParameter(root, path, optional, def, "value", "values");
}

TEST(ParameterFile, PathsIgnoreLetterCaseButValueChildrenDoNot)
{
    const XmlNode root = deck("<input><Mesh><ResolutionX> 100 </ResolutionX>"
                              "<ResolutionY>5<value>7</value></ResolutionY>"
                              "<ResolutionZ><value>7</value><values>9</values><value/></ResolutionZ>"
                              "<Geometry><Value>3</Value></Geometry></Mesh></input>");
    EXPECT_EQ(read(root, "INPUT/mesh/resolutionx"), "100");
    EXPECT_EQ(read(root, "input/Mesh/ResolutionY"), "7");
    EXPECT_EQ(read(root, "input/Mesh/ResolutionZ"), "9");
    EXPECT_EQ(read(root, "input/Mesh/Geometry", true, "static"), "");
}

TEST(ParameterFile, MissingKeysGiveTheDefaultOrAMessage)
{
    const XmlNode root = deck("<input><Solution><maxIter/></Solution></input>");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(read(root, "input/Solution/maxIter"), "");
    EXPECT_EQ(read(root, "input/Solution/restartMaxIter", true, "100"), "100");
    EXPECT_EQ(read(root, "input/Solution/maxRunTime"), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Problem reading the parameter input/Solution/maxRunTime\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(read(XmlNode(), "input/Solution/maxIter"), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Problem reading the parameter input/Solution/maxIter\n");
}

TEST(ParameterFile, MalformedXmlIsAFatalErrorNamingTheFileAndPosition)
{
    try {
        XmlNode::parse("<kestrane>\n<input></kestrane>", "broken.xml");
        FAIL() << "no error";
    } catch (const FatalInputError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("XML Parsing error inside file 'broken.xml'."), std::string::npos) << what;
        EXPECT_NE(what.find("At line 2"), std::string::npos) << what;
    }
    EXPECT_THROW(XmlNode::parse("", "empty.xml"), FatalInputError);
    EXPECT_THROW(XmlNode::openFile("/nonexistent/deck.xml"), FatalInputError);
}

TEST(ParameterFile, FatalErrorsBecomeOneLineOnStandardErrorAndExitCodeOne)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runReportingFatalErrors([] { fatalInputError("Wrong load case 7"); }), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Wrong load case 7\n");
    EXPECT_EQ(runReportingFatalErrors([] {}), 0);
}

}  // namespace
}  // namespace tessaro::fft
