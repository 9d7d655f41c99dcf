#include "app/remote/commands/Set3DView.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

constexpr double pi = std::numbers::pi;

class FakeCamera : public CameraPoseHost
{
public:
    std::array<float, 3> position() override { return pos; }
    void setPosition(const std::array<float, 3>& p) override { pos = p; }
    std::array<double, 4> orientation() override { return q; }
    void setOrientation(const std::array<double, 4>& o) override { q = o; }

    std::array<float, 3> pos{};
    std::array<double, 4> q{1, 0, 0, 0};
};

class Set3DViewTest : public ::testing::Test
{
protected:
    void SetUp() override { CameraPoseHost::install(&camera); }
    void TearDown() override { CameraPoseHost::install(nullptr); }
    FakeCamera camera;
};

void expectQuaternion(const std::array<double, 4>& q, double w, double x, double y, double z)
{
    EXPECT_NEAR(q[0], w, 1e-12);
    EXPECT_NEAR(q[1], x, 1e-12);
    EXPECT_NEAR(q[2], y, 1e-12);
    EXPECT_NEAR(q[3], z, 1e-12);
}

TEST_F(Set3DViewTest, AnglesBecomeTheKnownQuaternions)
{
    const double h = std::sin(pi / 4);
    expectQuaternion(Set3DView::quaternionFromEuler(0, 0, 0), 1, 0, 0, 0);
    // A half turn about one axis each: heading y, attitude z, bank x.
    expectQuaternion(Set3DView::quaternionFromEuler(pi / 2, 0, 0), h, 0, h, 0);
    expectQuaternion(Set3DView::quaternionFromEuler(0, pi / 2, 0), h, 0, 0, h);
    expectQuaternion(Set3DView::quaternionFromEuler(0, 0, pi / 2), h, h, 0, 0);
    // Heading first, then attitude: the product q_y * q_z.
    expectQuaternion(Set3DView::quaternionFromEuler(pi / 2, pi / 2, 0), 0.5, 0.5, 0.5, 0.5);
}

TEST_F(Set3DViewTest, QuaternionsGiveTheirAnglesBackAndThePoleFoldsBankIntoHeading)
{
    for (const auto& [h, a, b] : {std::array<double, 3>{0.3, -0.4, 1.1}, {-2.0, 1.2, -0.5}, {3.0, 0.0, 2.5}}) {
        const std::array<double, 3> back = Set3DView::eulerFromQuaternion(Set3DView::quaternionFromEuler(h, a, b));
        EXPECT_NEAR(back[0], h, 1e-9);
        EXPECT_NEAR(back[1], a, 1e-9);
        EXPECT_NEAR(back[2], b, 1e-9);
    }
    const std::array<double, 3> pole = Set3DView::eulerFromQuaternion(Set3DView::quaternionFromEuler(0.2, pi / 2, 0.3));
    EXPECT_NEAR(pole[0], 0.5, 1e-9);
    EXPECT_NEAR(pole[1], pi / 2, 1e-12);
    EXPECT_EQ(pole[2], 0.0);
}

TEST_F(Set3DViewTest, RunPutsTheCameraAtThePoseInDegrees)
{
    Set3DView cmd;
    SettingsMap map;
    map.put(QStringLiteral("X"), 1.5);
    map.put(QStringLiteral("Y"), -2.0);
    map.put(QStringLiteral("Z"), 3.0);
    map.put(QStringLiteral("HDG"), 90.0);
    map.put(QStringLiteral("ATT"), 0.0);
    map.put(QStringLiteral("BNK"), 0.0);
    ASSERT_TRUE(cmd.readParameters(map));
    ASSERT_TRUE(cmd.run());
    EXPECT_EQ(camera.pos, (std::array<float, 3>{1.5f, -2.0f, 3.0f}));
    const double h = std::sin(pi / 4);
    EXPECT_NEAR(camera.q[0], h, 1e-7);
    EXPECT_NEAR(camera.q[2], h, 1e-7);

    // Without apply, or without a camera, running does nothing.
    camera.pos = {};
    Set3DView idle(false);
    idle.readParameters(map);
    EXPECT_TRUE(idle.run());
    EXPECT_EQ(camera.pos, (std::array<float, 3>{}));
    CameraPoseHost::install(nullptr);
    EXPECT_TRUE(cmd.run());
    EXPECT_EQ(cmd.toMacroText(), QString());
}

TEST_F(Set3DViewTest, ThePoseIsRenderedAsAMacroBlock)
{
    camera.pos = {1, 2, 3};
    Set3DView cmd;
    EXPECT_EQ(cmd.toMacroText(),
              QStringLiteral("\nDoridudez:Set3DView {\n  X 1\n  Y 2\n  Z 3\n  HDG 0\n  ATT 0\n  BNK 0\n}\n\n"));
    camera.pos = {0.1234567f, -1e-7f, 250000.25f};
    camera.q = Set3DView::quaternionFromEuler(pi / 2, 0, 0);
    const QString text = cmd.toMacroText();
    EXPECT_TRUE(text.contains("  X 0.123457\n  Y -1e-07\n  Z 250000\n  HDG 90\n")) << text.toStdString();
    SettingsMap written;
    cmd.writeParameters(written);
    EXPECT_NEAR(written.getDouble("HDG"), 90.0, 1e-4);
}

}  // namespace
}  // namespace tessaro
