/*
 * Runs the two image-series commands and the stack reader beneath them on small image stacks and
 * compares the voxels with what Python libraries read from the same files. A script run once per
 * suite writes the stacks to the test folder and prints reference lists as JSON, which stay in a
 * static object shared by the tests. Commands are driven from text blocks through runCmd, while
 * the reader is also built directly where a test needs its modes, file list or errors. Results
 * land in process-wide state, the grey-value image and the core's structure, which the fixture
 * clears. Some tests add or overwrite files in the shared folder, so their steps depend on order.
 */
#include "modules/import/commands/GrayValuesSeriesCmd.h"
#include "modules/import/commands/ImportSeriesCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/import/ImageStackReader.h"
#include "modules/import/commands/tests/ImportTestSupport.h"
#include "structure/files/Histogram.h"
#include "structure/files/VolumeFile.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using importtest::testPath;

// tifffile and PIL write the stacks; the answer holds what tifffile and PIL
// read back, cut as numpy slices, and numpy's threshold rule.
const char* const kStackScript = R"(
import json, os
import numpy as np, tifffile
from PIL import Image
rng = np.random.default_rng(3)
out = {}
os.makedirs('t16', exist_ok=True)
a16 = rng.integers(0, 65536, size=(3, 6, 9), dtype=np.uint16)
for i in range(3):
    tifffile.imwrite('t16/slice%04d.tif' % (7 + i), a16[i])
r16 = np.stack([tifffile.imread('t16/slice%04d.tif' % (7 + i)) for i in range(3)])
out['t16'] = r16[:, 2:5, 1:7].ravel().tolist()
os.makedirs('t8', exist_ok=True)
a8 = rng.integers(0, 256, size=(3, 4, 5), dtype=np.uint8)
a8[0, 0, :4] = [100, 101, 200, 201]
for name, s in zip(['img1', 'img10', 'img2'], a8):
    tifffile.imwrite('t8/%s.tif' % name, s)
r8 = np.stack([tifffile.imread('t8/%s.tif' % n) for n in ['img1', 'img10', 'img2']])
out['t8'] = r8.ravel().tolist()
out['t8ids'] = np.digitize(r8, [100, 200], right=True).ravel().tolist()
os.makedirs('png', exist_ok=True)
ap = rng.integers(0, 256, size=(2, 3, 4), dtype=np.uint8)
for i in range(2):
    Image.fromarray(ap[i], mode='L').save('png/a%03d.png' % i)
out['png'] = np.stack([np.asarray(Image.open('png/a%03d.png' % i)) for i in range(2)]).ravel().tolist()
rgb = np.zeros((1, 4, 3), dtype=np.uint8)
rgb[0, 0] = [255, 0, 0]
rgb[0, 1] = [0, 255, 0]
rgb[0, 2] = [0, 0, 255]
rgb[0, 3] = [255, 255, 255]
Image.fromarray(rgb, mode='RGB').save('png/colour.png')
os.makedirs('mixed', exist_ok=True)
tifffile.imwrite('mixed/m0.tif', a16[0])
tifffile.imwrite('mixed/m1.tif', a16[1, :5])
tifffile.imwrite('mixed/m2.tif', a16[1].astype(np.uint8))
os.makedirs('deep', exist_ok=True)
os.makedirs('deepbad', exist_ok=True)
ad = rng.integers(0, 65536, size=(40, 5, 7), dtype=np.uint16)
for i in range(40):
    # Some slices compressed in strips of two rows: read from the top only.
    extra = dict(compression='zlib', rowsperstrip=2) if i % 3 == 0 else {}
    tifffile.imwrite('deep/d%02d.tif' % i, ad[i], **extra)
    bad = ad[i, :4] if i in (12, 30) else ad[i]
    tifffile.imwrite('deepbad/d%02d.tif' % i, bad, **extra)
rd = np.stack([tifffile.imread('deep/d%02d.tif' % i) for i in range(40)])
out['deep16'] = rd[:, 1:4, 2:7].ravel().tolist()
out['deepids'] = np.array([0, 3, 5])[np.digitize(rd, [20000, 40000], right=True)].ravel().tolist()
print(json.dumps(out))
)";

