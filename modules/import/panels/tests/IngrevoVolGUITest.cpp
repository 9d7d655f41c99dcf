#include "modules/import/panels/IngrevoVolGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/macros/MacroFile.h"
#include "app/scripting/ScriptingCommandTable.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/TSTufLib/TufFile.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/widgets/EditRangeSlider.h"
#include "modules/import/commands/tests/ImportTestSupport.h"
#include "modules/import/TadImport.h"
#include "modules/import/commands/IngrevoCmd.h"
#include "modules/import/widgets/MultiThresholdSubwidget.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "structure/files/Histogram.h"
#include "structure/files/VolumeFile.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

namespace tessaro {
namespace {

using importtest::testPath;

class IngrevoVolGUITest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        testing::DefaultsProjectTest::SetUp();
        SettingsStore::instance().startupSettings.clear();
        TS::instance().deleteVG();
    }
    void TearDown() override
    {
        TS::instance().deleteVG();
        GrayValueImage::clear();
    }

    // Runs act on the next modal dialog once it shows.
    static void onModalDialog(std::function<void(QWidget*)> act)
    {
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                timer->stop();
                timer->deleteLater();
                act(dialog);
            }
        });
        timer->start();
    }

    // Rejects and counts every modal dialog while it lives, for calls that
    // must open none (a dialog left open would block the call).
    struct DialogGuard
    {
        DialogGuard()
        {
            timer.setInterval(10);
            QObject::connect(&timer, &QTimer::timeout, [this] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    ++opened;
                    dialog->reject();
                }
            });
            timer.start();
        }
        QTimer timer;
        int opened = 0;
    };

    static void writeText(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    static void writeBytes(const QString& path, const QByteArray& bytes) { writeText(path, bytes); }

    static std::array<int, 3> extents(IngrevoVolGUI& p)
    {
        return {p.extentBox(0)->value(), p.extentBox(1)->value(), p.extentBox(2)->value()};
    }
    static std::array<int, 2> crop(IngrevoVolGUI& p, int axis)
    {
        return {p.cropRange(axis)->lowValue(), p.cropRange(axis)->highValue()};
    }

    testing::BoxLog boxes;
    testing::ScriptedFileDialogs files;
};

TEST_F(IngrevoVolGUITest, KindComesFromTheTextAfterTheLastDotLowerCased)
{
    const std::pair<const char*, VolFileType> cases[] = {
        {"sample.leS", VolFileType::Les}, {"a.b.raw", VolFileType::Raw},  {"x.REK", VolFileType::Rek},
        {"x.tiff", VolFileType::Image},   {"x.png", VolFileType::Image},  {"x.clbS", VolFileType::Clbs},
        {"x.lbS", VolFileType::Lbs},      {"x.t32", VolFileType::T32},    {"x.trw", VolFileType::Trw},
        {"x.vgi", VolFileType::Vgi},      {"x.txm", VolFileType::Txm},    {"x.am", VolFileType::Am},
        {"x.foo", VolFileType::Other},    {"dir.raw/noext", VolFileType::Other}};
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(int(IngrevoVolGUI::fileTypeOfPath(QString::fromLatin1(name))), int(kind)) << name;
    EXPECT_EQ(int(IngrevoVolGUI::fileTypeOf(QStringLiteral("*"))), int(VolFileType::Other));
}

// The group title, the rows each kind hides and the header size it sets
// (-1: left as it was).
TEST_F(IngrevoVolGUITest, EachKindShowsItsParameterRows)
{
    using K = VolFileType;
    const struct
    {
        K kind;
        const char* title;
        bool header, format, image, zAxis;
        int headerSize;
    } cases[] = {
        {K::Other, "*.* Parameters", true, true, false, true, -1},
        {K::Dat, "DAT Parameters", true, true, false, true, -1},
        {K::Vol, "VOL Parameters", true, true, false, true, -1},
        {K::Raw, "RAW Parameters", true, false, false, true, -1},
        {K::Rek, "REK Parameters", true, false, false, true, 2048},
        {K::Vox, "VOX Parameters", false, false, false, true, 2048},
        {K::Vgi, "VGI Parameters", false, false, false, true, -1},
        {K::Lbs, "LBS Parameters", false, false, false, true, -1},
        {K::Clbs, "CLBS Parameters", false, false, false, true, -1},
        {K::Image, "Image Parameters", false, false, true, false, -1},
        {K::Iass, "IASS Parameters", false, false, false, true, -1},
        {K::Tst, "TST Parameters", false, false, false, true, -1},
        {K::Les, "LES Parameters", false, false, false, true, -1},
        {K::T32, "T32 Parameters", false, false, false, true, -1},
        {K::Am, "AM Parameters", false, false, false, true, 0},
        {K::Trw, "TRW Parameters", true, false, false, true, -1},
        {K::Txm, "TXM Parameters", true, false, false, true, -1},
    };
    IngrevoVolGUI panel;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        panel.resetPanel();
        panel.headerSizeBox()->setValue(7);
        panel.showParametersFor(c.kind);
        EXPECT_EQ(panel.parameterGroup()->title(), QString::fromLatin1(c.title));
        EXPECT_EQ(!panel.headerSizeBox()->isHidden(), c.header);
        EXPECT_EQ(!panel.formatBox()->isHidden(), c.format);
        EXPECT_EQ(!panel.imageNameEdit()->isHidden(), c.image);
        EXPECT_EQ(!panel.firstImageBox()->isHidden(), c.image);
        EXPECT_EQ(!panel.allFilesBox()->isHidden(), c.image);
        EXPECT_EQ(!panel.extentBox(2)->isHidden(), c.zAxis);
        EXPECT_EQ(panel.headerSizeBox()->value(), c.headerSize < 0 ? 7 : c.headerSize);
    }
}

