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

}  // namespace
}  // namespace tessaro::fft
