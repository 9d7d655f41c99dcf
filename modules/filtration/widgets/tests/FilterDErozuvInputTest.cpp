#include "modules/filtration/widgets/FilterDErozuvInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(FilterDErozuvInput, ChargeShowsOnlyWithElectrostaticsButIsAlwaysWritten)
{
    for (bool forParticles : {false, true}) {
        QWidget page;
        auto* grid = new QGridLayout(&page);
        FilterDErozuvInput input(nullptr, forParticles);
        input.addToLayout(grid, 0, 0);
        EXPECT_EQ(input.chargeInput()->caption, forParticles ? "Surface Charge" : "Filter Surface Charge");
        QSignalSpy changed(&input, &FilterDErozuvInput::derozuvChanged);

        SettingsMap map;
        map.put("UseDErozuv", false);
        map.put("ElectrostaticSurfaceCharge", 2e-6);
        input.read(map);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_FALSE(changed.last().at(0).toBool());
        EXPECT_TRUE(input.chargeInput()->isHidden());
        EXPECT_FALSE(input.switchInput()->isHidden());

        SettingsMap written;
        input.write(written);
        EXPECT_FALSE(written.getBool("UseDErozuv"));
        EXPECT_DOUBLE_EQ(written.getDouble("ElectrostaticSurfaceCharge"), 2e-6);

        input.switchInput()->setChecked(true);
        EXPECT_TRUE(changed.last().at(0).toBool());
        EXPECT_FALSE(input.chargeInput()->isHidden());
        // A dialog's mode reaches the charge only while electrostatics are on.
        input.setGUIMode(Hidden);
        EXPECT_TRUE(input.chargeInput()->isHidden());
        input.setGUIMode(Active);
        EXPECT_FALSE(input.chargeInput()->isHidden());
        input.switchInput()->setChecked(false);
        input.setGUIMode(Active);
        EXPECT_TRUE(input.chargeInput()->isHidden());
        EXPECT_FALSE(input.switchInput()->isHidden());
        input.emitDerozuvChanged();
        EXPECT_FALSE(changed.last().at(0).toBool());
        QString message;
        EXPECT_TRUE(input.check(message));
    }
}

}  // namespace
}  // namespace tessaro
