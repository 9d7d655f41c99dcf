#include "gui/mainwindow/StatusBox.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/mainwindow/MemoryState.h"
#include "structure/grid/VG.h"

#include <QLabel>

#include <memory>

namespace tessaro {
namespace {

class StatusBoxTest : public testing::ProjectTest
{
protected:
    void TearDown() override { TS::instance().setVG(nullptr); }
};

TEST_F(StatusBoxTest, ShowsDashesWithoutAStructureAndTheFolderAlways)
{
    TS::instance().setVG(nullptr);
    StatusBox box;
    for (QLabel* label : {box.domainValue, box.voxelValue, box.boxelsValue, box.idValue})
        EXPECT_EQ(label->text(), "--");
    EXPECT_EQ(box.domainValue->toolTip(), "");
    EXPECT_EQ(box.projectValue->toolTip(), project);
    EXPECT_EQ(box.projectValue->text(), StatusBox::shortFolderText(project));
    EXPECT_TRUE(box.boxelsValue->isHidden());
    EXPECT_EQ(box.title(), "Status");
}

TEST_F(StatusBoxTest, FollowsTheStructureWithCountsFactorsAndHash)
{
    StatusBox box;
    auto vg = std::make_unique<VG>();
    vg->resize(256, 81, 1);
    TS::instance().setVG(std::move(vg), 2e-6);
    emit TS::instance().GeometryChanged();
    EXPECT_EQ(box.domainValue->text(), "256x81x1");
    EXPECT_EQ(box.domainValue->toolTip(), "nx = 2x2x2x2x2x2x2x2\nny = 3x3x3x3\nnz = 1");
    EXPECT_TRUE(box.voxelValue->text().contains("2")) << box.voxelValue->text().toStdString();
    EXPECT_EQ(box.idValue->text(), QString::number(static_cast<std::int32_t>(TS::instance().getStructureHash())));
}

TEST_F(StatusBoxTest, LongFoldersKeepTheirLast35Characters)
{
    const QString exact(35, 'f');
    EXPECT_EQ(StatusBox::shortFolderText(exact), exact);
    const QString longer = "g" + exact;
    EXPECT_EQ(StatusBox::shortFolderText(longer), "..." + exact);
}

TEST_F(StatusBoxTest, DotColourFollowsTheObjectState)
{
    EXPECT_EQ(StatusBox::dotColor(0), QColor(0, 200, 0));
    EXPECT_EQ(StatusBox::dotColor(1), QColor(220, 220, 0));
    EXPECT_EQ(StatusBox::dotColor(2), QColor(200, 0, 0));
    EXPECT_EQ(StatusBox::dotColor(-3), QColor(200, 0, 0));
}

TEST(MemoryStateTest, TooltipUnitFollowsTheUsedAmount)
{
    struct Case
    {
        std::uint64_t used, total;
        const char* text;
    };
    const Case cases[] = {
        {2000000, 4000000, "Total memory: 3.81 GB.\nUsed memory: 1.91 GB"},
        {500000, 2000000, "Total memory: 1953.13 MB.\nUsed memory: 488.28 MB"},
        {1000, 2000, "Total memory: 2000.00 .\nUsed memory: 1000.00 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryState::tooltipText(c.used, c.total), c.text);
}

TEST(MemoryStateTest, SplitRunsFromThreeToTheRightEdge)
{
    EXPECT_EQ(MemoryState::splitPosition(0, 101), 3);
    EXPECT_EQ(MemoryState::splitPosition(100, 101), 100);
    EXPECT_EQ(MemoryState::splitPosition(50, 101), 51);
}

}  // namespace
}  // namespace tessaro