TEST_F(IngrevoVolGUITest, FreshPanelShowsZerosAndTheFilterTable)
{
    IngrevoVolGUI panel;
    EXPECT_EQ(extents(panel), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("0"));
    EXPECT_EQ(panel.unitBox()->currentIndex(), 0);
    EXPECT_EQ(panel.parameterGroup()->title(), QStringLiteral("*.* Parameters"));
    EXPECT_EQ(panel.dialogFilter(), QStringLiteral("All Files (*.*)"));
    EXPECT_EQ(panel.fileLabel()->text(), QStringLiteral("<no file selected>"));
    EXPECT_FALSE(panel.loadButton()->isEnabled());
    EXPECT_FALSE(panel.importButton()->isEnabled());

    const QStringList filters = IngrevoVolGUI::fileFilters();
    ASSERT_GE(filters.size(), 17);
    EXPECT_EQ(filters[1], QStringLiteral("Volume Graphics Info (*.vgi)"));
    EXPECT_EQ(filters[12], QStringLiteral("Zeiss 3D image (*.txm)"));
    EXPECT_TRUE(filters.contains(QStringLiteral("PNG Image File (*.png)")));
    EXPECT_EQ(filters.mid(filters.size() - 4),
              (QStringList{QStringLiteral("TIF Image File (*.tiff)"), QStringLiteral("Dat File (*.dat)"),
                           QStringLiteral("S-Field File (*.lbS)"), QStringLiteral("Compressed S-Field File (*.clbS)")}));
    EXPECT_EQ(panel.fileTypeBox()->count(), filters.size());
}

TEST_F(IngrevoVolGUITest, ExtentsVoxelLengthAndUnitCarryOverThroughTheStartupSettings)
{
    {
        IngrevoVolGUI panel;
        panel.extentBox(0)->setValue(300);
        EXPECT_EQ(crop(panel, 0), (std::array<int, 2>{0, 300}));
        EXPECT_EQ(panel.extentBox(0)->toolTip(),
                  QStringLiteral("The total number of voxels in x-direction is   300.\nThe cropped number of voxels in "
                                 "x-direction is 300."));
        panel.voxelLengthEdit()->setText(QStringLiteral("2e-06"));
        panel.unitBox()->setCurrentIndex(2);
        EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("2"));
        panel.unitBox()->setCurrentIndex(0);
        EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("2e-06"));
        panel.unitBox()->setCurrentIndex(1);
        EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("0.002"));
        panel.storeState();
    }
    IngrevoVolGUI again;
    EXPECT_EQ(extents(again), (std::array<int, 3>{300, 0, 0}));
    EXPECT_EQ(again.unitBox()->currentIndex(), 1);
    EXPECT_EQ(again.voxelLengthEdit()->text(), QStringLiteral("0.002"));
}

TEST_F(IngrevoVolGUITest, VgiFileGivesExtentsVoxelLengthRegionAndItsDataFile)
{
    writeBytes(testPath("data.raw"), QByteArray(10 * 20 * 30, '\0'));
    writeText(testPath("scan.vgi"), "[file1]\nsize = 10 20 30\nName = data.raw\n[geometry]\nresolution = 0.5 0.5 0.5\n"
                                    "unit = mm\nRegionOfInterestStart = 0 0 0\nRegionOfInterestEnd = 9 19 29\n"
                                    "datatype = int\n");
    IngrevoVolGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("scan.vgi")));
    EXPECT_EQ(extents(panel), (std::array<int, 3>{10, 20, 30}));
    EXPECT_FALSE(panel.extentBox(0)->isEnabled());
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("0.0005"));
    EXPECT_EQ(int(panel.kind()), int(VolFileType::Raw));
    EXPECT_EQ(panel.parameterGroup()->title(), QStringLiteral("RAW Parameters"));
    EXPECT_EQ(panel.fileLabel()->text(), testPath("data.raw"));
    EXPECT_EQ(panel.formatBox()->currentIndex(), 1);
    // Zero-based input becomes one-based: 1 ... n.
    EXPECT_EQ(crop(panel, 0), (std::array<int, 2>{1, 10}));
    EXPECT_EQ(crop(panel, 1), (std::array<int, 2>{1, 20}));
    EXPECT_EQ(crop(panel, 2), (std::array<int, 2>{1, 30}));
    EXPECT_TRUE(panel.loadButton()->isEnabled());
    EXPECT_FALSE(boxes.text().contains(QStringLiteral("** Warning **"))) << boxes.text().toStdString();
}

TEST_F(IngrevoVolGUITest, VgiFaultsWarnAndKeepReading)
{
    writeBytes(testPath("data.raw"), QByteArray(10 * 10 * 10, '\0'));
    struct Case
    {
        const char* lines;
        const char* warning;
        std::vector<double> thresholds;  // written to the threshold block, none when empty
        std::array<int, 2> cropX;
    };
    const Case cases[] = {
        {"NumberOfThresholds = 2\nThresholds = 100 200 300\n",
         "Number of Thresholds and given Thresholds differ in vgi file!", {}, {0, 10}},
        {"NumberOfThresholds = 2\nThresholds = 100 200\n", nullptr, {100, 200}, {0, 10}},
        {"Thresholds = 100  200\n", "Not able to read Thresholds from vgi file!", {100, 0, 200}, {0, 10}},
        {"RegionOfInterestStart = 2 2 2\nRegionOfInterestEnd = 15 5 5\n", "Area of interest is not consistent.", {},
         {2, 10}},
        {"RegionOfInterestStart = 2 2\nRegionOfInterestEnd = 5 5 5\n",
         "Not able to read RegionOfInterestStart from vgi file!", {}, {0, 10}},
        {"unit = nm\n", "Found unit 'nm' in file", {}, {0, 10}},
    };
    for (const Case& c : cases) {
        SettingsStore::instance().current.remove(QStringLiteral("Ingrevo:Threshold"));
        writeText(testPath("t.vgi"),
                  QByteArray("size = 10 10 10\nresolution = 2\nunit = mm\nName = data.raw\n") + (c.lines[0] ? c.lines : ""));
        boxes.clear();
        IngrevoVolGUI panel;
        ASSERT_TRUE(panel.chooseFile(testPath("t.vgi"))) << c.lines;
        if (c.warning)
            EXPECT_TRUE(boxes.text().contains(QLatin1String(c.warning))) << c.lines << boxes.text().toStdString();
        else
            EXPECT_FALSE(boxes.text().contains(QStringLiteral("** Warning **"))) << c.lines << boxes.text().toStdString();
        EXPECT_EQ(crop(panel, 0), c.cropX) << c.lines;
        std::vector<double> thresholds;
        std::vector<ConstituentMaterial> materials;
        readThresholdSettings(thresholds, materials);
        EXPECT_EQ(thresholds, c.thresholds) << c.lines;
    }
    // The nm resolution stays metres.
    IngrevoVolGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("t.vgi")));
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("2"));

    // Neither resolution nor unit: the length is 0 and the empty unit is reported.
    writeText(testPath("bare.vgi"), "size = 10 10 10\nName = data.raw\n");
    boxes.clear();
    IngrevoVolGUI bare;
    ASSERT_TRUE(bare.chooseFile(testPath("bare.vgi")));
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("Found unit '' in file"))) << boxes.text().toStdString();
    EXPECT_EQ(bare.voxelLengthEdit()->text(), QStringLiteral("0"));
}

