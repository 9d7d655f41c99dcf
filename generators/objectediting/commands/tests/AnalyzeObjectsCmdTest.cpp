/*
 * Tests the object analysis command from settings to report: a map goes in, run() writes its files
 * into the test directory, and the checks read the result map, those files and the HTML text. Four
 * boxes of whole voxels have volumes, overlaps and contacts that can be counted by hand, so the
 * expected numbers are exact. Further tests cover refusals, maps of older releases, cancelling, an
 * empty label grid and postProcess() on result maps filled by hand. The structure in memory
 * belongs to the whole process, so the test that checks the installed one deletes it at its end.
 */
#include "generators/objectediting/commands/AnalyzeObjectsCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/startup/tests/LogCapture.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace tessaro {
namespace {

// Axis-aligned boxes of whole voxels (h = 1 um) in a non-periodic 20^3
// domain: A and B share a 4 x 4 face, C overlaps B by 2 x 4 x 4 voxels, D
// stands alone.
struct Arrangement
{
    QString file;
};

// Takes the lower corner and the edge lengths in voxels and converts them to centre and lengths in
// metres. Box A, with corner 2 and edge 4, has its centre at 4 um and covers voxels 2 to 5 along
// each axis. Whole numbers put the box faces on voxel faces, which makes the voxel counts exact.
std::unique_ptr<BoxTAD> box(double x0, double y0, double z0, double lx, double ly, double lz)
{
    const double h = 1e-6;
    return std::make_unique<BoxTAD>(Vec3<double>((x0 + lx / 2) * h, (y0 + ly / 2) * h, (z0 + lz / 2) * h),
                                    Vec3<double>(1, 0, 0), Vec3<double>(0, 1, 0), lx * h, ly * h, lz * h, 0.0, 0);
}

// The grid has 8000 voxels, the base of the percentages below. It is not periodic, so boxes cannot
// touch across the domain faces.
Domain analysisDomain()
{
    Domain d;
    d.setByVoxelNumber({0, 0, 0}, 20, 20, 20, 1e-6, {false, false, false});
    return d;
}

// The order of writing matters: B precedes C, so B is the old object where the two overlap. The
// checks are EXPECT and not ASSERT, because ASSERT needs a function that returns void.
QString writeArrangement()
{
    const QString name = QDir::current().absoluteFilePath(QStringLiteral("boxes.tad"));
    TadFile file(name);
    EXPECT_TRUE(file.open(0, Release2017));
    file.setDomain(analysisDomain());
    file.writeObject(*box(2, 2, 2, 4, 4, 4), 1, false);   // A: x 2..6
    file.writeObject(*box(6, 2, 2, 4, 4, 4), 1, false);   // B: x 6..10, touches A
    file.writeObject(*box(8, 2, 2, 4, 4, 4), 2, false);   // C: x 8..12, overlaps B over x 8..10
    file.writeObject(*box(14, 14, 14, 3, 3, 3), 1, false); // D: alone
    EXPECT_TRUE(file.close()) << file.getErrorMessage().toStdString();
    return name;
}

// A complete map for the analysis of a TAD file, in which the tests replace single keys. Overlap
// mode 0 gives an overlap a label of its own, mode 1 leaves its voxels to the earlier object.
SettingsMap parameters(const QString& tad, int overlapMode)
{
    SettingsMap map;
    map.put(QStringLiteral("ObjectMode"), 0);
    map.put(QStringLiteral("AnalyzeContacts"), true);
    map.put(QStringLiteral("AnalyzeObjectVolume"), true);
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("Analysis.tsr"));
    map.put(QStringLiteral("TadMode"), 0);
    map.put(QStringLiteral("MaterialMode"), 0);
    map.put(QStringLiteral("MaterialID"), 1);
    map.put(QStringLiteral("OverlapMode"), overlapMode);
    map.put(QStringLiteral("WriteVG32"), true);
    map.put(QStringLiteral("TADFileName"), tad);
    analysisDomain().write(map, Release2017, QStringLiteral("Domain"));
    map.put(QStringLiteral("Histogram:HistogramXAxis"), QStringLiteral("Volume"));
    map.put(QStringLiteral("Histogram:HistogramYAxis"), QStringLiteral("RelativeCount"));
    map.put(QStringLiteral("Histogram:HistogramMode"), QStringLiteral("Automatic"));
    map.put(QStringLiteral("Histogram:NumberOfBins"), 4);
    return map;
}

