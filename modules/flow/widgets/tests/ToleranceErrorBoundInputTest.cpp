/*
 * Tests the stopping criteria as one input: ticking a criterion must clear the others and enable
 * the combo beside it, if it has one. The second half passes values through a settings map and
 * looks at which keys exist for which constructor arguments.
 */
#include "modules/flow/widgets/ToleranceErrorBoundInput.h"

#include "core/settings/SettingsMap.h"
#include "solverrun/inputs/widgets/DoubleWithCheckInput.h"

#include <QComboBox>
#include <QGridLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class ToleranceErrorBoundInputTest : public ::testing::Test
{
protected:
    ToleranceErrorBoundInputTest()
        : group(nullptr)
        , grid(new QGridLayout(&page))
    {
    }

    // Members are built in this order: the page comes first because the grid's constructor takes
    // it as parent, and the page then owns the grid. The group outlives the inputs that join it,
    // since those are locals of the tests.
    QWidget page;
    InputGroup group;
    QGridLayout* grid;
};

TEST_F(ToleranceErrorBoundInputTest, KeepsAtMostOneCriterionChecked)
{
    ToleranceErrorBoundInput input(&group, true, true, true);
    input.addToLayout(grid, 0, 0);
    EXPECT_EQ(input.rowCount(), 3);
    // The constructor has already registered the input, once for the whole set and not once for
    // each criterion.
    EXPECT_EQ(group.members().size(), 1u);
    EXPECT_FALSE(input.isAnyCriterionChecked());

    input.toleranceInput()->setChecked(true);
    EXPECT_TRUE(input.toleranceCombo()->isEnabled());
    EXPECT_FALSE(input.errorBoundCombo()->isEnabled());

    input.errorBoundInput()->setChecked(true);
    EXPECT_FALSE(input.toleranceInput()->isChecked());
    EXPECT_TRUE(input.errorBoundCombo()->isEnabled());
    EXPECT_FALSE(input.toleranceCombo()->isEnabled());

    // The residual has no combo, so choosing it leaves both combos disabled.
    input.residualInput()->setChecked(true);
    EXPECT_FALSE(input.errorBoundInput()->isChecked());
    EXPECT_FALSE(input.toleranceInput()->isChecked());
    EXPECT_FALSE(input.errorBoundCombo()->isEnabled());
    EXPECT_FALSE(input.toleranceCombo()->isEnabled());
    EXPECT_TRUE(input.isAnyCriterionChecked());

    // The two combos are one setting.
    input.toleranceCombo()->setCurrentIndex(1);
    EXPECT_EQ(input.errorBoundCombo()->currentIndex(), 1);
}

TEST_F(ToleranceErrorBoundInputTest, WritesAndReadsItsKeys)
{
    // The input is never added to a layout here; reading, writing and the combos must work without
    // one.
    ToleranceErrorBoundInput input(&group, true, true, true);
    SettingsMap map;
    map.put("UseTolerance", false);
    map.put("Tolerance", 0.001);
    map.put("UseErrorBound", true);
    map.put("ErrorBound", 0.01);
    map.put("UseResidual", false);
    map.put("Residual", 1e-4);
    map.put("UseLateral", true);
    input.read(map);
    EXPECT_TRUE(input.errorBoundInput()->isChecked());
    EXPECT_EQ(input.toleranceCombo()->currentIndex(), 1);

    SettingsMap out;
    input.write(out);
    EXPECT_EQ(out.getString("UseErrorBound"), "true");
    EXPECT_EQ(out.getString("UseTolerance"), "false");
    EXPECT_DOUBLE_EQ(out.getDouble("ErrorBound"), 0.01);
    EXPECT_DOUBLE_EQ(out.getDouble("Residual"), 1e-4);
    EXPECT_EQ(out.getString("UseLateral"), "true");

    // The values are the command's to check, not the dialog's.
    map.put("UseTolerance", true);
    // A negative tolerance with its criterion ticked would be the obvious thing to refuse, yet
    // check() must let it pass.
    map.put("Tolerance", -1.0);
    map.put("UseErrorBound", false);
    input.read(map);
    QString message;
    EXPECT_TRUE(input.check(message));

    // Without the lateral choice no "UseLateral" is written; without the
    // optional criteria only the tolerance exists.
    ToleranceErrorBoundInput plain(nullptr, false, false, false);
    EXPECT_EQ(plain.rowCount(), 1);
    EXPECT_EQ(plain.errorBoundInput(), nullptr);
    SettingsMap plainOut;
    plain.write(plainOut);
    EXPECT_TRUE(plainOut.contains("UseTolerance"));
    EXPECT_FALSE(plainOut.contains("UseLateral"));
    EXPECT_FALSE(plainOut.contains("UseErrorBound"));
}

}  // namespace
}  // namespace tessaro
