/*
 * Checks that EditDialog keeps the current settings and a brush callback in step with its inputs.
 * SettingsStore is one instance shared by the whole test program, so the tests that read settings
 * empty it before they build a dialog, which then fills in its start values. The second test
 * drives the inputs one after another and compares both the stored key and the last brush handed
 * over. The third finds the close button by its text and counts the signal.
 */
#include "generators/processing/dialogs/EditDialog.h"

#include "core/startup/SettingsStore.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/inputs/UintInput.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <array>
#include <vector>

namespace tessaro {
namespace {

using Brush = std::array<int, 5>;  // continuous, x, y, z, shape

SettingsMap& settings()
{
    return SettingsStore::instance().current;
}

// The argument is the last part of the key: "Brush" reads "Tessaro:Edit:Brush".
int editInt(const char* key)
{
    return settings().getInt(QStringLiteral("Tessaro:Edit:") + QLatin1String(key));
}

TEST(EditDialogTest, StartsWithASphereOfFourThatTheSettingsHold)
{
    settings().clear();
    EditDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit in Paint Mode"));
    EXPECT_FALSE(dialog.isModal());
    // The masked value converts to false only if both bits are absent, so one leftover button is
    // enough to fail.
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(editInt("Brush"), 1);
    for (const char* key : {"SideLength1", "SideLength2", "SideLength3"})
        EXPECT_EQ(editInt(key), 4) << key;
    EXPECT_EQ(editInt("MaterialID"), 1);
    EXPECT_EQ(settings().getString(QStringLiteral("Tessaro:Edit:DrawMode")), QStringLiteral("Continuous"));
    EXPECT_FALSE(settings().contains(QStringLiteral("Tessaro:Edit:EditMode"))) << "Set is the start value";
    EXPECT_EQ(dialog.sizeInput(0)->label->text(), QStringLiteral("Brush Diameter X"));
    EXPECT_EQ(dialog.sizeInput(2)->label->text(), QStringLiteral("Brush Diameter Z"));
    EXPECT_TRUE(dialog.continuousButton()->isChecked());
}

TEST(EditDialogTest, EachChangeWritesItsKeyAndHandsTheBrushToTheView)
{
    settings().clear();
    EditDialog dialog(nullptr);
    std::vector<Brush> handed;
    dialog.setBrushSink([&](bool c, int x, int y, int z, int shape) { handed.push_back({int(c), x, y, z, shape}); });

    dialog.updateBrush();
    // Must stay an ASSERT: back() on an empty vector is undefined, so the test has to stop here if
    // nothing arrived.
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed.back(), (Brush{1, 4, 4, 4, 1}));

    // Shape 1 labels its sizes as diameters, shape 0 as lengths, so the label check below proves
    // that the texts follow the shape.
    dialog.shapeInput()->setCurrentIndex(0);
    EXPECT_EQ(editInt("Brush"), 0);
    EXPECT_EQ(handed.back(), (Brush{1, 4, 4, 4, 0}));
    EXPECT_EQ(dialog.sizeInput(1)->label->text(), QStringLiteral("Brush Length Y"));

    dialog.sizeInput(1)->setValue(7);
    EXPECT_EQ(editInt("SideLength2"), 7);
    EXPECT_EQ(handed.back(), (Brush{1, 4, 7, 4, 0}));

    // Taken after the size change, so the mode and material steps must add no call at all to match
    // it.
    const std::size_t before = handed.size();
    dialog.modeInput()->setCurrentIndex(2);
    EXPECT_EQ(editInt("EditMode"), 2);
    dialog.materialInput()->setCurrentIndex(9);
    EXPECT_EQ(editInt("MaterialID"), 9);
    EXPECT_EQ(handed.size(), before) << "the outline needs neither mode nor material";

    dialog.singleClickButton()->click();
    EXPECT_EQ(settings().getString(QStringLiteral("Tessaro:Edit:DrawMode")), QStringLiteral("SingleClick"));
    EXPECT_EQ(handed.back(), (Brush{0, 4, 7, 4, 0}));
    dialog.continuousButton()->click();
    EXPECT_EQ(settings().getString(QStringLiteral("Tessaro:Edit:DrawMode")), QStringLiteral("Continuous"));
}

TEST(EditDialogTest, CloseAnnouncesTheEndOfTheEdit)
{
    EditDialog dialog(nullptr);
    QSignalSpy finished(&dialog, &EditDialog::editFinished);
    QPushButton* close = nullptr;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Close"))
            close = b;
    // Stays null if no button carries that text; the ASSERT then ends the test before the pointer
    // is used.
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_EQ(finished.count(), 1);
}

}  // namespace
}  // namespace tessaro