TEST_F(IngrevoVolGUITest, VgiWithoutSizeOrDataFileFailsWithExtentsEditable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"size 10 10 10\nName = data.raw\n", "Equal sign (size) missing in vgi file!"},
        {"size = 10 x 10\nName = data.raw\n", "Not able to read file dimensions from file!"},
        {"size = 10 10 10\n", "Read Error"},
    };
    for (const auto& [text, warning] : cases) {
        writeText(testPath("bad.vgi"), text);
        boxes.clear();
        IngrevoVolGUI panel;
        panel.chooseFile(testPath("bad.vgi"));
        EXPECT_TRUE(boxes.text().contains(QLatin1String(warning))) << text << boxes.text().toStdString();
        EXPECT_TRUE(panel.extentBox(0)->isEnabled()) << text;
        EXPECT_EQ(panel.parameterGroup()->title(), QStringLiteral("VGI Parameters")) << text;
    }
}

// Says OK to every question, as a user who wants to search elsewhere.
class AnswerOk : public MessageBoxHost
{
public:
    AnswerOk() : m_saved(MessageBoxHost::instance())
    {
        MessageBoxHost::install(this);
        Config::instance().setMode(true, true);
    }
    ~AnswerOk() override
    {
        Config::instance().setMode(false, false);
        MessageBoxHost::install(m_saved);
    }
    AnswerOk(const AnswerOk&) = delete;
    AnswerOk& operator=(const AnswerOk&) = delete;

    bool canShowBox() const override { return true; }
    unsigned int showBox(int, QWidget*, const QString& title, const QString& text, unsigned int buttons,
                         unsigned int defaultButton, bool) override
    {
        shown << title + QStringLiteral("|") + text;
        return (buttons & MsgOk) ? unsigned(MsgOk) : defaultButton;
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}

    QStringList shown;

private:
    MessageBoxHost* m_saved;
};

// A data file found nowhere near: the chooser starts in the .vgi's folder.
TEST_F(IngrevoVolGUITest, VgiDataFileSearchStartsInTheVgiFolder)
{
    QDir().mkpath(testPath("scans"));
    QDir().mkpath(testPath("elsewhere"));
    writeBytes(testPath("elsewhere/data.raw"), QByteArray(4 * 4 * 4, '\0'));
    writeText(testPath("scans/scan.vgi"), "size = 4 4 4\nName = lost/data.raw\nresolution = 1\nunit = um\n");
    files.answers << testPath("elsewhere/data.raw");
    AnswerOk answers;
    IngrevoVolGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("scans/scan.vgi")));
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_TRUE(answers.shown[0].startsWith(QStringLiteral("Ingrevo|Did not find the corresponding file")));
    EXPECT_EQ(files.asked(), QStringList{QStringLiteral("Choose File Name|3D Volume data (*.raw)")});
    EXPECT_EQ(files.startFolders, QStringList{QFileInfo(testPath("scans/scan.vgi")).absolutePath()});
    EXPECT_EQ(panel.fileLabel()->text(), testPath("elsewhere/data.raw"));
    EXPECT_EQ(extents(panel), (std::array<int, 3>{4, 4, 4}));
}

QByteArray rekFile(int nx, int ny, int nz, float micrometres, int extra)
{
    QByteArray bytes(2048 + nx * ny * nz + extra, '\0');
    const auto put16 = [&](int offset, int v) {
        bytes[offset] = char(v & 0xff);
        bytes[offset + 1] = char((v >> 8) & 0xff);
    };
    put16(0, nx);
    put16(2, ny);
    put16(6, nz);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &micrometres, sizeof bits);
    for (int k = 0; k < 4; ++k)
        bytes[584 + k] = char((bits >> (8 * k)) & 0xff);
    return bytes;
}

TEST_F(IngrevoVolGUITest, RekHeaderGivesExtentsOnlyWhenTheFileLengthFits)
{
    writeBytes(testPath("a.rek"), rekFile(10, 12, 14, 2.5f, 0));
    IngrevoVolGUI panel;
    panel.fileTypeBox()->setCurrentIndex(0);
    ASSERT_TRUE(panel.chooseFile(testPath("a.rek")));
    EXPECT_EQ(panel.parameterGroup()->title(), QStringLiteral("REK Parameters"));
    EXPECT_EQ(panel.headerSizeBox()->value(), 2048);
    EXPECT_EQ(extents(panel), (std::array<int, 3>{10, 12, 14}));
    EXPECT_FALSE(panel.extentBox(2)->isEnabled());
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("2.5e-06"));

    writeBytes(testPath("b.rek"), rekFile(10, 12, 14, 4.0f, 1));
    boxes.clear();
    ASSERT_TRUE(panel.chooseFile(testPath("b.rek")));
    EXPECT_TRUE(panel.extentBox(0)->isEnabled());
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("Can not read size from *.rek file, give the size manually!")));
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("4e-06"));

    writeBytes(testPath("c.rek"), QByteArray(100, '\0'));
    boxes.clear();
    ASSERT_TRUE(panel.chooseFile(testPath("c.rek")));
    EXPECT_EQ(panel.headerSizeBox()->value(), 0);
    EXPECT_TRUE(panel.extentBox(0)->isEnabled());
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("Can not read size from *.rek file!")));
}

TEST_F(IngrevoVolGUITest, AmHeaderOffersTheMeanSpacingAndWarnsWhenTheyDiffer)
{
    const auto am = [](const char* box) {
        return QByteArray("# AmiraMesh BINARY-LITTLE-ENDIAN 2.1\n\ndefine Lattice 10 10 10\n\nParameters {\n"
                          "    BoundingBox ") + box + ",\n}\n\nLattice { byte Labels } @1(HxByteRLE,16)\n\n@1\n"
               + QByteArray(16, '\0');
    };
    writeBytes(testPath("even.am"), am("0 20 0 20 0 20"));
    writeBytes(testPath("uneven.am"), am("0 20 0 20 0 23"));
    IngrevoVolGUI panel;
    boxes.clear();
    ASSERT_TRUE(panel.chooseFile(testPath("even.am")));
    EXPECT_EQ(extents(panel), (std::array<int, 3>{10, 10, 10}));
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("2e-06"));
    EXPECT_FALSE(boxes.text().contains(QStringLiteral("Different voxel lengths"))) << boxes.text().toStdString();

    boxes.clear();
    ASSERT_TRUE(panel.chooseFile(testPath("uneven.am")));
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("2.1e-06"));
    EXPECT_TRUE(boxes.text().contains(testing::BoxLog::box(
        "Warning", "Warning",
        "VolumeFileAM: Different voxel lengths: hx = 2 um, hy = 2 um, hz = 2.3 um - using average length of 2.1 um!\n")))
        << boxes.text().toStdString();
}