// Holds the reference data and the helpers that build, run and read back an import. The static
// members serve the whole suite, the clearing in SetUp and TearDown each single test.
class SeriesCmdsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Without the modules expected stays null and SetUp skips the tests. It also stays null
        // when the script fails, but then runPython has already recorded a failure.
        if (!importtest::pythonHas("numpy, tifffile, PIL"))
            return;
        bool ok = false;
        const std::string out = importtest::runPython(kStackScript, ok);
        if (ok)
            expected = new QJsonObject(QJsonDocument::fromJson(QByteArray::fromStdString(out)).object());
    }
    static void TearDownTestSuite()
    {
        delete expected;
        // Back to null, so a repeated run of the suite does not see the deleted object.
        expected = nullptr;
    }
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies may use expected without
        // a null check.
        if (!expected)
            GTEST_SKIP() << "numpy, tifffile or PIL is not available to " << TESSARO_PYTHON;
        TS::instance().deleteVG();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a skip too, so this also runs with nothing loaded. The
        // grey image is cleared here and not in SetUp; tests that expect no current image rely on
        // the one before having passed through here.
        GrayValueImage::clear();
        TS::instance().deleteVG();
    }

    // Reference list stored under a key of the script's output, flattened with x fastest. A key
    // the script did not write gives an empty list.
    static std::vector<int> values(const char* key)
    {
        std::vector<int> v;
        for (const QJsonValue& x : (*expected)[QLatin1String(key)].toArray())
            v.push_back(x.toInt());
        return v;
    }
    // Works for both commands, which share these method names. The caller owns the command and can
    // read its error message after a refusal; the first step that fails ends the chain.
    template <typename C>
    static bool runCmd(C& cmd, const QString& block)
    {
        SettingsMap map;
        EXPECT_TRUE(map.readString(block)) << block.toStdString();
        EXPECT_TRUE(cmd.readParameters(map));
        return cmd.checkPreconditions() && cmd.checkParameters() && cmd.run();
    }
    // Cut starts count from 1. The extra lines come last, and tests use that to override a key: a
    // second VoxelLength line there takes the place of 5e-06.
    static QString block(const QString& file, int sx, int sy, int lx, int ly, int first, int last, bool all,
                         const QString& extra = QString())
    {
        return QStringLiteral("FileName %1\nCutStartX %2\nCutStartY %3\nCutLengthX %4\nCutLengthY %5\n"
                              "VoxelLength 5e-06\nFirstImage %6\nLastImage %7\nAllFilesInDirectory %8\n")
                   .arg(file)
                   .arg(sx)
                   .arg(sy)
                   .arg(lx)
                   .arg(ly)
                   .arg(first)
                   .arg(last)
                   .arg(all ? QStringLiteral("true") : QStringLiteral("false")) +
               extra;
    }
    // Same order as numpy's ravel of a (z, y, x) array, so the result compares directly with
    // values().
    static std::vector<int> image()
    {
        std::vector<int> v;
        for (int z = 0; z < GrayValueImage::nz(); ++z)
            for (int y = 0; y < GrayValueImage::ny(); ++y)
                for (int x = 0; x < GrayValueImage::nx(); ++x)
                    v.push_back(GrayValueImage::value(x, y, z));
        return v;
    }

    // Null means that no reference data could be made; owned by the suite and freed in
    // TearDownTestSuite.
    static QJsonObject* expected;
};

QJsonObject* SeriesCmdsTest::expected = nullptr;