// Result and label files are named without a path, so the directory from testDir() has to be the
// current one before a test body runs.
class AnalyzeObjectsCmdTest : public ::testing::Test
{
protected:
    void SetUp() override { QDir::setCurrent(QString::fromStdString(testing::testDir().string())); }
};

}  // namespace

TEST_F(AnalyzeObjectsCmdTest, CountsOverlapsContactsAndVolumesOfAKnownArrangement)
{
    const QString tad = writeArrangement();
    AnalyzeObjectsCmd cmd;
    SettingsMap map = parameters(tad, 0);
    ASSERT_TRUE(cmd.readParameters(map));
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    testing::LogCapture log;
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    // The volume step closes its own line before the next step logs.
    EXPECT_NE(log.text().find("Analyze object volume...\n[DEBUG] ... done.\n"), std::string::npos) << log.text();
    SettingsMap& r = cmd.getResultMap();
    EXPECT_EQ(r.getInt(QStringLiteral("NumberOfTadObjects")), 4);
    EXPECT_EQ(r.getInt(QStringLiteral("NumberOfAnalyzedTadObjects")), 4);
    // Four objects and one overlap region.
    EXPECT_EQ(r.getInt(QStringLiteral("NumberOfObjects")), 5);
    EXPECT_EQ(r.getInt(QStringLiteral("NumberOfOverlaps")), 1);
    // 2 x 4 x 4 overlap voxels of 8000.
    EXPECT_NEAR(r.getDouble(QStringLiteral("OverlapSolidVolumePercentage")), 100.0 * 32 / 8000, 1e-9);
    // Contacts: A-B (16 faces), B-overlap (16), overlap-C (16).
    EXPECT_EQ(r.getInt(QStringLiteral("TotalNumberOfContacts")), 3);
    // Each contact is a face of 4 x 4 voxels, so three of them give 48. B and C do not touch
    // directly here: the overlap region lies between them, over x 8 to 10.
    EXPECT_EQ(r.getInt(QStringLiteral("TotalContactFaces")), 48);
    EXPECT_EQ(r.getInt(QStringLiteral("MinimumContactFaces")), 16);
    EXPECT_EQ(r.getInt(QStringLiteral("MaximumContactFaces")), 16);
    const std::vector<double> volumes = r.getDoubleVector(QStringLiteral("ObjectVolume"));
    ASSERT_EQ(volumes.size(), 5u);
    double total = 0.0;
    for (double v : volumes)
        total += v;
    // A 64, B 32 outside the overlap, overlap 32, C 32, D 27 voxels.
    EXPECT_NEAR(total / 1e-18, 64 + 32 + 32 + 32 + 27, 1e-6);
    EXPECT_NEAR(r.getDouble(QStringLiteral("MinimalObjectVolume")) / 1e-18, 27, 1e-9);
    EXPECT_NEAR(r.getDouble(QStringLiteral("MaximalObjectVolume")) / 1e-18, 64, 1e-9);
    const QString folder = QDir::currentPath();
    for (const char* file : {"Analysis.oci", "Analysis.ooi", "Analysis_objectVolume.txt", "Analysis.t32",
                             "Analysis.leS", "objectsAndOverlap.tst"})
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(file))) << file << " in " << folder.toStdString();

    // The stored label grid reads back as a label-file analysis with the same count.
    double h = 0.0;
    VG32 labels(QStringLiteral("Analysis.t32"), h);
    EXPECT_EQ(AnalyzeObjectsCmd::countLabels(labels), 5u);
    EXPECT_DOUBLE_EQ(h, 1e-6);
    double fraction = 0.0;
    const auto structure = AnalyzeObjectsCmd::makeOverlapStructure(labels, 4, fraction);
    // Voxel (8, 3, 3) lies where B and C overlap and gets 2, (3, 3, 3) lies in A alone and gets 1,
    // and (0, 0, 0) is pore. The 4 passed above is the number of boxes.
    EXPECT_EQ(structure->get(8, 3, 3), 2);
    EXPECT_EQ(structure->get(3, 3, 3), 1);
    EXPECT_EQ(structure->get(0, 0, 0), 0);

    // Both label files decoded by numpy from their layouts alone: the .t32
    // runs stay in their columns and give the .leS labels voxel for voxel,
    // one label per region with the region's voxels, and the trailer the
    // voxel length.
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "python3 numpy is not installed";
    // The script uses none of the program's own reading code, so a mistake made alike in writing
    // and reading would still show. It prints its findings on one line, separated by blanks, and
    // the checks below pick them by position.
    QProcess python;
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QStringLiteral(R"(
import re, struct
import numpy as np
d = open('Analysis.t32', 'rb').read()
offset, nx, ny, nz = struct.unpack('<I3i', d[4:20])
runs = np.frombuffer(d[20:offset or len(d)], dtype='<u4').reshape(-1, 2)
ends = set(np.cumsum(runs[:, 0].astype(np.int64)).tolist())
inColumns = all(k * nz in ends for k in range(1, nx * ny + 1))
t32 = np.repeat(runs[:, 1], runs[:, 0]).reshape(nx, ny, nz)
text = open('Analysis.leS').read().split('\n', 1)
les = np.array(text[1].split(), dtype=np.uint32).reshape(nx, ny, nz)
h = re.search(r'VoxelLength\s+(\S+)', d[offset:].decode('latin-1')) if offset else None
counts = sorted(np.unique(t32[t32 != 0], return_counts=True)[1].tolist())
print(d[:4].decode(), nx, ny, nz, text[0].strip(), int(inColumns), int((t32 == les).all()),
      ','.join(map(str, counts)), float(h.group(1)) if h else 0.0)
)")});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList peer = QString::fromLatin1(python.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    // Eleven fields: the four-byte tag, three sizes from each of the two files, two flags, the
    // region sizes, joined by commas to stay one field, and the voxel length.
    ASSERT_EQ(peer.size(), 11) << peer.join(' ').toStdString();
    EXPECT_EQ(peer.mid(0, 7).join(' '), QStringLiteral("tst1 20 20 20 20 20 20"));
    // With 20 voxels per column a run has to end at each multiple of 20; a run that crossed one
    // would leave that multiple out of the set of run ends.
    EXPECT_EQ(peer[7], QStringLiteral("1")) << "a run crosses a column";
    EXPECT_EQ(peer[8], QStringLiteral("1")) << "the .t32 and .leS labels differ";
    // Sorted by size: D, then the rest of B, the overlap and the rest of C, then A. Together they
    // are 187 voxels, as in the volume sum above.
    EXPECT_EQ(peer[9], QStringLiteral("27,32,32,32,64"));
    EXPECT_DOUBLE_EQ(peer[10].trimmed().toDouble(), 1e-6);
}