// Text and IASS files give a voxel length only where they carry one; the
// others keep the panel's 1 um.
TEST_F(IngrevoVolGUITest, LesAndIassHeadersGiveTheLengthTheyCarry)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* length;
    } cases[] = {
        {"spaced.les", "2 1 1 3e-06\n0\n1\n", "3e-06"},
        {"three.les", "2 1 1 4e-06 5e-06 6e-06\n0\n1\n", "4e-06"},
        {"plain.les", "2 1 1\n0\n1\n", "1e-06"},
        {"spaced.iass", "x\n# TYPE: GREY_8\n# SPACING: 2.5e-06 2.5e-06 2.5e-06\n2 1 1\n\x05\x06", "2.5e-06"},
        {"plain.iass", "x\n# TYPE: GREY_8\n2 1 1\n\x05\x06", "1e-06"},
    };
    for (const auto& c : cases) {
        writeBytes(testPath(c.name), c.bytes);
        IngrevoVolGUI panel;
        ASSERT_TRUE(panel.chooseFile(testPath(c.name))) << c.name;
        EXPECT_EQ(extents(panel), (std::array<int, 3>{2, 1, 1})) << c.name;
        EXPECT_EQ(panel.voxelLengthEdit()->text(), QLatin1String(c.length)) << c.name;
    }
}

TEST_F(IngrevoVolGUITest, VoxHeaderGivesExtentsAndMillimetreSpacing)
{
    writeText(testPath("a.vox"), "VOX header line\n0.004 0.004 0.004\n7 8 9\n");
    IngrevoVolGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("a.vox")));
    EXPECT_EQ(panel.parameterGroup()->title(), QStringLiteral("VOX Parameters"));
    EXPECT_EQ(extents(panel), (std::array<int, 3>{7, 8, 9}));
    EXPECT_FALSE(panel.extentBox(1)->isEnabled());
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("4e-06"));

    writeText(testPath("b.vox"), "only one line");
    boxes.clear();
    ASSERT_TRUE(panel.chooseFile(testPath("b.vox")));
    EXPECT_TRUE(panel.extentBox(1)->isEnabled());
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("Read Error")));
}

TEST_F(IngrevoVolGUITest, TrwHeaderGivesExtentsHeaderLengthAndVoxelLength)
{
    // The container's own header length is the offset of the grey values.
    int dataOffset = 0;
    {
        SettingsMap header;
        header.put(QStringLiteral("Nx"), 11);
        header.put(QStringLiteral("Ny"), 12);
        header.put(QStringLiteral("Nz"), 13);
        header.put(QStringLiteral("VoxelLength"), 7e-07);
        TufFile container(testPath("a.trw"));
        container.setHeader(header);
        ASSERT_NE(container.openTyped(TufFile::writeMode, "TRW1"), nullptr) << container.getErrorMessage();
        ASSERT_TRUE(container.close());
        TufFile reading(testPath("a.trw"));
        ASSERT_NE(reading.open(TufFile::readMode), nullptr);
        dataOffset = reading.getHeaderLength();
        ASSERT_GT(dataOffset, 0);
    }
    IngrevoVolGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("a.trw")));
    EXPECT_EQ(panel.parameterGroup()->title(), QStringLiteral("TRW Parameters"));
    EXPECT_EQ(extents(panel), (std::array<int, 3>{11, 12, 13}));
    EXPECT_FALSE(panel.extentBox(0)->isEnabled());
    EXPECT_EQ(crop(panel, 2), (std::array<int, 2>{0, 13}));
    EXPECT_EQ(panel.headerSizeBox()->value(), dataOffset);
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("7e-07"));

    writeText(testPath("b.trw"), "not a container");
    boxes.clear();
    ASSERT_TRUE(panel.chooseFile(testPath("b.trw")));
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("Could not open file!")));
    EXPECT_TRUE(panel.extentBox(0)->isEnabled());
}

TEST_F(IngrevoVolGUITest, ImageFileShowsImageRowsAndTypeChangeForgetsTheFile)
{
    QImage image(6, 4, QImage::Format_Grayscale8);
    image.fill(7);
    ASSERT_TRUE(image.save(testPath("slice0001.png")));
    IngrevoVolGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("slice0001.png")));
    EXPECT_EQ(panel.parameterGroup()->title(), QStringLiteral("Image Parameters"));
    EXPECT_EQ(extents(panel), (std::array<int, 3>{6, 4, 1}));
    EXPECT_TRUE(panel.extentBox(2)->isHidden());
    EXPECT_FALSE(panel.imageNameEdit()->isHidden());
    EXPECT_EQ(panel.imageNameEdit()->text(), testPath("slice0001.png"));
    panel.allFilesBox()->setChecked(true);
    EXPECT_TRUE(panel.imageNameEdit()->isHidden());
    EXPECT_TRUE(panel.firstImageBox()->isHidden());
    EXPECT_FALSE(panel.allFilesBox()->isHidden());

    panel.fileTypeBox()->setCurrentIndex(2);
    EXPECT_EQ(panel.fileLabel()->text(), QStringLiteral("<no file selected>"));
    EXPECT_FALSE(panel.loadButton()->isEnabled());
    EXPECT_EQ(panel.parameterGroup()->title(), QStringLiteral("RAW Parameters"));
    EXPECT_TRUE(panel.formatBox()->isHidden());
    EXPECT_TRUE(panel.imageNameEdit()->isHidden());
    EXPECT_FALSE(panel.extentBox(2)->isHidden());
}

// The stand-in conversion script beside the test reads the ".txm" text: the
// extents and voxel length of the container to write, or "fail".
class IngrevoVolGUITxmTest : public IngrevoVolGUITest
{
protected:
    void SetUp() override
    {
        IngrevoVolGUITest::SetUp();
        addScriptingCommands();
    }
    static QString script() { return getInstallationFolder() + QStringLiteral("/Python/tsmodules/ImportTXM.py"); }
};