TEST_F(SeriesCmdsTest, GreyValueStacksEqualWhatTifffileAndPilRead)
{
    // The name of a case is also its key in the reference data. The cut of t16, start 2, 3 and
    // length 6, 3, is numpy's [2:5, 1:7]. For t8 the whole folder is read, and the image numbers
    // 40 to 2, an empty range, must have no effect: three slices arrive.
    struct Case {
        const char* what;
        const char* file;
        int sx, sy, lx, ly, first, last;
        bool all;
        bool sixteen;
        int nx, ny, nz;
    } cases[] = {
        {"t16", "t16/slice####.tif", 2, 3, 6, 3, 7, 9, false, true, 6, 3, 3},
        {"t8", "t8/img1.tif", 1, 1, 5, 4, 40, 2, true, false, 5, 4, 3},
        {"png", "png/a###.png", 1, 1, 4, 3, 0, 1, false, false, 4, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The command is new in each pass, but the image it fills is static, so each run replaces
        // the image of the case before.
        GrayValuesSeriesCmd cmd;
        ASSERT_TRUE(runCmd(cmd, block(testPath(c.file), c.sx, c.sy, c.lx, c.ly, c.first, c.last, c.all)))
            << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(GrayValueImage::is16Bit(), c.sixteen);
        EXPECT_EQ(GrayValueImage::nx(), c.nx);
        EXPECT_EQ(GrayValueImage::ny(), c.ny);
        EXPECT_EQ(GrayValueImage::nz(), c.nz);
        EXPECT_DOUBLE_EQ(GrayValueImage::voxelLength(), 5e-06);
        EXPECT_EQ(image(), values(c.what));
    }
}

// The first row of the first slice begins with 100, 101, 200, 201, values on and just above the
// thresholds 100 and 200, which must become 0, 1, 1, 2. First and last image are both 0, yet the
// folder flag brings in three slices.
TEST_F(SeriesCmdsTest, StructureStackFollowsTheThresholdRule)
{
    ImportSeriesCmd cmd;
    ASSERT_TRUE(runCmd(cmd, block(testPath("t8/img1.tif"), 1, 1, 5, 4, 0, 0, true, QStringLiteral("ThresholdValue 100,200\n"))))
        << cmd.getErrorMessage().toStdString();
    const VG* grid = TS::instance().getVG();
    ASSERT_NE(grid, nullptr);
    std::vector<int> ids;
    for (int z = 0; z < grid->nz(); ++z)
        for (int y = 0; y < grid->ny(); ++y)
            for (int x = 0; x < grid->nx(); ++x)
                ids.push_back(grid->get(x, y, z));
    EXPECT_EQ(ids, values("t8ids"));
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 5e-06);

    // The saved structure file, decoded by numpy (runs of count and ID per
    // z-row, x slowest), holds numpy's classes of what tifffile reads.
    const auto writer = VolumeFile::create(testPath("stack.tst"));
    // A null writer counts as a failure here, before it is used.
    ASSERT_TRUE(writer && writer->writeStructure(*grid, 5e-06));
    bool ok = false;
    // The script runs in the test folder, so its file names are relative. It reads the marker, the
    // end offset of the voxel data and the three sizes, then expands the byte pairs: a pair (2, 1)
    // stands for two voxels of ID 1. Since x is slowest in the file, the array is transposed to
    // (z, y, x) before the comparison. A failing assert ends Python with a non-zero exit code and
    // leaves ok false.
    const std::string out = importtest::runPython(R"(
import numpy as np, tifffile
raw = open('stack.tst', 'rb').read()
assert raw[:4] == b'tst1'
offset = int(np.frombuffer(raw[4:8], '<u4')[0])
nx, ny, nz = np.frombuffer(raw[8:20], '<i4')
pairs = np.frombuffer(raw[20:offset], np.uint8).reshape(-1, 2)
ids = np.repeat(pairs[:, 1], pairs[:, 0]).reshape(nx, ny, nz).transpose(2, 1, 0)
g = np.stack([tifffile.imread('t8/%s.tif' % n) for n in ['img1', 'img10', 'img2']])
print('same' if np.array_equal(ids, np.digitize(g, [100, 200], right=True)) else 'differs')
)", ok);
    ASSERT_TRUE(ok);
    // The line end comes from Python's print.
    EXPECT_EQ(out, "same\n");
}