TEST_F(AnalyzeObjectsCmdTest, OverlapFileCountsTheAnalysedObjectsOfTheMaterialFilter)
{
    // Only A, B and D carry material 1: three of the four objects are analysed.
    const QString tad = writeArrangement();
    AnalyzeObjectsCmd cmd;
    SettingsMap map = parameters(tad, 0);
    map.put(QStringLiteral("MaterialMode"), 1);
    map.put(QStringLiteral("MaterialID"), 1);
    ASSERT_TRUE(cmd.readParameters(map));
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(cmd.getResultMap().getInt(QStringLiteral("NumberOfAnalyzedTadObjects")), 3);
    QFile file(QStringLiteral("Analysis.ooi"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The line breaks on both sides make the whole line match, so 3 cannot pass as the start of
    // 30. With C left out nothing overlaps, and the two counts are equal.
    EXPECT_TRUE(text.contains(QStringLiteral("\nNumberOfTadObjects 3\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nNumberOfObjects    3\n"))) << text.toStdString();
}

// B keeps the voxels it shares with C, so C is cut to x 10 to 12 and touches B on a full face of 4
// x 4 voxels. No overlap region is left, hence four regions.
TEST_F(AnalyzeObjectsCmdTest, OldWinsLeavesNoOverlapLabels)
{
    const QString tad = writeArrangement();
    AnalyzeObjectsCmd cmd;
    SettingsMap map = parameters(tad, 1);
    ASSERT_TRUE(cmd.readParameters(map));
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    SettingsMap& r = cmd.getResultMap();
    EXPECT_EQ(r.getInt(QStringLiteral("NumberOfObjects")), 4);
    EXPECT_DOUBLE_EQ(r.getDouble(QStringLiteral("OverlapSolidVolumePercentage")), 0.0);
    EXPECT_FALSE(r.contains(QStringLiteral("NumberOfOverlaps")));
    // A-B and B-C, 16 faces each.
    EXPECT_EQ(r.getInt(QStringLiteral("TotalNumberOfContacts")), 2);
}

TEST_F(AnalyzeObjectsCmdTest, RefusalsBeforeAnyResult)
{
    struct Case
    {
        unsigned mode;
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {1, "grid.T32", "Unknown file ending T32."},
        {1, "missing.t32", "Error while reading the *.t32 file."},
        {0, "missing.tad", "Could not open .tad file missing.tad for reading."},
    };
    // Each name goes into both 'TADFileName' and 'FileName'; the object mode decides which one is
    // read, 1 for a label grid and 0 for a TAD file. The first case shows that the file ending is
    // case-sensitive.
    for (const Case& c : cases) {
        SettingsMap map = parameters(QString::fromLatin1(c.file), 0);
        map.put(QStringLiteral("ObjectMode"), int(c.mode));
        map.put(QStringLiteral("FileName"), QString::fromLatin1(c.file));
        AnalyzeObjectsCmd cmd;
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_FALSE(cmd.run());
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message);
    }
    SettingsMap bad = parameters(QString(), 0);
    bad.put(QStringLiteral("Histogram:NumberOfBins"), 0);
    AnalyzeObjectsCmd cmd;
    cmd.readParameters(bad);
    EXPECT_FALSE(cmd.checkPreconditions());
}

TEST_F(AnalyzeObjectsCmdTest, OldMapsReadColourKeys)
{
    // parameters() has already put material mode 0 and ID 1 under the newer keys, so the 1 and 3
    // expected at the end can only come from the colour keys. The domain block moves from 'Domain'
    // to 'World', and the output is written for Release2017 to get the newer key names.
    SettingsMap map = parameters(QString(), 0);
    map.put(QStringLiteral("ColorMode"), 1);
    map.put(QStringLiteral("Color"), 3);
    AnalyzeObjectsCmd cmd;
    cmd.setRelease(Release2013);
    map.remove(QStringLiteral("Domain"));
    analysisDomain().write(map, Release2013, QStringLiteral("World"));
    ASSERT_TRUE(cmd.readParameters(map));
    SettingsMap out;
    cmd.setRelease(Release2017);
    cmd.writeParameters(out);
    EXPECT_EQ(out.getInt(QStringLiteral("MaterialMode")), 1);
    EXPECT_EQ(out.getInt(QStringLiteral("MaterialID")), 3);
    EXPECT_FALSE(out.contains(QStringLiteral("Histogram:ThresholdValue")));
}

// Releases up to 2015 may keep a threshold list in the histogram block: it is
// read (a malformed one is a map error) and dropped; later releases ignore it.
TEST_F(AnalyzeObjectsCmdTest, OldThresholdListIsReadAndDropped)
{
    for (const int release : {Release2013, Release2015, Release2017}) {
        SettingsMap map = parameters(QString(), 0);
        // The second entry is not a number. readParameters() still returns true and the error
        // shows in the map, so hasError() tells whether the list was looked at.
        map.put(QStringLiteral("Histogram:ThresholdValue"), QStringLiteral("0.5,x"));
        AnalyzeObjectsCmd cmd;
        cmd.setRelease(release);
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_EQ(map.hasError(), release != Release2017) << release;
    }
}

// The contact plot needs lists of one length; without volumes it is the
// first plot. The post-processing block is written also without volumes.
TEST_F(AnalyzeObjectsCmdTest, ContactPlotFollowsItsListsAndTakesTheFirstPlaceWithoutVolumes)
{
    // Filled by hand, with contacts but no volumes, to test postProcess() without a run. Two
    // contacts among three objects give 2 * 2 / 3 = 1.33333 as the mean coordination number, since
    // a contact counts for both its objects.
    SettingsMap r;
    r.put(QStringLiteral("NumberOfObjects"), 3u);
    r.put(QStringLiteral("TotalNumberOfContacts"), 2u);
    r.put(QStringLiteral("MeanCoordinationNumber"), 4.0 / 3.0);
    r.put(QStringLiteral("ContactAreas"), std::vector<double>{1e-12, 2e-12}, QStringLiteral("m^2"));
    r.put(QStringLiteral("NumberOfContacts"), std::vector<std::int32_t>{1, 1}, QStringLiteral("1"));
    AnalyzeObjectsCmd cmd;
    SettingsMap map = parameters(QString(), 0);
    ASSERT_TRUE(cmd.readParameters(map));
    SettingsMap plots;
    QString html;
    ASSERT_TRUE(cmd.postProcess(r, plots, html));
    EXPECT_EQ(plots.getInt(QStringLiteral("Plots:NumberOfPlots")), 1);
    EXPECT_EQ(plots.getString(QStringLiteral("Plots:Plot1:PlotTitle")), QStringLiteral("Contact Area Histogram"));
    EXPECT_EQ(plots.getDoubleVector(QStringLiteral("Plots:Plot1:Graph1:XValues")), (std::vector<double>{1e-12, 2e-12}));
    EXPECT_FALSE(plots.contains(QStringLiteral("Plots:Plot2")));
    EXPECT_TRUE(r.contains(QStringLiteral("PostProcessing:MinVolume")));
    EXPECT_TRUE(r.getDoubleVector(QStringLiteral("PostProcessing:RelCountProbability")).empty());
    EXPECT_EQ(html, QStringLiteral("<b>Number Of Objects: </b>3<br><br><b>Contact: </b><br>"
                                   "Total Number Of Contacts: 2<br>Mean Coordination Number: 1.33333<br>"
                                   "File information: the *.oci file contains the object contact information"
                                   "<br><br>"));

    // One count now stands against two contact areas, so the contact plot is left out. The same
    // plots map is passed again: the plot keys of the first call must be gone, while the parameter
    // block is still expected.
    r.put(QStringLiteral("NumberOfContacts"), std::vector<std::int32_t>{2}, QStringLiteral("1"));
    ASSERT_TRUE(cmd.postProcess(r, plots, html));
    EXPECT_FALSE(plots.contains(QStringLiteral("Plots:NumberOfPlots")));
    EXPECT_FALSE(plots.contains(QStringLiteral("Plots:Plot1:PlotTitle")));
    EXPECT_TRUE(plots.contains(QStringLiteral("Parameters:Histogram:HistogramXAxis")));
}

}  // namespace tessaro

