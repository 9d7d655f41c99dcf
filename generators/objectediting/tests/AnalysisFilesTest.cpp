/*
 * Writes the overlap table and the object volumes to files in the test folder and compares them
 * line by line with the expected text. This fixes the column widths, number formats and row order;
 * in the header comments only the constant beginnings are compared.
 */
#include "generators/objectediting/AnalysisFiles.h"

#include "core/testsupport/TestDir.h"
#include "structure/grid/VG32.h"
#include "structure/voxelizer/Voxelizer.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tessaro {
namespace {

QString pathOf(const std::string& name)
{
    return QString::fromStdString((testing::testDir() / name).string());
}

QStringList linesOf(const QString& path)
{
    // The final line feed leaves an empty last entry after the split; it is checked and dropped,
    // so callers count only real lines.
    QStringList lines = QString::fromStdString(testing::readFile(path.toStdString())).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.last().isEmpty());
    lines.removeLast();
    return lines;
}

TEST(AnalysisFiles, OverlapFileListsTheTableInOrder)
{
    // Object 2 met object 1 (region -2 = 4294967294), object 3 met that
    // region (region -3).
    const std::vector<LabelPair> table{{2, 1, -2}, {3, -2, -3}};
    const QString path = pathOf("a.ooi");
    ASSERT_TRUE(writeOverlapFile(table, 2e-6, 3, 5, path));
    const QStringList lines = linesOf(path);
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("// .ooi file recorded on ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("// by Tessaro 2017, Revision: ")));
    // Negative region labels appear as unsigned 32-bit numbers, so -3 becomes 4294967296 - 3 =
    // 4294967293.
    EXPECT_EQ(lines.mid(2), (QStringList{"VoxelLength        0.000002", "NumberOfTadObjects 3",
                                          "NumberOfObjects    5", "NumberOfOverlaps   2",
                                          "   Object1    Object2    Overlap",
                                          "         2          1 4294967294",
                                          "         3 4294967294 4294967293"}));
    // The folder does not exist, so the file cannot be opened and the writer returns false.
    EXPECT_FALSE(writeOverlapFile(table, 1, 1, 1, pathOf("missing/x.ooi")));
}

TEST(AnalysisFiles, ObjectVolumesInTheOrderLabelsAreMet)
{
    // Label 9 is met first (z = 0), then 4; 4 holds three voxels.
    VG32 labels(3, 2, 2);
    labels.set(2, 1, 0, 9);
    labels.set(0, 0, 1, 4);
    labels.set(1, 0, 1, 4);
    labels.set(2, 1, 1, 4);
    const QString path = pathOf("objectVolume.txt");
    ASSERT_TRUE(writeObjectVolumeFile(labels, 1e-6, path));
    // One voxel has the volume (1e-6)^3 = 1e-18, so label 9 gives one and label 4 three times
    // that. Empty voxels get no line.
    EXPECT_EQ(linesOf(path), (QStringList{"1.000000e-18", "3.000000e-18"}));
}

}  // namespace
}  // namespace tessaro