TEST_F(SeriesCmdsTest, RefusesStacksThatDoNotFit)
{
    // The upper-case suffix must be recognised as RAW. The file stays in t8, and the folder
    // listing in a later test still expects just the three .tif files.
    testing::writeFile(testing::testDir() / "t8" / "x.RAW", "xx");
    // In "size" the second image has 5 rows instead of 6. "missing" resolves to img3.tif, which
    // was not written, and "empty" asks for images 3 to 2, so no name results. The slices of t8
    // are 5 wide, which puts length 6 and start 6 just outside.
    struct Case {
        const char* what;
        QString file;
        int first, last;
        int lx, ly;
        std::string error;
        // Last and with a default, so that cases which do not concern the start can leave it out.
        int sx = 1;
    } cases[] = {
        {"size", testPath("mixed/m#.tif"), 0, 1, 9, 6,
         "Inconsistent input image sizes. Image " + testPath("mixed/m1.tif").toStdString() +
             " has different image size than first image.\n"},
        {"raw", testPath("t8/x.RAW"), 0, 0, 1, 1, "RAW files not supported."},
        {"missing", testPath("t8/img#.tif"), 3, 3, 1, 1, "Could not find file '" + testPath("t8/img3.tif").toStdString() + "'."},
        {"empty", testPath("t8/img#.tif"), 3, 2, 1, 1, "No files found to read.\n"},
        {"cut", testPath("t8/img1.tif"), 0, 0, 6, 1, "Cutting length out of range"},
        {"start 0", testPath("t8/img1.tif"), 0, 0, 1, 1, "Cutting start out of range", 0},
        {"start past", testPath("t8/img1.tif"), 0, 0, 1, 1, "Cutting start out of range", 6},
        // Start 2 and the largest int length overflow a plain int sum into range.
        {"cut wraps", testPath("t8/img1.tif"), 0, 0, 2147483647, 1, "Cutting length out of range", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GrayValuesSeriesCmd cmd;
        EXPECT_FALSE(runCmd(cmd, block(c.file, c.sx, 1, c.lx, c.ly, c.first, c.last, false)));
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.error);
        // A refused import must not leave a partial image as the current one.
        EXPECT_FALSE(GrayValueImage::hasCurrent());
    }
    // A stack that mixes bit depths is refused at the first image that differs.
    ImageStackReader mixed(ImageStackReader::GrayValueMode, false, testPath("mixed/m#.tif"), 0, 2, 1, 1, 9, 6, {},
                           {});
    // Puts the 8-bit image of full size in place of the 5-row one, so the size agrees and just the
    // depth differs from the 16-bit m0. The "size" case above needs the old m1.tif, so this must
    // stay after the loop. The reader already exists at this point and meets the new content in
    // read(). m2 differs as well, but m1 comes first and must be named.
    testing::writeFile(testing::testDir() / "mixed" / "m1.tif", testing::readFile(testing::testDir() / "mixed" / "m2.tif"));
    QString error;
    EXPECT_FALSE(mixed.read(error));
    EXPECT_EQ(error.toStdString(), "Inconsistent input image bit depths. Image " +
                                       testPath("mixed/m1.tif").toStdString() +
                                       " has different bit depth than first image.\n");
}

// The suffix test ignores case; the thresholds are checked before the
// voxel length.
TEST_F(SeriesCmdsTest, UpperCaseSuffixPassesAndThresholdsAreChecked)
{
    std::filesystem::create_directories(testing::testDir() / "upper");
    // A plain copy of a readable slice, so the suffix is the one thing that is new about the file.
    testing::writeFile(testing::testDir() / "upper" / "one.TIFF", testing::readFile(testing::testDir() / "t8" / "img1.tif"));
    GrayValuesSeriesCmd grey;
    EXPECT_TRUE(runCmd(grey, block(testPath("upper/one.TIFF"), 1, 1, 5, 4, 0, 0, false)))
        << grey.getErrorMessage().toStdString();
    EXPECT_EQ(GrayValueImage::nz(), 1);

    // The first case breaks two rules, descending thresholds and a zero voxel length, and must
    // report the thresholds. The second gives no threshold at all, again with a zero length that
    // must not be reported first.
    struct Case {
        const char* extra;
        const char* error;
    } cases[] = {
        {"ThresholdValue 200,100\nVoxelLength 0\n",
         "The thresholds values must increase monoton from top to botton (th1<=th2<=..)."},
        {"VoxelLength 0\n", "This file type needs a threshold given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        ImportSeriesCmd cmd;
        EXPECT_FALSE(runCmd(cmd, block(testPath("t8/img1.tif"), 1, 1, 5, 4, 0, 0, false, QLatin1String(c.extra))));
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.error);
        // Holds because SetUp deleted the structure; a refused import must not create one.
        EXPECT_EQ(TS::instance().getVG(), nullptr);
    }
}

