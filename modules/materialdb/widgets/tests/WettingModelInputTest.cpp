#include "modules/materialdb/widgets/WettingModelInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(WettingModelInputTest, TheOtherPhaseTakesTheOppositeWettability)
{
    QWidget page;
    InputGroup group(nullptr);
    WettingModelInput row(&group);
    row.addToLayout(new QGridLayout(&page), 0, 0);
    page.show();

    row.modelBox()->setCurrentIndex(1);
    EXPECT_EQ(row.otherPhaseLabel()->text(), QStringLiteral("Wetting"));
    SettingsMap map;
    row.write(map);
    EXPECT_EQ(map.getString(QStringLiteral("InvadingFluid:Wettability")), QStringLiteral("NonWetting"));

    WettingModelInput back(nullptr);
    map.put(QStringLiteral("InvadingFluid:Wettability"), QStringLiteral("Wetting"), QString());
    back.read(map);
    EXPECT_EQ(back.modelBox()->currentIndex(), 0);
    EXPECT_EQ(back.otherPhaseLabel()->text(), QStringLiteral("Non-Wetting"));

    row.setGUIMode(Fixed);
    EXPECT_FALSE(row.modelBox()->isVisible());
    EXPECT_TRUE(row.fixedLabel()->isVisible());
    EXPECT_EQ(row.fixedLabel()->text(), QStringLiteral("Non-Wetting"));
    row.setGUIMode(Hidden);
    EXPECT_FALSE(row.fixedLabel()->isVisible());
    EXPECT_FALSE(row.otherPhaseLabel()->isVisible());

    // A map without the key leaves the wettability undefined, which the check names.
    SettingsMap empty;
    row.read(empty);
    QString message;
    EXPECT_FALSE(row.check(message));
    EXPECT_EQ(message, QStringLiteral("Wettability must be Wetting or NonWetting."));
    // With no wettability selected the other phase reads "Wetting".
    row.modelBox()->setCurrentIndex(-1);
    row.modelChanged();
    EXPECT_EQ(row.otherPhaseLabel()->text(), QStringLiteral("Wetting"));
}

// The chooser takes the look of a value that cannot be edited: grey on grey,
// the window behind it included, and the normal look again when active.
TEST(WettingModelInputTest, TheChooserTakesTheFixedLookOfTheMode)
{
    WettingModelInput row(nullptr);
    const QColor normal = row.modelBox()->palette().color(QPalette::Window);
    row.setGUIMode(Inactive);
    EXPECT_EQ(row.modelBox()->palette().color(QPalette::Window), QColor(210, 210, 210));
    EXPECT_EQ(row.modelBox()->palette().color(QPalette::Text), QColor(125, 125, 125));
    row.setGUIMode(Active);
    EXPECT_EQ(row.modelBox()->palette().color(QPalette::Window), normal);
}

}  // namespace
}  // namespace tessaro
