/*
 * Checks the commands that load grey values from a file or count them into a histogram against
 * answers computed by numpy. One Python run per suite writes the sample volumes and prints the
 * expected values as JSON, which the fixture keeps for all tests. Each test builds a parameter
 * block as text, sends it through the command's stages and compares the shared GrayValueImage or
 * the written result file. The image is global state, so it is cleared after each test.
 */
#include "modules/import/commands/GetGrayValueImageCmd.h"
#include "modules/import/commands/HistogramCmd.h"

#include "core/results/ResultInfo.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/import/commands/tests/ImportTestSupport.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro {
namespace {

using importtest::testPath;

// numpy writes the volumes and computes the answers: the cut of the raw
// files, the float mapping over the data range rounded half up (all values
// are positive) and the bin counts.
const char* const kVolumeScript = R"(
import json
import numpy as np
rng = np.random.default_rng(11)
out = {}
for name, dt in [('g8', np.uint8), ('g16', np.uint16)]:
    v = rng.integers(0, np.iinfo(dt).max + 1, size=(4, 5, 6), dtype=dt)
    with open(name + '.raw', 'wb') as f:
        f.write(b'\0' * 7)
        v.tofile(f)
    r = np.fromfile(name + '.raw', dtype=dt, offset=7).reshape(4, 5, 6)
    out[name] = r[1:4, 0:3, 2:6].ravel().tolist()
    out[name + 'bins'] = np.bincount(r.ravel(), minlength=256 if dt == np.uint8 else 65536).tolist()
f = (rng.random((3, 4, 5)) * 7.5 - 2.25).astype(np.float32)
f.tofile('f.vol')
lo, hi = float(f.min()), float(f.max())
out['fmin'], out['fmax'] = lo, hi
out['f'] = np.floor((f.astype(np.float64) - lo) * 65535.0 / (hi - lo) + 0.5).astype(int).ravel().tolist()
print(json.dumps(out))
)";

class GrayValueFileCmdsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Leaves answers null, which makes SetUp skip each test of the suite, also those that
        // bring their own file.
        if (!importtest::pythonHas("numpy"))
            return;
        bool ok = false;
        const std::string out = importtest::runPython(kVolumeScript, ok);
        if (ok)
            answers = new QJsonObject(QJsonDocument::fromJson(QByteArray::fromStdString(out)).object());
    }
    static void TearDownTestSuite()
    {
        // Back to null after the delete, so that a repeated run of the suite in one process does
        // not meet a dangling pointer.
        delete answers;
        answers = nullptr;
    }
    void SetUp() override
    {
        if (!answers)
            GTEST_SKIP() << "numpy is not available to " << TESSARO_PYTHON;
    }
    void TearDown() override { GrayValueImage::clear(); }

    // Doubles hold all 16-bit values and counts exactly, so the vectors can be compared with ==.
    // An unknown key gives an empty vector, not an error.
    static std::vector<double> answer(const char* key)
    {
        std::vector<double> v;
        for (const QJsonValue& x : (*answers)[QLatin1String(key)].toArray())
            v.push_back(x.toDouble());
        return v;
    }
    // Writes three lines per axis, such as DimensionX 6, CutStartX 3 and CutLengthX 4. The start
    // is 1-based, as the commands expect it; extra goes last and must bring its own line ends.
    static QString block(const QString& file, int nx, int ny, int nz, const int (&start)[3], const int (&length)[3],
                         int header, const QString& extra)
    {
        QString text = QStringLiteral("FileName %1\n").arg(file);
        const int extents[3] = {nx, ny, nz};
        const char* axes[3] = {"X", "Y", "Z"};
        for (int a = 0; a < 3; ++a)
            text += QStringLiteral("Dimension%1 %2\nCutStart%1 %3\nCutLength%1 %4\n")
                        .arg(QLatin1String(axes[a]))
                        .arg(extents[a])
                        .arg(start[a])
                        .arg(length[a]);
        return text + QStringLiteral("HeaderSize %1\n").arg(header) + extra;
    }
    // A block that cannot be read is a test failure, whereas a refusal by the checks or by run is
    // only returned, so that tests can expect it and look at the message.
    template <typename C>
    static bool runCmd(C& cmd, const QString& text, int release = Release2017)
    {
        cmd.setRelease(release);
        SettingsMap map;
        EXPECT_TRUE(map.readString(text)) << text.toStdString();
        EXPECT_TRUE(cmd.readParameters(map));
        return cmd.checkPreconditions() && cmd.checkParameters() && cmd.run();
    }
    // Walks x fastest and z slowest, the order in which numpy's ravel flattens an array shaped (z,
    // y, x); the two lists can then be compared element by element.
    static std::vector<double> image()
    {
        std::vector<double> v;
        for (int z = 0; z < GrayValueImage::nz(); ++z)
            for (int y = 0; y < GrayValueImage::ny(); ++y)
                for (int x = 0; x < GrayValueImage::nx(); ++x)
                    v.push_back(GrayValueImage::value(x, y, z));
        return v;
    }

    static QJsonObject* answers;
};