// A cancel pressed while the files are tested or read; the outer level keeps
// the flag as a running macro would. The one slice of the read may go to any
// thread; the read must see the cancel whichever takes it.
TEST_F(SeriesCmdsTest, CancelStopsTheTestAndTheRead)
{
    // Must be open before the cancel is requested and stay open to the end: the command and all
    // the repeated reads below have to find the same flag still set.
    ProgressScope outer(QStringLiteral("Macro"), 1);
    ProgressData::instance().requestCancel();
    GrayValuesSeriesCmd cmd;
    EXPECT_FALSE(runCmd(cmd, block(testPath("t8/img1.tif"), 1, 1, 5, 4, 0, 0, false)));
    // The command words the cancel differently from the reader, which reports "Cancelled." in the
    // loop below.
    EXPECT_EQ(cmd.getErrorMessage().toStdString(), "Importing cancelled by user.");
    // Repeated, since the thread that takes the slice varies from read to read.
    for (int repeat = 0; repeat < 20; ++repeat) {
        // Built directly, without the command and its preceding file test, so the cancel is met by
        // the read itself.
        ImageStackReader reader(ImageStackReader::GrayValueMode, false, testPath("t8/img1.tif"), 0, 0, 1, 1, 5, 4,
                                {}, {});
        QString error;
        EXPECT_FALSE(reader.read(error)) << repeat;
        EXPECT_EQ(error, QStringLiteral("Cancelled.")) << repeat;
        // A cancelled read hands out no grid, not even a partly filled one.
        EXPECT_EQ(reader.takeGrid8(), nullptr) << repeat;
    }
    EXPECT_FALSE(GrayValueImage::hasCurrent());
}

