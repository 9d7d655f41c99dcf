#include "app/remote/commands/Set3DView.h"

#include <cmath>
#include <utility>
#include <numbers>

namespace tessaro {

namespace {

CameraPoseHost*& installedHost()
{
    static CameraPoseHost* host = nullptr;
    return host;
}

constexpr double degree = std::numbers::pi / 180.0;

QString general6(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

CameraPoseHost* CameraPoseHost::instance()
{
    return installedHost();
}

void CameraPoseHost::install(CameraPoseHost* host)
{
    installedHost() = host;
}

std::array<double, 4> Set3DView::quaternionFromEuler(double heading, double attitude, double bank)
{
    const double c1 = std::cos(heading / 2), s1 = std::sin(heading / 2);
    const double c2 = std::cos(attitude / 2), s2 = std::sin(attitude / 2);
    const double c3 = std::cos(bank / 2), s3 = std::sin(bank / 2);
    return {c1 * c2 * c3 - s1 * s2 * s3, s1 * s2 * c3 + c1 * c2 * s3, s1 * c2 * c3 + c1 * s2 * s3,
            c1 * s2 * c3 - s1 * c2 * s3};
}

std::array<double, 3> Set3DView::eulerFromQuaternion(const std::array<double, 4>& q)
{
    const auto [w, x, y, z] = q;
    const double test = x * y + z * w;
    if (test > 0.49999)
        return {2 * std::atan2(x, w), std::numbers::pi / 2, 0.0};
    if (test < -0.49999)
        return {-2 * std::atan2(x, w), -std::numbers::pi / 2, 0.0};
    return {std::atan2(2 * y * w - 2 * x * z, 1 - 2 * y * y - 2 * z * z), std::asin(2 * test),
            std::atan2(2 * x * w - 2 * y * z, 1 - 2 * x * x - 2 * z * z)};
}

bool Set3DView::readParameters(SettingsMap& map)
{
    // Missing keys keep their value; the map's error state is not touched.
    for (auto [key, member] : {std::pair{"X", &X}, {"Y", &Y}, {"Z", &Z}, {"HDG", &HDG}, {"ATT", &ATT}, {"BNK", &BNK}}) {
        const QString name = QString::fromLatin1(key);
        if (map.contains(name))
            *member = static_cast<float>(map.getDouble(name));
    }
    return true;
}

bool Set3DView::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("X"), static_cast<double>(X));
    map.put(QStringLiteral("Y"), static_cast<double>(Y));
    map.put(QStringLiteral("Z"), static_cast<double>(Z));
    map.put(QStringLiteral("HDG"), static_cast<double>(HDG));
    map.put(QStringLiteral("ATT"), static_cast<double>(ATT));
    map.put(QStringLiteral("BNK"), static_cast<double>(BNK));
    return true;
}

bool Set3DView::run()
{
    if (m_apply)
        apply();
    return true;
}

void Set3DView::apply()
{
    CameraPoseHost* camera = CameraPoseHost::instance();
    if (!camera)
        return;
    camera->setPosition({X, Y, Z});
    camera->setOrientation(quaternionFromEuler(HDG * degree, ATT * degree, BNK * degree));
}

QString Set3DView::toMacroText()
{
    CameraPoseHost* camera = CameraPoseHost::instance();
    if (!camera)
        return QString();
    const std::array<float, 3> p = camera->position();
    X = p[0];
    Y = p[1];
    Z = p[2];
    const std::array<double, 3> angles = eulerFromQuaternion(camera->orientation());
    HDG = static_cast<float>(angles[0] / degree);
    ATT = static_cast<float>(angles[1] / degree);
    BNK = static_cast<float>(angles[2] / degree);
    return QStringLiteral("\nDoridudez:Set3DView {\n") + QStringLiteral("  X ") + general6(X) + QStringLiteral("\n  Y ")
           + general6(Y) + QStringLiteral("\n  Z ") + general6(Z) + QStringLiteral("\n") + QStringLiteral("  HDG ")
           + general6(HDG) + QStringLiteral("\n  ATT ") + general6(ATT) + QStringLiteral("\n  BNK ") + general6(BNK)
           + QStringLiteral("\n}\n\n");
}

}  // namespace tessaro