QJsonObject* GrayValueFileCmdsTest::answers = nullptr;

TEST_F(GrayValueFileCmdsTest, RawFilesLoadTheirCutAtTheirBitDepth)
{
    // The same cut as the script's [1:4, 0:3, 2:6], with the axes reversed and counted from 1: x
    // from 3 over 4 voxels is 2:6, z from 2 over 3 is 1:4. The 7 header bytes are an odd number,
    // so the 16-bit values do not start on an even offset.
    const int start[3] = {3, 1, 2};
    const int length[3] = {4, 3, 3};
    for (const char* name : {"g8", "g16"}) {
        SCOPED_TRACE(name);
        GetGrayValueImageCmd cmd;
        ASSERT_TRUE(runCmd(cmd, block(testPath(name) + ".raw", 6, 5, 4, start, length, 7,
                                      QStringLiteral("VoxelLength 1e-05\nIsRawFile 1\nFloatConversionMode Auto\n"))))
            << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(GrayValueImage::is16Bit(), std::string(name) == "g16");
        EXPECT_EQ(GrayValueImage::nx(), 4);
        EXPECT_EQ(GrayValueImage::nz(), 3);
        EXPECT_EQ(image(), answer(name));
        EXPECT_FALSE(GrayValueImage::floatSource());
    }
}

TEST_F(GrayValueFileCmdsTest, AutoFloatRangeMapsTheFileRangeOntoSixteenBits)
{
    const int start[3] = {1, 1, 1};
    const int length[3] = {5, 4, 3};
    GetGrayValueImageCmd cmd;
    ASSERT_TRUE(runCmd(cmd, block(testPath("f.vol"), 5, 4, 3, start, length, 0,
                                  QStringLiteral("VoxelLength 1e-05\nIsRawFile 0\nFloatConversionMode Auto\n"))))
        << cmd.getErrorMessage().toStdString();
    // Float data ends up as 16-bit values, with the file's minimum at 0 and its maximum at 65535;
    // the source range is kept beside the image.
    EXPECT_TRUE(GrayValueImage::is16Bit());
    EXPECT_TRUE(GrayValueImage::floatSource());
    EXPECT_DOUBLE_EQ(GrayValueImage::floatSourceMin(), (*answers)["fmin"].toDouble());
    EXPECT_DOUBLE_EQ(GrayValueImage::floatSourceMax(), (*answers)["fmax"].toDouble());
    EXPECT_EQ(image(), answer("f"));

    // "Auto" takes the file's range even when the members hold a narrower one.
    GetGrayValueImageCmd direct;
    SettingsMap map;
    ASSERT_TRUE(map.readString(block(testPath("f.vol"), 5, 4, 3, start, length, 0,
                                     QStringLiteral("VoxelLength 1e-05\nIsRawFile 0\nFloatConversionMode Auto\n"))));
    direct.setRelease(Release2017);
    ASSERT_TRUE(direct.readParameters(map));
    // Set after readParameters, which could overwrite them, and followed by run alone, so the
    // narrower range is what run finds in the members.
    direct.floatMinValue = (*answers)["fmin"].toDouble() + 1.0;
    direct.floatMaxValue = (*answers)["fmax"].toDouble() - 1.0;
    ASSERT_TRUE(direct.run()) << direct.getErrorMessage().toStdString();
    EXPECT_DOUBLE_EQ(GrayValueImage::floatSourceMin(), (*answers)["fmin"].toDouble());
    EXPECT_DOUBLE_EQ(GrayValueImage::floatSourceMax(), (*answers)["fmax"].toDouble());
    EXPECT_EQ(image(), answer("f"));
}

