/*
 * Checks the material ID that RoughenSurfaceDialog offers for the grains, the keys it writes, and
 * the placement of its save box. The offered ID depends on the structure held by the TS singleton,
 * so putIds installs a small grid there before the dialog is built. The layout test shows the
 * dialog and compares widget rectangles in the dialog's own coordinates.
 */
#include "generators/processing/dialogs/RoughenSurfaceDialog.h"

#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "generators/distributions/widgets/ValueDistributionInput.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/FileInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace tessaro {
namespace {

// Installs a row of 16 voxels that starts with the given IDs and is filled up with 0: {1, 2, 4}
// becomes 1, 2, 4 and thirteen zeros.
void putIds(const std::vector<int>& ids)
{
    auto vg = std::make_unique<VG>();
    vg->resize(16, 1, 1);
    for (int x = 0; x < 16; ++x)
        vg->set(x, 0, 0, static_cast<unsigned char>(x < int(ids.size()) ? ids[std::size_t(x)] : 0));
    // Counted after the last voxel is set, so that the statistics fit the grid, and before the
    // pointer is moved away in the next step.
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
}

TEST(RoughenSurfaceDialogTest, NamesTheFreeGrainIdAndWritesTheUnit)
{
    SettingsStore::instance().current.clear();
    putIds({1, 2, 4});
    {
        RoughenSurfaceDialog dialog(QStringLiteral("Psammel"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Roughen Surface Options"));
        EXPECT_EQ(dialog.commandName(), QStringLiteral("Psammel:RoughenSurface"));
        // With 1, 2 and 4 in use the lowest free ID is 3, shown with two digits.
        EXPECT_EQ(dialog.grainMaterial->label->text(), QStringLiteral("Grain Material (ID 03)"));
        // The file input follows the check box (unticked by the empty
        // current settings).
        EXPECT_FALSE(dialog.saveAsTad->isChecked());
        dialog.saveAsTad->setChecked(true);
        EXPECT_TRUE(dialog.tadFile->isEnabled());
        dialog.saveAsTad->setChecked(false);
        EXPECT_FALSE(dialog.tadFile->isEnabled());
        SettingsMap out;
        dialog.writeToMap(out);
        EXPECT_TRUE(out.contains(QStringLiteral("Unit")));
        EXPECT_FALSE(out.getBool(QStringLiteral("SaveAsTAD")));
        EXPECT_TRUE(out.contains(QStringLiteral("GrainsPerCubicMeter")));
    }
    // Every ID in use, or no structure: the dialog shows 15.
    std::vector<int> all;
    // Fifteen IDs go into sixteen voxels, so the last voxel stays 0 and each ID from 0 to 15
    // occurs once.
    for (int id = 1; id < 16; ++id)
        all.push_back(id);
    putIds(all);
    EXPECT_EQ(RoughenSurfaceDialog::grainMaterialId(), 15);
    TS::instance().deleteVG();
    EXPECT_EQ(RoughenSurfaceDialog::grainMaterialId(), 15);
}

TEST(RoughenSurfaceDialogTest, SaveBoxStandsBesideTheFileInput)
{
    SettingsStore::instance().current.clear();
    RoughenSurfaceDialog dialog(QStringLiteral("Psammel"));
    dialog.show();
    // Positions are only meaningful once the layout has run, so the pending show and layout events
    // are handled first.
    QApplication::processEvents();
    // The widgets may have different parents, so each rectangle is mapped to the dialog before
    // they are compared.
    const auto rect = [&dialog](const QWidget* w) { return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()); };
    const QRect box = rect(dialog.saveAsTad);
    EXPECT_FALSE(box.intersects(rect(dialog.tadFile->label)));
    EXPECT_FALSE(box.intersects(rect(dialog.tadFile)));
    EXPECT_FALSE(box.intersects(rect(dialog.tadFile->button)));
    EXPECT_LT(box.left(), rect(dialog.tadFile->label).left());
    // The radius input belongs to the dialog (freed with it) and its own
    // empty widget does not show.
    EXPECT_EQ(dialog.radius->parent(), &dialog);
    EXPECT_FALSE(dialog.radius->isVisible());
}

}  // namespace
}  // namespace tessaro
