#pragma once

#include "core/TSUtilityLib/Logger.h"
#include "structure/mesh/STMesh.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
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

// Volume enclosed by the faces, by the divergence theorem over the corners
// point3, point1, point2: positive when the normals point outwards.
template <typename T>
double signedVolume(const STMesh<T>& mesh)
{
    double v = 0.0;
    for (const ST_Face<T>& f : mesh.faces) {
        Vec3<T> a, b, c;
        f.corners(a, b, c);
        const Vec3<double> A(a.x, a.y, a.z), B(b.x, b.y, b.z), C(c.x, c.y, c.z);
        v += meshvec::dot(A, meshvec::cross(B, C)) / 6.0;
    }
    return v;
}

// Sum over the points of 2 pi minus the angles of the faces around them.
template <typename T>
double angleDeficitSum(const STMesh<T>& mesh)
{
    std::vector<double> angles(mesh.pointCount(), 0.0);
    for (const ST_Face<T>& f : mesh.faces) {
        Vec3<T> P[3];
        f.corners(P[0], P[1], P[2]);
        const std::int64_t ids[3] = {f.point3(), f.point1(), f.point2()};
        for (int k = 0; k < 3; ++k) {
            const Vec3<double> a(P[k].x, P[k].y, P[k].z);
            const Vec3<double> b(P[(k + 1) % 3].x, P[(k + 1) % 3].y, P[(k + 1) % 3].z);
            const Vec3<double> c(P[(k + 2) % 3].x, P[(k + 2) % 3].y, P[(k + 2) % 3].z);
            const Vec3<double> u = meshvec::operator-(b, a).normalized();
            const Vec3<double> w = meshvec::operator-(c, a).normalized();
            angles[static_cast<std::size_t>(ids[k])] += std::acos(std::clamp(meshvec::dot(u, w), -1.0, 1.0));
        }
    }
    double sum = 0.0;
    for (double a : angles)
        sum += 2.0 * M_PI - a;
    return sum;
}

// Every pattern of two labels, and random ones of up to five (with -1 and a
// negative label), one entry per pattern.
inline std::vector<std::array<int, 8>> cellLabelPatterns()
{
    std::vector<std::array<int, 8>> out;
    for (int bits = 0; bits < 256; ++bits) {
        std::array<int, 8> c;
        for (int k = 0; k < 8; ++k)
            c[std::size_t(k)] = bits >> k & 1 ? 7 : 3;
        out.push_back(c);
    }
    std::mt19937 rng(64);
    const int pool[] = {-1, -5, 0, 2, 9};
    for (int i = 0; i < 4000; ++i) {
        const int kinds = 3 + i % 3;
        std::array<int, 8> c;
        for (int& l : c)
            l = pool[std::uniform_int_distribution<int>(0, kinds - 1)(rng)];
        out.push_back(c);
    }
    return out;
}

// The little-endian float at offset of a binary file's bytes.
inline float floatAt(const std::string& bytes, std::size_t offset)
{
    float f = 0.0f;
    std::memcpy(&f, bytes.data() + offset, sizeof f);
    return f;
}

// Whether Debian's interpreter imports the module.
inline bool pythonHas(const char* module)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    return !python.isEmpty() &&
           QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import ") + QLatin1String(module)}) == 0;
}

// Runs code with the arguments; its standard output, ok false (and a
// failure with its standard error) when it does not end with 0.
inline std::string runPython(const std::string& code, const QStringList& arguments, bool& ok)
{
    QProcess process;
    process.start(QStringLiteral(TESSARO_PYTHON), QStringList{QStringLiteral("-c"), QString::fromStdString(code)} + arguments);
    ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

}  // namespace tessaro::testing