TEST_F(IngrevoVolGUITxmTest, TxmFileIsConvertedBesideItAndReadAsTrw)
{
    writeText(testPath("scan.v1.txm"), "4 3 2 2.5e-06");
    IngrevoVolGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("scan.v1.txm")));
    EXPECT_EQ(panel.parameterGroup()->title(), QStringLiteral("TXM Parameters"));
    EXPECT_TRUE(boxes.text().contains(testing::BoxLog::box(
        "Information", QStringLiteral("Ingrevo"),
        QStringLiteral("At the moment this is not a direct import of the *.txm file.\nThe file is converted to *.trw "
                       "and placed next to the original file.Using import/load the converted *.trw-file is loaded."))))
        << boxes.text().toStdString();
    SettingsMap& map = SettingsStore::instance().current;
    EXPECT_EQ(map.getString(QStringLiteral("Tessaro:ExecutePython:FileName")), script());
    EXPECT_EQ(map.getString(QStringLiteral("Tessaro:ExecutePython:") + makeIdentifierFromFileName(script()) +
                            QStringLiteral(":TXMPath")),
              QFileInfo(testPath("scan.v1.txm")).absoluteFilePath());

    // The base name ends at the first dot.
    const QString converted = QFileInfo(testPath("scan_Converted.trw")).absoluteFilePath();
    ASSERT_TRUE(QFileInfo::exists(converted)) << boxes.text().toStdString();
    EXPECT_EQ(extents(panel), (std::array<int, 3>{4, 3, 2}));
    EXPECT_FALSE(panel.extentBox(0)->isEnabled());
    EXPECT_EQ(panel.headerSizeBox()->value(), 512);
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("2.5e-06"));
    EXPECT_TRUE(panel.loadButton()->isEnabled());

    // Load and Import read the converted file.
    std::vector<double> thresholds;
    std::vector<ConstituentMaterial> materials;
    panel.writeCommandParameters(VolFileType::Txm, thresholds, materials, false);
    EXPECT_EQ(map.getString(QStringLiteral("Ingrevo:Import:FileName")), converted);
    EXPECT_TRUE(map.getBool(QStringLiteral("Ingrevo:Import:IsRawFile"), false));
}

TEST_F(IngrevoVolGUITxmTest, FailedConversionWarnsAndLeavesTheExtentsEditable)
{
    writeText(testPath("broken.txm"), "fail");
    IngrevoVolGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("broken.txm")));
    EXPECT_TRUE(boxes.text().contains(testing::BoxLog::box(
        "Warning", QStringLiteral("Ingrevo-Vol"),
        QStringLiteral("The import of ") + testPath("broken.txm") +
            QStringLiteral(" failed!\nCould not convert from *.txm to *.trw format!"))))
        << boxes.text().toStdString();
    // The script's own failure is shown too.
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("cannot read"))) << boxes.text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(testPath("broken_Converted.trw")));
    EXPECT_TRUE(panel.extentBox(0)->isEnabled());
    // The file was chosen: Load and Import stay offered and report the failure themselves.
    EXPECT_TRUE(panel.loadButton()->isEnabled());
    EXPECT_TRUE(panel.importButton()->isEnabled());
}

TEST_F(IngrevoVolGUITest, MissingFileWarns)
{
    IngrevoVolGUI panel;
    EXPECT_FALSE(panel.chooseFile(testPath("none.raw")));
    EXPECT_TRUE(boxes.text().contains(testing::BoxLog::box("Warning", QStringLiteral("Ingrevo-Vol"),
                                                           QStringLiteral("File does not exist."))));
    EXPECT_FALSE(panel.loadButton()->isEnabled());
}

class IngrevoVolGUIRawTest : public IngrevoVolGUITest
{
protected:
    // A 6 x 5 x 4 volume of 8-bit grey values behind a 16-byte header,
    // typed into the panel and cropped to x 1 ... 5, y 0 ... 5, z 1 ... 4.
    void SetUp() override
    {
        IngrevoVolGUITest::SetUp();
        QByteArray bytes(16, 'h');
        for (int i = 0; i < 6 * 5 * 4; ++i)
            bytes.append(char((i * 37) % 256));
        writeBytes(testPath("vol.raw"), bytes);
        panel = std::make_unique<IngrevoVolGUI>();
        ASSERT_TRUE(panel->chooseFile(testPath("vol.raw")));
        panel->extentBox(0)->setValue(6);
        panel->extentBox(1)->setValue(5);
        panel->extentBox(2)->setValue(4);
        panel->cropRange(0)->setValue(1, 5);
        panel->cropRange(2)->setValue(1, 4);
        panel->headerSizeBox()->setValue(16);
        panel->voxelLengthEdit()->setText(QStringLiteral("3e-06"));
    }
    std::unique_ptr<IngrevoVolGUI> panel;
};

TEST_F(IngrevoVolGUIRawTest, ImportBlockRunsTheCommandLikeNumpy)
{
    if (!importtest::pythonHas("numpy"))
        GTEST_SKIP() << "numpy is missing";
    std::vector<double> thresholds{100, 200};
    std::vector<ConstituentMaterial> materials;
    panel->writeCommandParameters(VolFileType::Raw, thresholds, materials, false);
    EXPECT_TRUE(thresholds.empty());

    SettingsMap& map = SettingsStore::instance().current;
    map.push(QStringLiteral("Ingrevo:Import"));
    EXPECT_EQ(map.getString(QStringLiteral("FileName")), testPath("vol.raw"));
    EXPECT_EQ(map.getInt(QStringLiteral("CutStartX")), 2);
    EXPECT_EQ(map.getInt(QStringLiteral("CutLengthX")), 4);
    EXPECT_EQ(map.getInt(QStringLiteral("CutStartY")), 1);
    EXPECT_EQ(map.getInt(QStringLiteral("CutLengthZ")), 3);
    EXPECT_EQ(map.getInt(QStringLiteral("HeaderSize")), 16);
    EXPECT_FALSE(map.getBool(QStringLiteral("IsRawFile")));
    EXPECT_EQ(map.getString(QStringLiteral("VoxelLength")), QStringLiteral("3e-06"));
    EXPECT_EQ(map.getString(QStringLiteral("FloatConversionMode")), QStringLiteral("Auto"));
    map.pop(QStringLiteral("Ingrevo:Import"));

    IngrevoCmd cmd;
    ASSERT_TRUE(Cmd::runInGui(cmd, true, QStringLiteral("Ingrevo"))) << boxes.text().toStdString();
    const VG* grid = TS::instance().getVG();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->nx(), 4);
    ASSERT_EQ(grid->ny(), 5);
    ASSERT_EQ(grid->nz(), 3);
    std::ostringstream ours;
    for (int z = 0; z < grid->nz(); ++z)
        for (int y = 0; y < grid->ny(); ++y)
            for (int x = 0; x < grid->nx(); ++x)
                ours << int(grid->get(x, y, z));
    bool ok = false;
    const std::string reference = importtest::runPython(
        "import numpy as np\n"
        "a = np.fromfile('vol.raw', dtype=np.uint8, offset=16).reshape(4, 5, 6)[1:4, 0:5, 1:5]\n"
        "print(''.join(str(v) for v in np.digitize(a, [100, 200], right=True).ravel()), end='')\n",
        ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ours.str(), reference);
}

