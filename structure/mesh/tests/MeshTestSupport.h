#pragma once

#include "core/TSUtilityLib/Logger.h"
#include "structure/mesh/STMesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro::testing {

// Collects everything logged while it lives.
class LogCapture : public ILogCall
{
public:
    LogCapture()
    {
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture()
    {
        setLogCallbacksEnabled(false);
        removeLogCallback(m_id);
    }

    void call(const char* text) override { m_texts.emplace_back(text); }

    int count(const std::string& part) const
    {
        int n = 0;
        for (const std::string& t : m_texts)
            n += t.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    int m_id = 0;
    std::vector<std::string> m_texts;
};

// Every edge has a twin that runs back from its end to its start, and the
// surface has the Euler characteristic of a sphere.
template <typename T>
void expectClosedSphereTopology(const STMesh<T>& mesh)
{
    ASSERT_EQ(mesh.edgeCount(), 3 * mesh.faceCount());
    for (std::size_t i = 0; i < mesh.edgeCount(); ++i) {
        const ST_Edge<T>& e = mesh.edges[i];
        ASSERT_NE(e.twin, -1) << "edge " << i;
        ASSERT_NE(e.twin, static_cast<std::int64_t>(i));
        const ST_Edge<T>& t = mesh.edges[static_cast<std::size_t>(e.twin)];
        EXPECT_EQ(t.twin, static_cast<std::int64_t>(i));
        EXPECT_EQ(t.start, e.endPoint());
        EXPECT_EQ(t.endPoint(), e.start);
        EXPECT_NE(t.face, e.face);
    }
    const auto V = static_cast<long long>(mesh.pointCount());
    const auto E = static_cast<long long>(mesh.edgeCount() / 2);
    const auto F = static_cast<long long>(mesh.faceCount());
    EXPECT_EQ(V - E + F, 2);
    EXPECT_EQ(mesh.repeatedEdgeCount, 0u);
}

}  // namespace tessaro::testing
