/*
 * Runs the export commands for raw files, TRW files and PNG slices on small generated images and
 * checks what lands on disk. A test loads an image from a formula, hands a command its settings as
 * a text block, and then compares bytes, header entries or error messages. For the TRW data and
 * the PNG slices, a Python script recomputes the formula with numpy and compares it with the
 * exported file. The current gray-value image is shared by all commands and is cleared after each
 * test, so a test that loads none starts without one. File names are relative to the working
 * directory.
 */
#include "modules/imageprocessing/commands/Save2DImagesCmd.h"
#include "modules/imageprocessing/commands/SaveImageCmd.h"
#include "modules/imageprocessing/commands/SavetoTrwCmd.h"

#include "modules/imageprocessing/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace tessaro {
namespace {

using namespace imagetest;

class ImageExportTest : public ::testing::Test
{
protected:
    void TearDown() override { GrayValueImage::clear(); }

    // Takes a command from settings text to its run. The stages short-circuit, so false means that
    // a check or the run refused, and the command's error message tells which. Text that cannot be
    // parsed or read counts as a test failure of its own.
    static bool runCmd(Cmd& cmd, const char* block)
    {
        SettingsMap map;
        EXPECT_TRUE(map.readString(QString::fromLatin1(block)));
        EXPECT_TRUE(cmd.readParameters(map));
        return cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
    }

    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        // EXPECT is needed here because ASSERT returns without a value and so cannot stand in a
        // function that returns one. After a failed open the result is empty and the caller's
        // comparison fails as well.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }

    // Debian's interpreter runs code; its standard output, or a skip.
    static bool python(const QString& code, const QStringList& args, QString& out, const char* module)
    {
        QProcess p;
        // The first start only imports the module. If the interpreter does not start, takes over
        // 30 seconds or exits with an error, the caller gets false and skips; a failure of the
        // real code below is a test failure instead.
        p.start(QStringLiteral(TESSARO_PYTHON), QStringList{QStringLiteral("-c"),
                                                             QStringLiteral("import %1").arg(QLatin1String(module))});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return false;
        p.start(QStringLiteral(TESSARO_PYTHON), QStringList{QStringLiteral("-c"), code} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Trimming removes the line end that print adds, so callers can compare the bare text.
        out = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
        return true;
    }
};

TEST_F(ImageExportTest, RawBytesAreLittleEndianAndTrwNamesAppend)
{
    // 258 is 0x0102 and is stored as 02 01; 1 is stored as 01 00. Two voxels of 16 bits therefore
    // give the four bytes 02010100, and a swapped byte order would show in both.
    loadImage(2, 1, 1, true, [](int x, int, int) { return x == 0 ? 258 : 1; });
    SaveImageCmd save;
    ASSERT_TRUE(runCmd(save, "FileName image.raw\n")) << save.getErrorMessage().toStdString();
    EXPECT_EQ(contents(QStringLiteral("image.raw")), QByteArray::fromHex("02010100"));
    SaveImageCmd again;
    ASSERT_TRUE(runCmd(again, "FileName image.raw\n"));
    EXPECT_EQ(contents(QStringLiteral("image.raw")).size(), 4);  // replaced

    QFile old(QStringLiteral("old.trw.raw"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("xy");
    // Closing flushes the two bytes, so they are on disk before the command opens the same file.
    old.close();
    SaveImageCmd append;
    ASSERT_TRUE(runCmd(append, "FileName old.trw.raw\n"));
    EXPECT_EQ(contents(QStringLiteral("old.trw.raw")), QByteArray("xy") + QByteArray::fromHex("02010100"));
}

TEST_F(ImageExportTest, FailuresNameTheirCause)
{
    // No image is loaded yet, so this also shows that the empty name is reported ahead of the
    // missing image.
    SaveImageCmd noName;
    EXPECT_FALSE(runCmd(noName, "FileName \n"));
    EXPECT_EQ(noName.getErrorMessage(), QStringLiteral("No file-name given."));

    // Three voxels along each axis make 0 to 2 the valid slice range for every direction in the
    // table below.
    loadImage(3, 3, 3, false, [](int x, int y, int z) { return x + y + z; });
    SaveImageCmd unwritable;
    EXPECT_FALSE(runCmd(unwritable, "FileName missing/folder/image.raw\n"));
    EXPECT_TRUE(unwritable.getErrorMessage().contains(QLatin1String("missing/folder/image.raw")));

    SavetoTrwCmd trw;
    EXPECT_FALSE(runCmd(trw, "FileName \nName img\n"));
    EXPECT_EQ(trw.getErrorMessage(), QStringLiteral("no file-name given"));

    const struct
    {
        const char* block;
        const char* message;  // prefix
    } cases[] = {
        {"Direction W\nFileNames s\nMinimum 0\nMaximum 1\n", "The 'Direction' must be 'X', 'Y' or 'Z'."},
        {"Direction Z\nFileNames \nMinimum 0\nMaximum 1\n", "no file-name given"},
        {"Direction Z\nFileNames s\nMinimum 0\nMaximum 3\n", "The slices 0 to 3 do not lie within 0 to 2."},
        {"Direction Z\nFileNames s\nMinimum -1\nMaximum 1\n", "The slices -1 to 1 do not lie within 0 to 2."},
        {"Direction X\nFileNames missing/s\nMinimum 0\nMaximum 0\n", "The file 'missing/sX00001.png' cannot be written."},
    };
    for (const auto& c : cases) {
        // A new command for each case keeps parameters and messages of the previous one out of the
        // comparison.
        Save2DImagesCmd slices;
        EXPECT_FALSE(runCmd(slices, c.block)) << c.block;
        EXPECT_EQ(slices.getErrorMessage(), QString::fromLatin1(c.message)) << c.block;
    }
    // A minimum above the maximum is an empty range: the run succeeds and writes nothing. File
    // numbers are the slice index plus one, so index 1 would have been sZ00002.png.
    Save2DImagesCmd none;
    EXPECT_TRUE(runCmd(none, "Direction Z\nFileNames s\nMinimum 2\nMaximum 1\n"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("sZ00002.png")));
}

// The checks before the run accept every state; the run refuses to export
// an image that is not there, and writes nothing.
TEST_F(ImageExportTest, WithoutAnImageTheRunRefusesAndWritesNothing)
{
    SaveImageCmd raw;
    SavetoTrwCmd trw;
    Save2DImagesCmd slices;
    const struct
    {
        Cmd* cmd;
        const char* block;
        const char* file;
    } cases[] = {
        {&raw, "FileName empty.raw\n", "empty.raw"},
        {&trw, "FileName empty.trw\nName img\n", "empty.trw"},
        {&slices, "Direction Z\nFileNames s\nMinimum 0\nMaximum 0\n", "sZ00001.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        SettingsMap map;
        ASSERT_TRUE(map.readString(QString::fromLatin1(c.block)));
        // The stages are called one by one, not through runCmd, because the test must show that
        // the refusal comes from run() and not from a check.
        ASSERT_TRUE(c.cmd->readParameters(map));
        EXPECT_TRUE(c.cmd->checkParameters());
        EXPECT_TRUE(c.cmd->checkPreconditions());
        EXPECT_FALSE(c.cmd->run());
        EXPECT_EQ(c.cmd->getErrorMessage(), QStringLiteral("No gray-value image is loaded."));
        EXPECT_FALSE(QFile::exists(QString::fromLatin1(c.file)));
    }
}

TEST_F(ImageExportTest, NumpyReadsTheTrwDataAfterItsHeader)
{
    // The three factors differ, so swapped axes would change the values; the remainder keeps them
    // within 8 bits, as the largest sum is 63 + 57 + 319 = 439.
    const auto pattern = [](int x, int y, int z) { return (x * 7 + y * 3 + z * 11) % 256; };
    loadImage(10, 20, 30, false, pattern);
    SavetoTrwCmd trw;
    ASSERT_TRUE(runCmd(trw, "FileName image.trw\nName grey\n")) << trw.getErrorMessage().toStdString();
    const QByteArray file = contents(QStringLiteral("image.trw"));
    const int at = file.indexOf("HeaderLength");
    ASSERT_GE(at, 0);
    // The key has 12 characters. The number is taken from the 16 bytes behind it, cut at the first
    // line end so that the next entry does not spoil the conversion.
    const int headerLength = file.mid(at + 12, 16).trimmed().split('\n').front().trimmed().toInt();
    ASSERT_GT(headerLength, 0);
    EXPECT_EQ(headerLength % 512, 0);
    // 10 * 20 * 30 voxels of one byte each follow the header, with nothing after them.
    EXPECT_EQ(file.size(), headerLength + 6000);
    const QByteArray header = file.left(headerLength);
    // Each entry is searched with its line end, so that "Nx 10" does not match a longer number
    // such as 100.
    for (const char* line : {"Nx 10\n", "Ny 20\n", "Nz 30\n", "Image1:Types uint8\n", "NamesOfImages grey\n",
                             "TufVersion TRW1\n", "VoxelLength 1e-06\n", "NumberOfImages 1\n", "EntriesOfImages 1\n",
                             "Image1:Names grey\n", "Image1:Grids center\n", "Image1:Units grayval\n",
                             "TessaroEdition 2017\n"})
        EXPECT_TRUE(header.contains(line)) << line;
    // Local date and time, two blanks apart.
    const QRegularExpression date(QStringLiteral("(^|\n)DateOfCreation \\d\\d\\.\\d\\d\\.\\d\\d  \\d\\d:\\d\\d:\\d\\d\n"));
    EXPECT_TRUE(date.match(QString::fromLatin1(header)).hasMatch()) << header.toStdString();

    QString out;
    // The script finds the header length by itself and reshapes the rest as (30, 20, 10), which
    // means x runs fastest and z slowest in the file.
    if (!python(QStringLiteral(
                    "import sys, numpy as np\n"
                    "raw = open(sys.argv[1], 'rb').read()\n"
                    "i = raw.index(b'HeaderLength')\n"
                    "n = int(raw[i + 12:raw.index(b'\\n', i)].strip())\n"
                    "v = np.frombuffer(raw[n:], dtype=np.uint8).reshape(30, 20, 10)\n"
                    "z, y, x = np.indices(v.shape)\n"
                    "print(int(np.array_equal(v, (x * 7 + y * 3 + z * 11) % 256)))\n"),
                {QStringLiteral("image.trw")}, out, "numpy"))
        GTEST_SKIP() << "python3 numpy is not installed";
    EXPECT_EQ(out, QStringLiteral("1"));
}

// The export announces itself on the console before it warns about 16-bit data.
TEST_F(ImageExportTest, SixteenBitStackWarnsAfterItsConsoleLine)
{
    const struct
    {
        bool wide;
        bool warned;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        loadImage(2, 2, 1, c.wide, [](int x, int y, int) { return x + y; });
        Save2DImagesCmd slices;
        testing::internal::CaptureStdout();
        // The result is kept and asserted only after the capture has ended. An early return would
        // leave stdout captured, and the next capture would abort.
        const bool ok = runCmd(slices, "Direction X\nFileNames wide_\nMinimum 0\nMaximum 1\n");
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << slices.getErrorMessage().toStdString();
        EXPECT_TRUE(QFile::exists(QStringLiteral("wide_X00002.png")));
        // Without a window the box is its console block: once for the stack.
        const std::string box = "** Warning **\n Save 2D-Images\n"
                                " Attention 16bit data is sampled to 8bit in exported PNG stack!\n";
        const std::size_t warning = out.find(box);
        const std::size_t line = out.find("dir: X, size: (2,2,1).\n");
        // This must hold before the order is compared, since npos is the largest value and would
        // make the comparison meaningless.
        ASSERT_NE(line, std::string::npos) << out;
        EXPECT_EQ(warning != std::string::npos, c.warned) << out;
        if (c.warned) {
            EXPECT_LT(line, warning) << out;
            // Two slices are exported, so a warning given per slice would be found a second time
            // here.
            EXPECT_EQ(out.find(box, warning + 1), std::string::npos) << out;
        }
    }
}

// A cancel is seen after a slice is filled and before it is saved: that
// slice and the later ones are not written.
TEST_F(ImageExportTest, CancelledSliceExportWritesNoSlice)
{
    loadImage(3, 3, 3, false, [](int x, int y, int z) { return x + y + z; });
    Save2DImagesCmd slices;
    {
        // The cancel object lives for this one run only; the inner scope ends it before the
        // results are checked.
        PressedCancel cancel;
        EXPECT_FALSE(runCmd(slices, "Direction Y\nFileNames cut_\nMinimum 0\nMaximum 2\n"));
    }
    EXPECT_EQ(slices.getErrorMessage(), QStringLiteral("Save 2D-images was cancelled!"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(QFile::exists(QStringLiteral("cut_Y%1.png").arg(i, 5, 10, QLatin1Char('0')))) << i;
}

TEST_F(ImageExportTest, PilReadsTheSlicesOfEachDirection)
{
    // The offset 255 tells cutting from rounding: the origin holds 255 and must become 0, where
    // rounding 255 / 256 would give 1. The largest value, 17195, stays within 16 bits.
    const auto pattern = [](int x, int y, int z) { return x * 4000 + y * 300 + z * 20 + 255; };
    loadImage(5, 4, 3, true, pattern);
    const struct
    {
        const char* direction;
        // The picture size follows from the two axes left over in the 5 x 4 x 3 image: an X slice
        // shows y across and z down, so it is 4 wide and 3 high.
        int count, width, height;
    } cases[] = {{"X", 5, 4, 3}, {"Y", 4, 5, 3}, {"Z", 3, 5, 4}};
    for (const auto& c : cases) {
        Save2DImagesCmd slices;
        const QString block = QStringLiteral("Direction %1\nFileNames out_\nMinimum 0\nMaximum 2\n").arg(c.direction);
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid while runCmd reads it.
        ASSERT_TRUE(runCmd(slices, block.toLatin1().constData())) << slices.getErrorMessage().toStdString();
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(QFile::exists(QStringLiteral("out_%1%2.png").arg(c.direction).arg(i, 5, 10, QLatin1Char('0'))));
        // X and Y have more than three slices, so a fourth file would mean that the maximum was
        // ignored.
        EXPECT_FALSE(QFile::exists(QStringLiteral("out_%1%2.png").arg(c.direction).arg(4, 5, 10, QLatin1Char('0'))));

        QString out;
        // The script expects the high byte of each 16-bit value in all three colour channels and
        // full opacity. The transpose turns the array's first remaining axis into the picture's
        // width.
        if (!python(QStringLiteral(
                        "import sys, numpy as np\n"
                        "from PIL import Image\n"
                        "d = sys.argv[1]\n"
                        "x, y, z = np.indices((5, 4, 3))\n"
                        "v = ((x * 4000 + y * 300 + z * 20 + 255) >> 8).astype(np.uint8)\n"
                        "ok = True\n"
                        "for i in range(3):\n"
                        "    im = Image.open('out_%s%05d.png' % (d, i + 1)).convert('RGBA')\n"
                        "    a = np.asarray(im)\n"
                        "    s = {'X': v[i, :, :], 'Y': v[:, i, :], 'Z': v[:, :, i]}[d].T\n"
                        "    ok &= a.shape == s.shape + (4,)\n"
                        "    ok &= all(np.array_equal(a[..., k], s) for k in range(3)) and (a[..., 3] == 255).all()\n"
                        "print(int(ok), a.shape[1], a.shape[0])\n"),
                    {QString::fromLatin1(c.direction)}, out, "PIL"))
            GTEST_SKIP() << "python3 PIL is not installed";
        EXPECT_EQ(out, QStringLiteral("1 %1 %2").arg(c.width).arg(c.height)) << c.direction;
    }
}

}  // namespace
}  // namespace tessaro
