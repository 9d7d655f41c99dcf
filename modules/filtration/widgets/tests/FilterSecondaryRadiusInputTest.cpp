/*
 * Checks the inputs that choose how the collision and deposition radii are found, and that each
 * choice and factor is reported to the receiver. Two inputs share one receiver but call different
 * methods on it, so each list shows the reports of one input. Changes go from the widget to the
 * receiver at once, while the settings map is touched only by read and write.
 */
#include "modules/filtration/widgets/FilterSecondaryRadiusInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/ComboBoxInputWithWidgets.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"

#include <QGridLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tessaro {
namespace {

// Stands in for the particle tab: it records what the inputs report.
class RadiusModeReceiver : public QObject
{
public:
    void particleCollisionRadiusModeChanged(ParticleVarMode mode, double factor)
    {
        collision.emplace_back(mode, factor);
    }
    void particleDepositionRadiusModeChanged(ParticleVarMode mode, double factor)
    {
        deposition.emplace_back(mode, factor);
    }

    std::vector<std::pair<ParticleVarMode, double>> collision;
    std::vector<std::pair<ParticleVarMode, double>> deposition;
};

TEST(FilterSecondaryRadiusInput, ModeChoiceEnablesTheFactorAndReportsToTheParticleTab)
{
    QWidget page;
    auto* grid = new QGridLayout(&page);
    RadiusModeReceiver tab;
    FilterSecondaryRadiusInput* collision = createCollisionRadiusInput(&page, &tab);
    FilterSecondaryRadiusInput* deposition = createDepositionRadiusInput(&page, &tab);
    collision->addToLayout(grid, 0, 0);
    deposition->addToLayout(grid, collision->rowCount(), 0);
    EXPECT_DOUBLE_EQ(collision->factorInput()->getValue(), 1.0);
    EXPECT_EQ(collision->modeInput()->combo->label->text(), "Particle Collision Diameter");

    collision->setMode(1);
    EXPECT_EQ(collision->mode(), 1);
    EXPECT_TRUE(collision->factorInput()->isEnabled());
    ASSERT_FALSE(tab.collision.empty());
    EXPECT_EQ(tab.collision.back(), std::make_pair(ParticleVarMode::Calculated, 1.0));
    collision->setFactor(2.5);
    EXPECT_EQ(tab.collision.back(), std::make_pair(ParticleVarMode::Calculated, 2.5));
    // The loop ends at 0, so "NONE" is what gets written below. The factor is enabled for mode 1
    // alone, yet it keeps its 2.5 while disabled and is still written.
    for (int index : {2, 0}) {
        collision->setMode(index);
        EXPECT_FALSE(collision->factorInput()->isEnabled()) << index;
        EXPECT_EQ(tab.collision.back().first, static_cast<ParticleVarMode>(index));
    }
    // Nothing has touched the deposition input so far, which proves that the collision reports do
    // not reach its list.
    EXPECT_TRUE(tab.deposition.empty());

    deposition->setMode(1);
    deposition->setFactor(3.0);
    SettingsMap written;
    collision->write(written);
    deposition->write(written);
    EXPECT_EQ(written.getString("CollisionRadius"), "NONE");
    EXPECT_DOUBLE_EQ(written.getDouble("CollisionRadiusFactor"), 2.5);
    EXPECT_EQ(written.getString("DepositionRadius"), "CALCULATED");
    EXPECT_DOUBLE_EQ(written.getDouble("DepositionRadiusFactor"), 3.0);
    EXPECT_EQ(tab.deposition.back(), std::make_pair(ParticleVarMode::Calculated, 3.0));

    // An unknown word picks the first item.
    SettingsMap map;
    map.put("CollisionRadius", "PER_TYPE");
    map.put("CollisionRadiusFactor", 4.0);
    collision->read(map);
    EXPECT_EQ(collision->mode(), 2);
    // The map still holds the factor 4.0, so the receiver gets the fallback mode together with the
    // factor just read.
    map.put("CollisionRadius", "WHATEVER");
    collision->read(map);
    EXPECT_EQ(collision->mode(), 0);
    EXPECT_EQ(tab.collision.back(), std::make_pair(ParticleVarMode::None, 4.0));
}

}  // namespace
}  // namespace tessaro