TEST_F(IngrevoVolGUIRawTest, RawFileFlagFollowsTheKindAndTheFormat)
{
    const struct
    {
        VolFileType kind;
        const char* format;
        bool raw;
    } cases[] = {{VolFileType::Other, "Int", true}, {VolFileType::Other, "Float", false},
                 {VolFileType::Vol, "Int", true},   {VolFileType::Vol, "Float", false},
                 {VolFileType::Rek, "Float", true}, {VolFileType::Trw, "Float", true},
                 {VolFileType::Raw, "Int", false},  {VolFileType::Dat, "Int", false}};
    SettingsMap& map = SettingsStore::instance().current;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " kind " + std::to_string(int(c.kind)));
        panel->formatBox()->setCurrentText(QLatin1String(c.format));
        ASSERT_EQ(panel->formatBox()->currentText(), QLatin1String(c.format));
        std::vector<double> thresholds;
        std::vector<ConstituentMaterial> materials;
        panel->writeCommandParameters(c.kind, thresholds, materials, false);
        EXPECT_EQ(map.getBool(QStringLiteral("Ingrevo:Import:IsRawFile"), !c.raw), c.raw);
    }
}

TEST_F(IngrevoVolGUIRawTest, HistogramOfTheCutEqualsNumpyBincount)
{
    if (!importtest::pythonHas("numpy"))
        GTEST_SKIP() << "numpy is missing";
    std::vector<double> thresholds;
    std::vector<ConstituentMaterial> materials;
    panel->writeCommandParameters(VolFileType::Raw, thresholds, materials, false);
    const std::shared_ptr<const Histogram> histogram = panel->computeHistogram();
    ASSERT_NE(histogram, nullptr) << boxes.text().toStdString();
    std::ostringstream ours;
    for (int bin = 0; bin < Histogram::coarseBins; ++bin)
        ours << histogram->coarseCount(bin) << ' ';
    bool ok = false;
    const std::string reference = importtest::runPython(
        "import numpy as np\n"
        "a = np.fromfile('vol.raw', dtype=np.uint8, offset=16).reshape(4, 5, 6)[1:4, 0:5, 1:5]\n"
        "print(''.join(str(c) + ' ' for c in np.bincount(a.ravel(), minlength=256)), end='')\n",
        ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ours.str(), reference);
}

TEST_F(IngrevoVolGUITest, FloatVolumeHistogramReportsTheConvertedRange)
{
    QByteArray bytes;
    for (int i = 0; i < 4 * 3 * 2; ++i) {
        const float v = -1.5f + 0.25f * float(i);  // -1.5 ... 4.25
        char raw[4];
        std::memcpy(raw, &v, 4);
        bytes.append(raw, 4);
    }
    writeBytes(testPath("f.vol"), bytes);
    IngrevoVolGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("f.vol")));
    EXPECT_TRUE(panel.extentBox(0)->isEnabled());
    panel.extentBox(0)->setValue(4);
    panel.extentBox(1)->setValue(3);
    panel.extentBox(2)->setValue(2);
    std::vector<double> thresholds;
    std::vector<ConstituentMaterial> materials;
    panel.writeCommandParameters(panel.kind(), thresholds, materials, false);
    boxes.clear();
    ASSERT_NE(panel.computeHistogram(), nullptr) << boxes.text().toStdString();
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("The minimal float value was -1.5 and the coresponding gray value is 0.")))
        << boxes.text().toStdString();
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("The maximal float value was 4.25 and the coresponding gray value is 65535.")));

    // A file too short for its extents has no histogram; Load shows the
    // conversion note of the read, then the failure, and opens no dialog.
    panel.extentBox(2)->setValue(3);
    boxes.clear();
    DialogGuard dialogs;
    bool result = true;
    ASSERT_TRUE(QMetaObject::invokeMethod(&panel, "load", Q_RETURN_ARG(bool, result)));
    EXPECT_FALSE(result);
    EXPECT_EQ(dialogs.opened, 0);
    const QString shown = boxes.text();
    const qsizetype note = shown.indexOf(QStringLiteral("The loaded file contained float values"));
    const qsizetype failure = shown.indexOf(QStringLiteral("Unable to get the histogram of the image!"));
    EXPECT_GE(note, 0) << shown.toStdString();
    EXPECT_GT(failure, note) << shown.toStdString();
}

// Import of a float volume tells the converted range before the image dialog opens.
TEST_F(IngrevoVolGUITest, ImportOfAFloatVolumeReportsTheConvertedRangeBeforeTheImageDialog)
{
    QByteArray bytes;
    for (int i = 0; i < 4 * 3 * 2; ++i) {
        const float v = 2.0f - 0.5f * float(i);  // 2 ... -9.5
        char raw[4];
        std::memcpy(raw, &v, 4);
        bytes.append(raw, 4);
    }
    writeBytes(testPath("g.vol"), bytes);
    IngrevoVolGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("g.vol")));
    panel.extentBox(0)->setValue(4);
    panel.extentBox(1)->setValue(3);
    panel.extentBox(2)->setValue(2);
    panel.formatBox()->setCurrentText(QStringLiteral("Float"));
    panel.voxelLengthEdit()->setText(QStringLiteral("1e-06"));
    qsizetype noteBeforeDialog = -1;
    onModalDialog([&](QWidget* dialog) {
        noteBeforeDialog = boxes.text().indexOf(QStringLiteral(
            "The minimal float value was -9.5 and the coresponding gray value is 0.\nThe maximal float value was 2 and "
            "the coresponding gray value is 65535.\n"));
        qobject_cast<QDialog*>(dialog)->reject();
    });
    boxes.clear();
    bool result = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(&panel, "import", Q_RETURN_ARG(bool, result)));
    EXPECT_TRUE(result);
    EXPECT_GE(noteBeforeDialog, 0) << boxes.text().toStdString();
}