// A .les file is read as grey values: numbers above 15 are not folded into
// material codes, and the largest value sets the bit depth.
TEST_F(GrayValueFileCmdsTest, LesFileLoadsItsNumbersAsGreyValues)
{
    const QString file = testPath("grey.les");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
    // The first line gives the extents 2, 1, 2. Each further line holds one x with its values
    // along z, so 300 is at (0,0,1) and 17 at (1,0,0). 300 does not fit into 8 bits and so forces
    // 16.
    out.write("2 1 2\n3 300\n17 0\n");
    // Closed before the command runs, so that the buffered text has reached the file.
    out.close();
    const int start[3] = {1, 1, 1};
    const int length[3] = {2, 1, 2};
    GetGrayValueImageCmd cmd;
    ASSERT_TRUE(runCmd(cmd, block(file, 2, 1, 2, start, length, 0,
                                  QStringLiteral("VoxelLength 1e-05\nIsRawFile 0\nFloatConversionMode Auto\n"))))
        << cmd.getErrorMessage().toStdString();
    EXPECT_TRUE(GrayValueImage::is16Bit());
    // image() walks z slowest: (0,0,0), (1,0,0), (0,0,1), (1,0,1).
    EXPECT_EQ(image(), (std::vector<double>{3, 17, 300, 0}));
}

TEST_F(GrayValueFileCmdsTest, FloatConversionChecks)
{
    const int start[3] = {1, 1, 1};
    const int length[3] = {5, 4, 3};
    // An empty error text marks a case that must succeed. Equal bounds are refused like reversed
    // ones, and the mode is compared with regard to case, so "manual" fails.
    struct Case {
        const char* extra;
        int release;
        const char* error;
    } cases[] = {
        {"FloatConversionMode Manual\nFloatMinValue 0\nFloatMaxValue 1\n", Release2017, ""},
        {"FloatConversionMode Manual\nFloatMinValue 1\nFloatMaxValue 1\n", Release2017,
         "MinFloatValue should be smaller than MaxFloatValue.\nCurrently MinFloatValue = 1 is bigger than (or equal "
         "to) MaxFloatValue = 1!"},
        {"FloatConversionMode manual\n", Release2017, "The 'FloatConvertionMode' must be 'Manual' or 'Auto'."},
        // The mode key is not read before 2017.
        {"FloatConversionMode Manual\nFloatMinValue 1\nFloatMaxValue 1\n", Release2015, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        GetGrayValueImageCmd cmd;
        const bool ok = runCmd(cmd, block(testPath("f.vol"), 5, 4, 3, start, length, 0,
                                          QStringLiteral("VoxelLength 1e-05\n") + QLatin1String(c.extra)),
                               c.release);
        // Success and message are tested together: a refused case must give exactly its text, and
        // an accepted one must leave none.
        EXPECT_EQ(ok, *c.error == 0);
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.error);
    }
}

TEST_F(GrayValueFileCmdsTest, HistogramEqualsNumpyBincount)
{
    // The cut is the whole file, 6 x 5 x 4 = 120 voxels, because the script counts its bins over
    // the uncut volume.
    const int start[3] = {1, 1, 1};
    const int length[3] = {6, 5, 4};
    for (const char* name : {"g8", "g16"}) {
        SCOPED_TRACE(name);
        HistogramCmd cmd;
        const QString result = testPath(name) + ".tsr";
        ASSERT_TRUE(runCmd(cmd, block(testPath(name) + ".raw", 6, 5, 4, start, length, 7,
                                      QStringLiteral("IsRawFile 1\nResultFileName %1\n").arg(result))))
            << cmd.getErrorMessage().toStdString();
        ResultInfo info(result);
        ASSERT_TRUE(info.isValid());
        SettingsMap map = info.getResultMap();
        const std::vector<std::int32_t> grey = map.getIntVector(QStringLiteral("GrayValue"));
        const std::vector<std::int32_t> counts = map.getIntVector(QStringLiteral("NumberOfVoxels"));
        const std::string bins = std::string(name) + "bins";
        // Holds 256 or 65536 bins by the bit depth, empty ones included, so the result must list
        // grey values that never occur too.
        const std::vector<double> expected = answer(bins.c_str());
        ASSERT_EQ(counts.size(), expected.size());
        ASSERT_EQ(grey.size(), expected.size());
        // The sizes were asserted above, so the index is valid in all three vectors. ASSERT ends
        // the test at the first wrong bin and avoids thousands of failure lines.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(grey[i], std::int32_t(i));
            ASSERT_EQ(counts[i], std::int32_t(expected[i])) << i;
        }
    }
    // A file shorter than its extents is reported, not written as an empty histogram.
    HistogramCmd shortFile;
    // Nine layers need 7 + 6 * 5 * 9 = 277 bytes, while the file has 7 + 120 = 127.
    const int tall[3] = {6, 5, 9};
    const QString result = testPath("short") + ".tsr";
    EXPECT_FALSE(runCmd(shortFile, block(testPath("g8") + ".raw", 6, 5, 9, start, tall, 7,
                                         QStringLiteral("IsRawFile 1\nResultFileName %1\n").arg(result))));
    EXPECT_EQ(shortFile.getErrorMessage(),
              QStringLiteral("Unable to read file '") + testPath("g8") + QStringLiteral(".raw'."));
    EXPECT_FALSE(QFileInfo::exists(result));
    // A file that is not there gets another message than one that is too short.
    HistogramCmd missing;
    EXPECT_FALSE(runCmd(missing, block(testPath("none.raw"), 6, 5, 4, start, length, 0, QString())));
    EXPECT_EQ(missing.getErrorMessage(), QStringLiteral("File '") + testPath("none.raw") + QStringLiteral("' does not exist."));
}