namespace tessaro {

TEST_F(AnalyzeObjectsCmdTest, CancellingTheOrientationFileLeavesOnlyTheCancelAsTheReason)
{
    // Cancelled before the run: the contact count fails first, then the
    // orientation file stops at its first slice.
    SettingsMap map = parameters(writeArrangement(), 0);
    // Volume analysis and label files are switched off, which keeps their steps out of the
    // cancelled run.
    map.put(QStringLiteral("AnalyzeObjectVolume"), false);
    map.put(QStringLiteral("WriteVG32"), false);
    map.put(QStringLiteral("SaveOrientation"), true);
    AnalyzeObjectsCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map));
    ProgressScope task(QStringLiteral("Analysis"), 1);
    ProgressData::instance().requestCancel();
    EXPECT_FALSE(cmd.run());
    EXPECT_EQ(cmd.getErrorMessage().toStdString(), "The process was cancelled!");
    // A cancelled step must leave no result key, or a reader of the map would take an unfinished
    // file or count as valid.
    EXPECT_FALSE(cmd.getResultMap().contains(QStringLiteral("OrientationFileName")));
    EXPECT_FALSE(cmd.getResultMap().contains(QStringLiteral("TotalNumberOfContacts")));
}

}  // namespace tessaro

namespace tessaro {

TEST_F(AnalyzeObjectsCmdTest, EmptyLabelGridFileIsAnalysedAndInstalledAsTheStructure)
{
    // A new grid holds only label 0. Its three sizes differ, so that exchanged axes would show in
    // the size check, where 4, 3 and 2 are packed into 432.
    ASSERT_TRUE(VG32(4, 3, 2).writeLesFile(QStringLiteral("empty.leS")));
    SettingsMap map = parameters(QString(), 0);
    map.put(QStringLiteral("ObjectMode"), 1);
    map.put(QStringLiteral("FileName"), QStringLiteral("empty.leS"));
    // A .leS file starts with the three sizes and the labels follow, so the voxel length has to
    // come from the settings.
    map.put(QStringLiteral("VoxelLength"), 2e-6);
    AnalyzeObjectsCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map));
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    SettingsMap& r = cmd.getResultMap();
    EXPECT_EQ(r.getInt(QStringLiteral("NumberOfObjects")), 0);
    EXPECT_EQ(r.getInt(QStringLiteral("MinimumContactFaces")), 0);
    EXPECT_EQ(r.getInt(QStringLiteral("MaximumContactFaces")), 0);
    EXPECT_TRUE(r.getDoubleVector(QStringLiteral("ContactAreas")).empty());
    EXPECT_TRUE(r.getDoubleVector(QStringLiteral("ObjectVolume")).empty());
    EXPECT_EQ(r.getDouble(QStringLiteral("MinimalObjectVolume")), 0.0);
    EXPECT_EQ(r.getDouble(QStringLiteral("MaximalObjectVolume")), 0.0);
    EXPECT_FALSE(r.contains(QStringLiteral("NumberOfTadObjects")));

    // The classification structure replaces the structure in memory.
    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr);
    EXPECT_EQ(vg->nx() * 100 + vg->ny() * 10 + vg->nz(), 432);
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 2e-6);

    SettingsMap plots;
    QString html;
    ASSERT_TRUE(cmd.postProcess(r, plots, html));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<b>Number Of Objects: </b>0<br><br><b>Contact: </b><br>"
                                               "Total Number Of Contacts: 0<br>")))
        << html.toStdString();
    // Both contact lists are equally long, though empty, so the contact plot is still made and
    // takes the second place, behind the volume plot.
    EXPECT_EQ(plots.getInt(QStringLiteral("Plots:NumberOfPlots")), 2);
    EXPECT_EQ(plots.getString(QStringLiteral("Plots:Plot2:PlotTitle")), QStringLiteral("Contact Area Histogram"));
    // TS is one instance for the process; a structure left here would be seen by tests that run
    // later.
    TS::instance().deleteVG();
}