TEST_F(SeriesCmdsTest, VoxelLengthOutsideThePhysicalRangeIsRefusedByKey)
{
    // Infinity is above zero and fails just the finiteness check, whose message names the key. NaN
    // compares false with everything, so it cannot count as larger than zero and gets the plain
    // text, as negative infinity does.
    struct Case {
        const char* value;
        std::string error;
    } cases[] = {
        {"inf", "The voxel length (VoxelLength) must be a finite number, not inf."},
        // Not above zero: the plain text.
        {"-inf", "The voxel length must be larger than zero."},
        {"nan", "The voxel length must be larger than zero."},
        {"0", "The voxel length must be larger than zero."},
        {"-1e-6", "The voxel length must be larger than zero."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The valid thresholds let the structure import get past its threshold check to the voxel
        // length. The second VoxelLength line overrides the one from block().
        const QString extra = QStringLiteral("ThresholdValue 100,200\nVoxelLength %1\n").arg(QLatin1String(c.value));
        ImportSeriesCmd structure;
        EXPECT_FALSE(runCmd(structure, block(testPath("t8/img1.tif"), 1, 1, 5, 4, 0, 0, true, extra)));
        EXPECT_EQ(structure.getErrorMessage().toStdString(), c.error);
        EXPECT_EQ(TS::instance().getVG(), nullptr);
        // The grey-value command gets the same block, threshold line included, and must refuse
        // with the same text.
        GrayValuesSeriesCmd grey;
        EXPECT_FALSE(runCmd(grey, block(testPath("t8/img1.tif"), 1, 1, 5, 4, 0, 0, true, extra)));
        EXPECT_EQ(grey.getErrorMessage().toStdString(), c.error);
        EXPECT_FALSE(GrayValueImage::hasCurrent());
    }
}

// Forty slices read on several threads: every plane lands in its place (the
// 7x5 planes split packed structure bytes between planes), and of two images
// that do not fit the first in stack order is named.
TEST_F(SeriesCmdsTest, DeepStacksKeepSliceOrderAndNameTheFirstMisfit)
{
    // The cut, start 3, 2 and length 5, 3, is numpy's [1:4, 2:7]. Every third slice is compressed
    // in strips of two rows, and the cut begins at the second row, in the middle of a strip.
    ImageStackReader grey(ImageStackReader::GrayValueMode, false, testPath("deep/d##.tif"), 0, 39, 3, 2, 5, 3, {}, {});
    QString error;
    ASSERT_TRUE(grey.read(error)) << error.toStdString();
    // Fatal, because the 16-bit grid taken next is used without a null check.
    ASSERT_TRUE(grey.is16Bit());
    // The take call hands the grid over to the test, which can read it without the reader.
    const std::unique_ptr<VG16> grid16 = grey.takeGrid16();
    std::vector<int> v;
    for (int z = 0; z < grid16->nz(); ++z)
        for (int y = 0; y < grid16->ny(); ++y)
            for (int x = 0; x < grid16->nx(); ++x)
                v.push_back(grid16->get(x, y, z));
    EXPECT_EQ(v, values("deep16"));

    // Two thresholds need three IDs, one per interval: up to 20000 gives 0, up to 40000 gives 3,
    // and above that 5.
    ImageStackReader ids(ImageStackReader::StructureMode, false, testPath("deep/d##.tif"), 0, 39, 1, 1, 7, 5,
                         {20000, 40000}, {0, 3, 5});
    ASSERT_TRUE(ids.read(error)) << error.toStdString();
    const std::unique_ptr<VG> structure = ids.takeStructure();
    v.clear();
    for (int z = 0; z < structure->nz(); ++z)
        for (int y = 0; y < structure->ny(); ++y)
            for (int x = 0; x < structure->nx(); ++x)
                v.push_back(structure->get(x, y, z));
    EXPECT_EQ(v, values("deepids"));

    // Slices 12 and 30 have 4 rows instead of 5. The cut asks for 4 rows and would fit them too,
    // so the comparison with the first image has to find them. Thread timing may reach slice 30
    // before slice 12, hence the repeats: the answer must be d12 each time.
    for (int repeat = 0; repeat < 5; ++repeat) {
        ImageStackReader bad(ImageStackReader::GrayValueMode, false, testPath("deepbad/d##.tif"), 0, 39, 1, 1, 7, 4,
                             {}, {});
        EXPECT_FALSE(bad.read(error));
        EXPECT_EQ(error.toStdString(), "Inconsistent input image sizes. Image " +
                                           testPath("deepbad/d12.tif").toStdString() +
                                           " has different image size than first image.\n");
        // No grid is handed out, although many slices fitted.
        EXPECT_EQ(bad.takeGrid16(), nullptr);
    }
}

TEST_F(SeriesCmdsTest, PatternsAndFoldersListTheirFiles)
{
    // The names are worked out from the pattern alone; no such files are written. Four # signs
    // give four digits, so 7 becomes 0007.
    ImageStackReader pattern(ImageStackReader::GrayValueMode, false, QStringLiteral("d/slice####.tif"), 7, 9, 1, 1, 1,
                             1, {}, {});
    EXPECT_EQ(pattern.fileNames(),
              (QStringList{QStringLiteral("d/slice0007.tif"), QStringLiteral("d/slice0008.tif"),
                           QStringLiteral("d/slice0009.tif")}));
    // Both runs of # receive the same number, padded to three digits, which is the total count of
    // # signs and not the length of either run.
    ImageStackReader runs(ImageStackReader::GrayValueMode, false, QStringLiteral("a##b#.png"), 3, 3, 1, 1, 1, 1, {},
                          {});
    EXPECT_EQ(runs.fileNames(), QStringList{QStringLiteral("a003b003.png")});
    // Without a # there is one file, and the range 4 to 9 collapses so that last() is 0.
    ImageStackReader single(ImageStackReader::GrayValueMode, false, QStringLiteral("one.png"), 4, 9, 1, 1, 1, 1, {},
                            {});
    EXPECT_EQ(single.fileNames(), QStringList{QStringLiteral("one.png")});
    EXPECT_EQ(single.last(), 0);
    // The named file just tells the folder, and the range 5 to 1 is replaced by 0 to 2. The order
    // is that of text, so img10 comes before img2, matching the order in which the script stacks
    // its reference.
    ImageStackReader folder(ImageStackReader::GrayValueMode, true, testPath("t8/img2.tif"), 5, 1, 1, 1, 1, 1, {}, {});
    EXPECT_EQ(folder.fileNames(), (QStringList{testPath("t8/img1.tif"), testPath("t8/img10.tif"), testPath("t8/img2.tif")}));
    EXPECT_EQ(folder.first(), 0);
    EXPECT_EQ(folder.last(), 2);
}

// The four pixels are pure red, green, blue and white. Red gives 11 * 255 / 32 = 87.66 and so 87,
// green 127.5 and so 127, blue 39.84 and so 39; white keeps 255 because the weights add up to 32.
TEST_F(SeriesCmdsTest, ColourPixelsGiveWeightedGreyValues)
{
    GrayValuesSeriesCmd cmd;
    ASSERT_TRUE(runCmd(cmd, block(testPath("png/colour.png"), 1, 1, 4, 1, 0, 0, false)))
        << cmd.getErrorMessage().toStdString();
    // (11 red + 16 green + 5 blue) / 32, rounded down.
    EXPECT_EQ(image(), (std::vector<int>{87, 127, 39, 255}));
}

// 8-bit stacks count their grey values, 16-bit stacks their high bytes, into
// the 256 bins.
TEST_F(SeriesCmdsTest, HistogramRequestsCountIntoTheEightBitBins)
{
    // The shift turns a grey value into its bin: 0 for 8-bit data, 8 for 16-bit data, where for
    // example 5000 >> 8 counts in bin 19 and 65535 in bin 255.
    const struct {
        const char* key;
        const char* file;
        int first, last, sx, sy, lx, ly;
        int shift;
    } cases[] = {{"t8", "t8/img1.tif", 0, 0, 1, 1, 5, 4, 0}, {"t16", "t16/slice####.tif", 7, 9, 2, 3, 6, 3, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const bool all = std::string(c.key) == "t8";
        // This constructor takes no mode, thresholds or IDs; the reader then fills a histogram
        // over the cut.
        ImageStackReader reader(all, c.first, c.last, c.sx, c.sy, c.lx, c.ly, testPath(c.file));
        QString error;
        ASSERT_TRUE(reader.read(error)) << error.toStdString();
        // Hides the static member of the same name inside the loop; values() still reads the
        // member.
        std::vector<std::uint64_t> expected(256, 0);
        for (int v : values(c.key))
            ++expected[std::size_t(v >> c.shift)];
        // All bins are compared, so a count in a bin that should be empty fails as well. ASSERT
        // stops at the first wrong bin.
        for (int bin = 0; bin < 256; ++bin)
            ASSERT_EQ(reader.histogram().coarseCount(bin), expected[std::size_t(bin)]) << bin;
    }
}

// Asks the reader for single grey values without reading: x.png is never written, and the
// thresholds and IDs given to the constructor are enough. A threshold closes the interval below
// it, so 100 gives 0 and 101 gives 1, while values above the last threshold, up to 65535, give the
// last ID.
TEST_F(SeriesCmdsTest, MaterialOfClosesIntervalsAbove)
{
    ImageStackReader reader(ImageStackReader::StructureMode, false, QStringLiteral("x.png"), 0, 0, 1, 1, 1, 1,
                            {100, 200}, {0, 1, 2});
    const std::pair<std::uint32_t, int> table[] = {{0, 0}, {100, 0}, {101, 1}, {200, 1}, {201, 2}, {65535, 2}};
    for (const auto& [grey, id] : table)
        EXPECT_EQ(reader.materialOf(grey), id) << grey;
}

}  // namespace
}  // namespace tessaro