TEST_F(IngrevoVolGUITest, ImageSeriesBlockTakesTheNamePatternAndTheXYCrop)
{
    QImage image(6, 4, QImage::Format_Grayscale8);
    image.fill(9);
    ASSERT_TRUE(image.save(testPath("img0001.png")));
    IngrevoVolGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("img0001.png")));
    panel.imageNameEdit()->setText(testPath("img####.png"));
    panel.cropRange(0)->setValue(2, 5);
    panel.firstImageBox()->setValue(1);
    panel.lastImageBox()->setValue(1);
    std::vector<double> thresholds{50};
    std::vector<ConstituentMaterial> materials;
    panel.writeCommandParameters(VolFileType::Image, thresholds, materials, true);
    SettingsMap& map = SettingsStore::instance().current;
    map.push(QStringLiteral("Ingrevo:GetGrayValueImageSeries"));
    EXPECT_EQ(map.getString(QStringLiteral("FileName")), testPath("img####.png"));
    EXPECT_EQ(map.getInt(QStringLiteral("CutStartX")), 3);
    EXPECT_EQ(map.getInt(QStringLiteral("CutLengthX")), 3);
    EXPECT_EQ(map.getInt(QStringLiteral("CutLengthY")), 4);
    EXPECT_EQ(map.getInt(QStringLiteral("LastImage")), 1);
    EXPECT_FALSE(map.getBool(QStringLiteral("AllFilesInDirectory")));
    EXPECT_EQ(map.getDoubleVector(QStringLiteral("ThresholdValue")), std::vector<double>{50});
    map.pop(QStringLiteral("Ingrevo:GetGrayValueImageSeries"));
}

TEST_F(IngrevoVolGUIRawTest, LoadImportsWithTheThresholdsOfTheDialog)
{
    if (!importtest::pythonHas("numpy"))
        GTEST_SKIP() << "numpy is missing";
    SettingsMap& map = SettingsStore::instance().current;
    map.push(QStringLiteral("Ingrevo:Threshold"));
    map.put(QStringLiteral("ThresholdValue"), std::vector<double>{100, 200});
    map.pop(QStringLiteral("Ingrevo:Threshold"));
    QString title;
    onModalDialog([&title](QWidget* dialog) {
        title = dialog->metaObject()->className();
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Load Image"))
                button->click();
    });
    bool result = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "load", Q_RETURN_ARG(bool, result)));
    EXPECT_TRUE(result) << boxes.text().toStdString();
    EXPECT_EQ(title, QStringLiteral("tessaro::ImageLoadDlg"));
    std::vector<double> thresholds;
    std::vector<ConstituentMaterial> materials;
    readThresholdSettings(thresholds, materials);
    ASSERT_EQ(thresholds, (std::vector<double>{100, 200}));
    const VG* grid = TS::instance().getVG();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->nx(), 4);
    std::ostringstream ours;
    for (int z = 0; z < grid->nz(); ++z)
        for (int y = 0; y < grid->ny(); ++y)
            for (int x = 0; x < grid->nx(); ++x)
                ours << int(grid->get(x, y, z));
    bool ok = false;
    const std::string reference = importtest::runPython(
        "import numpy as np\n"
        "a = np.fromfile('vol.raw', dtype=np.uint8, offset=16).reshape(4, 5, 6)[1:4, 0:5, 1:5]\n"
        "print(''.join(str(v) for v in np.digitize(a, [100, 200], right=True).ravel()), end='')\n",
        ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ours.str(), reference);
}

TEST_F(IngrevoVolGUIRawTest, LoadWithTheThresholdDialogRejectedImportsNothing)
{
    DialogGuard dialogs;
    bool result = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "load", Q_RETURN_ARG(bool, result)));
    EXPECT_TRUE(result) << boxes.text().toStdString();
    EXPECT_EQ(dialogs.opened, 1);
    EXPECT_EQ(TS::instance().getVG(), nullptr);
}

TEST_F(IngrevoVolGUIRawTest, ImportLoadsTheCutAndOpensTheImageDialog)
{
    std::array<int, 3> size{0, 0, 0};
    int sum = -1;
    QString title;
    onModalDialog([&](QWidget* dialog) {
        title = dialog->metaObject()->className();
        size = {GrayValueImage::nx(), GrayValueImage::ny(), GrayValueImage::nz()};
        sum = 0;
        for (int z = 0; z < size[2]; ++z)
            for (int y = 0; y < size[1]; ++y)
                for (int x = 0; x < size[0]; ++x)
                    sum += GrayValueImage::value(x, y, z);
        qobject_cast<QDialog*>(dialog)->reject();
    });
    bool result = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "import", Q_RETURN_ARG(bool, result)));
    EXPECT_TRUE(result);
    EXPECT_EQ(title, QStringLiteral("tessaro::ImageProcessingDlg"));
    EXPECT_EQ(size, (std::array<int, 3>{4, 5, 3}));
    // The cut x 1..4, y 0..4, z 1..3 of the values (i * 37) mod 256.
    int expected = 0;
    for (int z = 1; z < 4; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 1; x < 5; ++x)
                expected += ((x + 6 * (y + 5 * z)) * 37) % 256;
    EXPECT_EQ(sum, expected);
}

TEST_F(IngrevoVolGUIRawTest, ImportRefusesASingleLine)
{
    panel->cropRange(0)->setValue(0, 1);
    panel->cropRange(1)->setValue(0, 1);
    bool result = true;
    ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "import", Q_RETURN_ARG(bool, result)));
    EXPECT_FALSE(result);
    EXPECT_TRUE(boxes.text().contains(
        QStringLiteral("The image must have two or three spatial dimensions for image processing.")));
}

