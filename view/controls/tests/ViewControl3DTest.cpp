#include "view/controls/ViewControl3D.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "view/scene/GLMovable.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using ViewControl3DTest = testing::ProjectTest;

TEST_F(ViewControl3DTest, FieldsAndCameraFollowEachOther)
{
    QTabWidget tabs;
    GLMovable camera(QStringLiteral("Camera"));
    ViewControl3D page(&tabs, &camera);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("Structure"));
    EXPECT_TRUE(tabs.isTabEnabled(0));
    EXPECT_FALSE(page.syncButton->isEnabled());

    // An attitude of 90 degrees typed in: the camera turns and the fields
    // come back in the two-decimal form.
    page.angles[1]->setText(QStringLiteral("90"));
    page.translation[0]->setText(QStringLiteral("1.5"));
    page.translationRotationEdited();
    const Quaternion& q = camera.getOrientation();
    EXPECT_NEAR(q.w, std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z), std::sqrt(0.5), 1e-6);
    EXPECT_FLOAT_EQ(camera.getTranslation()[0], 1.5f);
    EXPECT_EQ(page.angles[1]->text(), QStringLiteral("90.00"));
    EXPECT_EQ(page.translation[0]->text(), QStringLiteral("1.50"));
    EXPECT_EQ(page.quaternion[0]->text(), QStringLiteral("0.71"));

    page.goHome();
    EXPECT_EQ(page.angles[1]->text(), QStringLiteral("0.00"));
    EXPECT_EQ(page.translation[0]->text(), QStringLiteral("0.00"));

    page.displayQuaternionEdits(true);
    EXPECT_TRUE(page.angles[0]->isHidden());
    EXPECT_FALSE(page.quaternion[0]->isHidden());
}

TEST_F(ViewControl3DTest, SyncMessageCarriesAOneCommandMacroWithItsLength)
{
    const QString message = ViewControl3D::syncMessage();
    ASSERT_TRUE(message.startsWith(QStringLiteral("\nCMD:\n")));
    const int newline = message.indexOf(QLatin1Char('\n'), 6);
    const QString macro = message.mid(newline + 1);
    EXPECT_EQ(message.mid(6, newline - 6).toInt(), macro.size());
    EXPECT_TRUE(macro.contains(QStringLiteral("<Macro>\n Tessaro:Set3dViewStatus{\n")));
    EXPECT_TRUE(macro.endsWith(QStringLiteral("\n}\n</Macro>\n")));
}

}  // namespace
}  // namespace tessaro