// A file with a header gives its own extents; the block's are replaced
// before the cut is taken.
TEST_F(GrayValueFileCmdsTest, HistogramTakesTheExtentsOfTheFileHeader)
{
    VG grid;
    grid.resize(3, 2, 2);
    // Numbers the voxels with x fastest, i = x + 3 y + 6 z, and gives each the ID i % 4, so the
    // expected counts can be worked out by hand.
    for (int i = 0; i < 12; ++i)
        grid.set(i % 3, (i / 3) % 2, i / 6, (unsigned char)(i % 4));
    const QString path = testPath("h.tst");
    VolumeFileTST writer(path);
    ASSERT_TRUE(writer.writeStructure(grid, 1e-6));
    const int start[3] = {2, 1, 1};
    const int length[3] = {2, 2, 2};
    HistogramCmd cmd;
    const QString result = testPath("h") + ".tsr";
    // The block claims extents of 1, 1, 1, in which a cut from x = 2 would not fit; the run can
    // succeed only with the header's 3, 2, 2.
    ASSERT_TRUE(runCmd(cmd, block(path, 1, 1, 1, start, length, 0,
                                  QStringLiteral("IsRawFile 0\nResultFileName %1\n").arg(result))))
        << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(std::vector<int>(cmd.dimension, cmd.dimension + 3), (std::vector<int>{3, 2, 2}));
    ResultInfo info(result);
    ASSERT_TRUE(info.isValid());
    const std::vector<std::int32_t> counts = info.getResultMap().getIntVector(QStringLiteral("NumberOfVoxels"));
    // x = 1, 2 of the IDs i % 4 over i = x + 3 y + 6 z.
    ASSERT_GE(counts.size(), 4u);
    // The cut keeps i = 1, 2, 4, 5, 7, 8, 10 and 11, whose IDs are 1, 2, 0, 1, 3, 0, 2 and 3: each
    // ID twice.
    EXPECT_EQ((std::vector<std::int32_t>(counts.begin(), counts.begin() + 4)), (std::vector<std::int32_t>{2, 2, 2, 2}));
}

TEST_F(GrayValueFileCmdsTest, HistogramResultKeyFollowsTheRelease)
{
    for (const int release : {int(Release2012R1), int(Release2015)}) {
        const QString key = release == Release2012R1 ? QStringLiteral("OutputFileName")
                                                     : QStringLiteral("ResultFileName");
        SCOPED_TRACE(key.toStdString());
        HistogramCmd cmd;
        cmd.setRelease(release);
        SettingsMap map;
        // Both keys are present with different names, so the name the command returns shows which
        // key it read. No stage beyond reading and writing parameters runs, so neither file has to
        // exist.
        map.put(QStringLiteral("OutputFileName"), QStringLiteral("old.tsr"));
        map.put(QStringLiteral("ResultFileName"), QStringLiteral("new.tsr"));
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_EQ(cmd.getResultFileName(), release == Release2012R1 ? "old.tsr" : "new.tsr");
        SettingsMap written;
        ASSERT_TRUE(cmd.writeParameters(written));
        EXPECT_EQ(written.getString(key), cmd.getResultFileName());
        // The other release's key must be absent from the written map, not merely hold the same
        // name.
        EXPECT_FALSE(written.contains(release == Release2012R1 ? QStringLiteral("ResultFileName")
                                                               : QStringLiteral("OutputFileName")));
    }
}

}  // namespace
}  // namespace tessaro
