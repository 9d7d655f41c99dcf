/*
 * Builds small label grids by hand, has the contacts between touching labels counted, and checks
 * both results of the one call: the statistics it fills and the text file it writes. The faces can
 * be counted by eye, so each expected number follows from the voxels set in the test.
 */
#include "generators/objectediting/ContactFile.h"

#include "core/testsupport/TestDir.h"
#include "structure/grid/VG32.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

namespace tessaro {
namespace {

QString pathOf(const std::string& name)
{
    return QString::fromStdString((testing::testDir() / name).string());
}

QStringList linesOf(const QString& path)
{
    // A text that ends with a line feed splits into one empty entry more than it has lines, so
    // that entry is checked and removed.
    const std::string bytes = testing::readFile(path.toStdString());
    QStringList lines = QString::fromStdString(bytes).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.last().isEmpty()) << "every line ends with a line feed";
    lines.removeLast();
    return lines;
}

TEST(ContactFile, ListsEachPairOnceWithItsFaces)
{
    // Labels 7 and 3 share two faces inside; 3 and 5 share one face over the
    // x wrap (x = 5 to x = 0), which counts although nothing is periodic.
    VG32 labels(6, 4, 4);
    // The two inner faces lie between x = 1 and x = 2, one at y = 1 and one at y = 2.
    labels.set(1, 1, 1, 7);
    labels.set(1, 2, 1, 7);
    labels.set(2, 1, 1, 3);
    labels.set(2, 2, 1, 3);
    labels.set(5, 3, 3, 3);
    labels.set(0, 3, 3, 5);
    ContactStatistics stats;
    const QString path = pathOf("contacts.oci");
    ASSERT_TRUE(writeContactFile(stats, labels, 3, path));
    EXPECT_EQ(stats.numberOfContacts, 2u);
    EXPECT_EQ(stats.totalContactFaces, 3u);
    // A contact counts for both of its objects: 2 contacts x 2 / 3 objects = 4/3, which the file
    // shows rounded to 1.33.
    EXPECT_NEAR(stats.meanCoordinationNumber, 4.0 / 3.0, 1e-15);
    ASSERT_EQ(stats.contacts.size(), 2u);
    const std::vector<ContactEntry> copy = stats.getContacts();
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[1].lowerLabel, stats.contacts[1].lowerLabel);
    EXPECT_EQ(copy[1].higherLabel, stats.contacts[1].higherLabel);
    // Within a pair the smaller label comes first, and the pairs are sorted, so (3, 5) stands
    // before (3, 7) although label 7 lies nearer the origin.
    EXPECT_EQ(stats.contacts[0].lowerLabel, 3u);
    EXPECT_EQ(stats.contacts[0].higherLabel, 5u);
    EXPECT_EQ(stats.contacts[0].faces, 1);
    EXPECT_EQ(stats.contacts[1].higherLabel, 7u);
    EXPECT_EQ(stats.contacts[1].faces, 2);

    const QStringList lines = linesOf(path);
    ASSERT_EQ(lines.size(), 10);
    // The time differs from run to run, so only its form is checked; the day has no leading zero.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                    R"(^// \.oci file recorded on [A-Z][a-z]{2} [A-Z][a-z]{2} [1-9][0-9]? \d\d:\d\d:\d\d \d{4}$)"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^// by Tessaro 2017, Revision: \d+\.$)")).match(lines[1]).hasMatch())
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("voxelLength            = ")));
    EXPECT_EQ(lines.mid(3), (QStringList{"numberOfObjects        = 3", "voxelNumberOfContacts  = 2",
                                          "totalContactFaces      = 3", "MeanCoordinationNumber = 1.33",
                                          "        O1         O2 C", "         3          5 1",
                                          "         3          7 2"}));
}

TEST(ContactFile, EmptyAndUnwritableFiles)
{
    VG32 labels(3, 3, 3);
    // A single labelled voxel touches only empty ones, and the border with label 0 is no contact.
    labels.set(1, 1, 1, 1);
    ContactStatistics stats;
    const QString path = pathOf("none.oci");
    ASSERT_TRUE(writeContactFile(stats, labels, 0, path));
    // With zero objects the mean is 0, not the result of a division by zero.
    EXPECT_EQ(stats.meanCoordinationNumber, 0.0);
    const QStringList lines = linesOf(path);
    // Seven header lines and the column titles, with no row after them.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[5], QStringLiteral("totalContactFaces      = 0"));
    EXPECT_EQ(lines[7], QStringLiteral("        O1         O2 C"));

    // Twelve faces take a column of two digits.
    VG32 many(4, 4, 4);
    // Three values of y times four of z give 12 faces between x = 0 and x = 1. The layer x = 3
    // stays empty, so the wrap along x adds none.
    for (int y = 0; y < 3; ++y)
        for (int z = 0; z < 4; ++z) {
            many.set(0, y, z, 1);
            many.set(1, y, z, 2);
        }
    ASSERT_TRUE(writeContactFile(stats, many, 2, path));
    EXPECT_EQ(stats.totalContactFaces, 12u);
    EXPECT_EQ(linesOf(path).last(), QStringLiteral("         1          2 12"));

    EXPECT_FALSE(writeContactFile(stats, labels, 1, pathOf("missing/folder/x.oci")));
}

}  // namespace
}  // namespace tessaro