TEST_F(AnalyzeObjectsCmdTest, ObjectReportShowsTheOverlapPercentageAsStored)
{
    SettingsMap r;
    r.put(QStringLiteral("NumberOfTadObjects"), 4u);
    r.put(QStringLiteral("NumberOfAnalyzedTadObjects"), 3u);
    r.put(QStringLiteral("NumberOfObjects"), 5u);
    r.put(QStringLiteral("OverlapSolidVolumePercentage"), 100.0 / 3.0, QStringLiteral("%"));
    r.put(QStringLiteral("NumberOfOverlaps"), 1u, QStringLiteral("1"));
    r.put(QStringLiteral("OverlapFileName"), QStringLiteral("Analysis.ooi"));
    // Pins the stored text, which has ten significant digits. The report has to repeat it as it
    // stands and not shorten it to six digits, as it does with the mean coordination number.
    ASSERT_EQ(r.getString(QStringLiteral("OverlapSolidVolumePercentage")), QStringLiteral("33.33333333"));
    AnalyzeObjectsCmd cmd;
    SettingsMap plots;
    QString html;
    ASSERT_TRUE(cmd.postProcess(r, plots, html));
    EXPECT_EQ(html, QStringLiteral("<b>Total Number Of Tad Objects: </b>4<br>"
                                   "<b>Analyzed Number Of Tad Objects: </b>3<br>"
                                   "<b>Number Of Overlap Objects: </b>1<br>"
                                   "<b>Number Of Objects (TAD + Overlap): </b>5<br>"
                                   "<b>Overlap Solid Volume Percentage: </b>33.33333333 [%]<br><br>"
                                   "<b>Overlap: </b><br>File information: the *.ooi file contains the object overlap "
                                   "information<br><br>"))
        << html.toStdString();
}

}  // namespace tessaro