// Four bytes a voxel: a cut-out far beyond any machine's physical memory is
// refused before the command runs.
TEST_F(IngrevoVolGUIRawTest, ImportRefusesACutOutBeyondTheFreeMemory)
{
    for (int a = 0; a < 3; ++a) {
        panel->extentBox(a)->setValue(2000000);
        panel->cropRange(a)->setValue(0, 2000000);
    }
    ASSERT_EQ(panel->cropRange(2)->highValue(), 2000000);
    DialogGuard dialogs;
    bool result = true;
    ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "import", Q_RETURN_ARG(bool, result)));
    EXPECT_FALSE(result);
    EXPECT_EQ(dialogs.opened, 0);
    EXPECT_FALSE(GrayValueImage::hasCurrent());
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("Not enough memory to process the image, use a smaller cut-out.")))
        << boxes.text().toStdString();

    // A cut-out that fits in the free memory at two bytes a voxel but not at
    // four: 0.9 and 1.8 times what is free now, margins for the memory to change meanwhile.
    const std::uint64_t free = freeMemoryKB();
    ASSERT_GT(free, 0u);
    const int depth = int(free * 45 / 100 / 1024) + 1;
    ASSERT_LT(depth, 2000000);
    panel->cropRange(0)->setValue(0, 1024);
    panel->cropRange(1)->setValue(0, 1024);
    panel->cropRange(2)->setValue(0, depth);
    boxes.clear();
    result = true;
    ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "import", Q_RETURN_ARG(bool, result)));
    EXPECT_FALSE(result);
    EXPECT_EQ(dialogs.opened, 0);
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("Not enough memory to process the image, use a smaller cut-out.")))
        << boxes.text().toStdString();
}

// The dimension check is for volume files only: a single line of an image
// stack is loaded and handed to the image-processing dialog.
TEST_F(IngrevoVolGUITest, ImportOfASingleLineOfAnImageStackIsNotRefused)
{
    QImage image(6, 4, QImage::Format_Grayscale8);
    image.fill(9);
    ASSERT_TRUE(image.save(testPath("img0001.png")));
    IngrevoVolGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("img0001.png")));
    panel.imageNameEdit()->setText(testPath("img####.png"));
    panel.cropRange(0)->setValue(0, 1);
    panel.cropRange(1)->setValue(0, 1);
    panel.firstImageBox()->setValue(1);
    panel.lastImageBox()->setValue(1);
    QString title;
    onModalDialog([&title](QWidget* dialog) {
        title = dialog->metaObject()->className();
        qobject_cast<QDialog*>(dialog)->reject();
    });
    bool result = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(&panel, "import", Q_RETURN_ARG(bool, result)));
    EXPECT_TRUE(result);
    EXPECT_FALSE(boxes.text().contains(QStringLiteral("two or three spatial dimensions"))) << boxes.text().toStdString();
    EXPECT_EQ(title, QStringLiteral("tessaro::ImageProcessingDlg")) << boxes.text().toStdString();
}

// The histogram export asks for a result file and hands the cut-out to the
// histogram command; the raw-file flag follows the format for a "vol" suffix
// in any case. (The command writes its own parameters back after the run.)
TEST_F(IngrevoVolGUIRawTest, HistogramExportWritesTheCutOutBlock)
{
    SettingsMap& map = SettingsStore::instance().current;
    const auto block = [&map] {
        map.resetPrefix();
        map.push(QStringLiteral("Ingrevo:Histogram"));
        QStringList entries;
        for (const QString& key : map.keys(false))
            entries << key + QStringLiteral("=") + map.getString(key);
        map.pop(QStringLiteral("Ingrevo:Histogram"));
        return entries;
    };
    const auto exportHistogram = [](IngrevoVolGUI& p) {
        ASSERT_TRUE(QMetaObject::invokeMethod(&p, "exportHistogram"));
    };

    exportHistogram(*panel);  // cancelled: nothing written
    EXPECT_EQ(files.asked(), QStringList{QStringLiteral("Histogramm|Result File (*.tsr)")});
    EXPECT_TRUE(block().isEmpty());

    files.answers << testPath("hist.tsr");
    exportHistogram(*panel);
    const QStringList raw{"DimensionX=6", "CutStartX=2", "CutLengthX=4", "DimensionY=5", "CutStartY=1",
                          "CutLengthY=5", "DimensionZ=4", "CutStartZ=2", "CutLengthZ=3", "HeaderSize=16",
                          "FileName=" + testPath("vol.raw")};
    const QStringList entries = block();
    ASSERT_GE(entries.size(), raw.size() + 1);
    EXPECT_EQ(entries.mid(0, raw.size()), raw);
    EXPECT_TRUE(entries[raw.size()].startsWith(QStringLiteral("ResultFileName=")) &&
                entries[raw.size()].endsWith(QStringLiteral("hist.tsr")))
        << entries[raw.size()].toStdString();

    writeBytes(testPath("f.VOL"), QByteArray(4 * 3 * 2 * 4, '\0'));
    IngrevoVolGUI vol;
    ASSERT_TRUE(vol.chooseFile(testPath("f.VOL")));
    vol.extentBox(0)->setValue(4);
    vol.extentBox(1)->setValue(3);
    vol.extentBox(2)->setValue(2);
    for (const QString& format : {QStringLiteral("Int"), QStringLiteral("Float")}) {
        SCOPED_TRACE(format.toStdString());
        vol.formatBox()->setCurrentText(format);
        ASSERT_EQ(vol.formatBox()->currentText(), format);
        files.answers << testPath(format == QLatin1String("Int") ? "int.tsr" : "float.tsr");
        exportHistogram(vol);
        EXPECT_TRUE(block().contains(format == QLatin1String("Int") ? QStringLiteral("IsRawFile=1")
                                                                   : QStringLiteral("IsRawFile=0")))
            << block().join(' ').toStdString();
    }
}

TEST_F(IngrevoVolGUITest, LoadOfTstRunsTheImportWithoutDialog)
{
    VG grid;
    grid.resize(3, 4, 2);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x)
                grid.set(x, y, z, static_cast<unsigned char>((x + y + z) % 3));
    const auto writer = VolumeFile::create(testPath("s.tst"));
    ASSERT_TRUE(writer && writer->writeStructure(grid, 5e-6));

    IngrevoVolGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("s.tst")));
    EXPECT_EQ(extents(panel), (std::array<int, 3>{3, 4, 2}));
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("5e-06"));
    bool result = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(&panel, "load", Q_RETURN_ARG(bool, result)));
    EXPECT_TRUE(result) << boxes.text().toStdString();
    const VG* loaded = TS::instance().getVG();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->nx(), 3);
    ASSERT_EQ(loaded->nz(), 2);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(loaded->get(x, y, z), grid.get(x, y, z));
}

}  // namespace
}  // namespace tessaro
