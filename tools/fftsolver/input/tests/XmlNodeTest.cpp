#include "tools/fftsolver/input/XmlNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <pthread.h>

namespace tessaro::fft {
namespace {

std::string repeatedPath(int levels)
{
    std::string path = "a";
    for (int i = 1; i < levels; ++i)
        path += "/a";
    return path;
}

// Runs the body on a thread with a stack of the given size and waits for it.
void runWithStack(std::size_t bytes, const std::function<void()>& body)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    auto entry = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, entry, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Deep trees overflowed the stack (200,000 levels the main thread's) when
// each node's destructor released its children by recursion. On a stack of
// 256 KiB: a handle into the middle keeps the lower half whole while the
// upper half goes, then releases it in turn.
TEST(XmlNode, ReleasesADeepTreeWithoutRecursion)
{
    constexpr int half = 50000;
    XmlNode top = XmlNode::createTopNode("top");
    top.childByPath(repeatedPath(2 * half), true, '/').addText("leaf");
    XmlNode middle = top.childByPath(repeatedPath(half), false, '/');
    ASSERT_FALSE(middle.isEmpty());
    std::string leaf;
    runWithStack(256 * 1024, [&] {
        top = XmlNode();
        leaf = middle.childByPath(repeatedPath(half), false, '/').text(0);
        middle = XmlNode();
    });
    EXPECT_EQ(leaf, "leaf");
}

// A data file's header: children and attributes found by name in any letter
// case, the n-th of a name, values as written; a damaged text gives the
// empty handle, a too deep one says so.
TEST(XmlNode, ParsedStringAnswersChildrenAndAttributesByName)
{
    bool tooDeep = true;
    const XmlNode root = XmlNode::parseString(
        "<VTKFile type=\"ImageData\" byte_order=\"LittleEndian\"><ImageData><CellData>"
        "<DataArray Name=\"Strain\" NumberOfComponents=\"6\"/><Other/><DataArray Name=\"Stress\"/>"
        "</CellData></ImageData></VTKFile>",
        tooDeep);
    EXPECT_FALSE(tooDeep);
    ASSERT_FALSE(root.isEmpty());
    EXPECT_EQ(root.name(), "VTKFile");
    EXPECT_EQ(root.attribute("BYTE_ORDER"), "LittleEndian");
    EXPECT_TRUE(root.hasAttribute("type"));
    EXPECT_FALSE(root.hasAttribute("compressor"));
    EXPECT_EQ(root.attribute("compressor"), "");
    const XmlNode cells = root.childByName("imagedata").childByName("CELLDATA");
    ASSERT_EQ(cells.childCountByName("dataarray"), 2);
    EXPECT_EQ(cells.childByNameAt("DataArray", 0).attribute("name"), "Strain");
    EXPECT_EQ(cells.childByNameAt("DataArray", 0).attribute("NumberOfComponents"), "6");
    EXPECT_EQ(cells.childByNameAt("DataArray", 1).attribute("Name"), "Stress");
    EXPECT_TRUE(cells.childByNameAt("DataArray", 2).isEmpty());
    EXPECT_TRUE(root.childByName("PImageData").isEmpty());
    EXPECT_EQ(XmlNode().childCountByName("a"), 0);

    // With a declaration the document holds the root element.
    const XmlNode declared = XmlNode::parseString("<?xml version=\"1.0\"?><VTKFile a=\"1\"/>", tooDeep);
    EXPECT_EQ(declared.childByName("vtkfile").attribute("a"), "1");

    EXPECT_TRUE(XmlNode::parseString("<VTKFile><ImageData></VTKFile>", tooDeep).isEmpty());
    EXPECT_FALSE(tooDeep);
    EXPECT_TRUE(XmlNode::parseString("", tooDeep).isEmpty());
    std::string deep;
    for (int i = 0; i <= kMaxNestingDepth; ++i)
        deep += "<a>";
    EXPECT_TRUE(XmlNode::parseString(deep, tooDeep).isEmpty());
    EXPECT_TRUE(tooDeep);
}

}  // namespace
}  // namespace tessaro::fft
