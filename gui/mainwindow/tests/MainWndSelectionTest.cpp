#include "gui/mainwindow/MainWnd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "generators/objectediting/dialogs/TADSelectionDialog.h"
#include "generators/objectediting/dialogs/VoxelSelectionDialog.h"
#include "structure/grid/VG.h"

#include <QAction>

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

class MainWndSelectionTest : public testing::ProjectTest
{
protected:
    void TearDown() override { TS::instance().deleteVG(); }
    static void put(int nx, int ny, int nz, const std::function<int(int, int, int)>& material)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(material(x, y, z)));
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }
};

TEST_F(MainWndSelectionTest, EditEntriesShowTheSelectionPanelsAtTheTopRightCorner)
{
    MainWnd window;
    window.setGeometry(100, 80, 1200, 900);
    ASSERT_NE(window.voxelSelectionDialog(), nullptr);
    ASSERT_NE(window.tadSelectionDialog(), nullptr);
    EXPECT_EQ(window.voxelSelectionDialog()->parent(), &window);
    EXPECT_FALSE(window.voxelSelectionDialog()->isVisible());

    QAction* voxels = window.action("Edit Voxels");
    QAction* tads = window.action("Edit TADs");
    ASSERT_TRUE(voxels->isEnabled());
    ASSERT_TRUE(tads->isEnabled());
    voxels->trigger();
    QDialog* dialog = window.voxelSelectionDialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->pos(), QPoint(window.x() + window.width() - dialog->width() - 15, window.y() + 25));
    tads->trigger();
    EXPECT_TRUE(window.tadSelectionDialog()->isVisible());

    dialog->hide();
    window.showVoxelSelectionDlg(false);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(MainWndSelectionTest, SkeletonizerEntryThinsTheStructureInPlace)
{
    MainWnd window;
    int changes = 0;
    const auto c = QObject::connect(&TS::instance(), &TS::VGChanged, [&changes](VG*) { ++changes; });
    // A 5^3 cube of material 4 in a 9^3 grid keeps three voxels about its centre.
    put(9, 9, 9, [](int x, int y, int z) { return x >= 2 && x <= 6 && y >= 2 && y <= 6 && z >= 2 && z <= 6 ? 4 : 0; });
    changes = 0;
    window.action("Test Skeletonizer")->trigger();
    QObject::disconnect(c);
    VG& vg = *TS::instance().getVG();
    vg.gatherStatistics();
    EXPECT_EQ(vg.voxelCount(-1), 3u);
    for (int x = 3; x <= 5; ++x)
        EXPECT_EQ(vg.get(x, 4, 4), 4) << x;
    // The thinning's own notice and the entry's.
    EXPECT_EQ(changes, 2);
}

TEST_F(MainWndSelectionTest, SkeletonAnalyzerEntryShowsTheLongEdgesWithoutTheirNodes)
{
    MainWnd window;
    put(22, 5, 3, [](int x, int y, int z) { return z == 1 && y == 2 && x >= 1 && x <= 20 ? 3 : 0; });
    window.action("Test SkeletonAnalyzer")->trigger();
    const VG& vg = *TS::instance().getVG();
    for (int x = 0; x < 22; ++x)
        EXPECT_EQ(vg.get(x, 2, 1), x >= 2 && x <= 19 ? 1 : 0) << x;
    EXPECT_EQ(vg.voxelCount(1), 18u);
}

}  // namespace
}  // namespace tessaro
