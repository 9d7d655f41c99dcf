/*
 * Checks the widget that pairs a *.tad file name with a voxel domain, from the settings map
 * through the edit fields and back. Domains enter by mapToDialog(), showDomain() or chooseFile(),
 * and leave by dialogToMap() or getDomain(). In between, lengths, counts and voxel length must
 * stay consistent while a user edits them in any unit. Real files are written to the test
 * directory where the widget reads or examines them, and BoxLog records the warnings.
 */
#include "gui/generatorwidgets/TadWidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "core/text/TextFormat.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

// The key is passed to the widget on each call, so the same one must be used for writing and for
// reading.
const QString key = QStringLiteral("TADFileName");

// Only joins the path and creates nothing, so it also serves for files that are meant to be
// missing.
QString testPath(const QString& name)
{
    return QString::fromStdString(testing::testDir().string()) + QStringLiteral("/") + name;
}

// A file of one sphere, with the domain or without one.
QString writeTad(const QString& name, const Domain* domain)
{
    // Uses EXPECT throughout because ASSERT needs a function that returns void. After a failure
    // the path is still returned and the test goes on. The file is closed first, so that the
    // widget reads it complete.
    const QString path = testPath(name);
    TadFile file(path);
    EXPECT_TRUE(file.open(0, PresentRelease));
    if (domain) {
        EXPECT_TRUE(file.setDomain(*domain));
    }
    EXPECT_TRUE(file.writeObject(SphereTAD({5e-6, 5e-6, 5e-6}, 2e-6), 1, false));
    EXPECT_TRUE(file.close());
    return path;
}

// The lengths follow from the counts: 10 voxels of 2e-6 make 2e-5.
Domain voxelDomain(int nx, int ny, int nz, double h, std::array<bool, 3> periodic, Vec3<double> origin = {})
{
    Domain d;
    d.setByVoxelNumber(origin, nx, ny, nz, h, periodic);
    return d;
}

// Returns texts and not numbers, so the comparisons also cover the notation: 1e-4 and 0.0001 count
// as different.
std::array<QString, 3> texts(const std::array<QLineEdit*, 3>& edits)
{
    return {edits[0]->text(), edits[1]->text(), edits[2]->text()};
}

using Texts = std::array<QString, 3>;

TEST(TadWidgetTest, MapRoundTripKeepsFileNameAndDomainBlock)
{
    SettingsMap in;
    in.push("Cmd");
    in.put(key, "/data/packing.tad");
    // The values differ between the axes and the periodic flags alternate, so swapped axes cannot
    // pass.
    voxelDomain(10, 20, 30, 2e-6, {true, false, true}, {1e-6, -2e-6, 0.5e-6})
        .write(in, PresentRelease, QStringLiteral("automatic"));

    TadWidget widget;
    EXPECT_TRUE(widget.mapToDialog(in, key));
    EXPECT_EQ(widget.fileName(), QStringLiteral("/data/packing.tad"));
    EXPECT_EQ(texts(widget.countEdits), (Texts{"10", "20", "30"}));
    EXPECT_EQ(texts(widget.lengthEdits), (Texts{"2e-05", "4e-05", "6e-05"}));
    EXPECT_EQ(texts(widget.originEdits), (Texts{"1e-06", "-2e-06", "5e-07"}));
    EXPECT_EQ(widget.voxelLengthEdit->text(), QStringLiteral("2e-06"));
    EXPECT_TRUE(widget.periodicBoxes[0]->isChecked());
    EXPECT_FALSE(widget.periodicBoxes[1]->isChecked());
    EXPECT_TRUE(widget.periodicBoxes[2]->isChecked());

    SettingsMap out;
    out.push("Cmd");
    EXPECT_TRUE(widget.dialogToMap(out, key));
    EXPECT_EQ(out.getString(key), QStringLiteral("/data/packing.tad"));
    // The domain has its own block below the open prefix, so these keys lie in Cmd:Domain.
    out.push("Domain");
    EXPECT_EQ(out.getString("DomainMode"), QStringLiteral("VoxelNumber"));
    EXPECT_EQ(out.getInt("NX"), 10);
    EXPECT_EQ(out.getInt("NY"), 20);
    EXPECT_EQ(out.getInt("NZ"), 30);
    EXPECT_DOUBLE_EQ(out.getDouble("VoxelLength"), 2e-6);
    EXPECT_DOUBLE_EQ(out.getDouble("OriginY"), -2e-6);
    EXPECT_TRUE(out.getBool("PeriodicX"));
    EXPECT_FALSE(out.getBool("PeriodicY"));
    EXPECT_EQ(out.getString("OverlapMode"), QStringLiteral("OverlapMaterial"));
    EXPECT_EQ(out.getInt("HollowMaterialID"), 0);
    EXPECT_FALSE(out.hasError()) << out.errorText().toStdString();
    // Leaves the Domain block, since Domain::read() enters it by itself, just as write() did
    // above.
    out.pop(1);

    // What the widget wrote reads back to the same domain.
    Domain back;
    back.read(out, PresentRelease, QStringLiteral("automatic"));
    EXPECT_EQ(back.getNY(), 20);
    // 30 voxels of 2e-6 give 6e-5.
    EXPECT_DOUBLE_EQ(back.lengths().z, 6e-5);
}

TEST(TadWidgetTest, LengthModeBlockGivesRoundedCounts)
{
    SettingsMap in;
    in.push("Domain");
    // This block gives lengths instead of counts, and the lengths are no exact multiples:
    // 2.0004e-5 / 1e-6 = 20.004 becomes 20, and 9.6 becomes 10.
    in.put("DomainMode", "Length");
    in.put("VoxelLength", 1e-6);
    in.put("LengthX", 1.5e-4);
    in.put("LengthY", 2.0004e-5);
    in.put("LengthZ", 9.6e-6);
    in.pop(1);
    TadWidget widget;
    widget.mapToDialog(in, key);
    EXPECT_EQ(texts(widget.countEdits), (Texts{"150", "20", "10"}));
    EXPECT_EQ(widget.lengthEdits[0]->text(), QStringLiteral("0.00015"));
    // The map holds no file name, which leaves the field empty but does not keep the domain from
    // being read.
    EXPECT_EQ(widget.fileName(), QString());
}

TEST(TadWidgetTest, CheckGivesTheFirstFailingMessage)
{
    const QString tad = writeTad("good.tad", nullptr);
    const QString txt = testPath("notes.txt");
    {
        QFile f(txt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // A folder whose name ends like a valid file, so that the suffix alone cannot satisfy the
    // check.
    QDir().mkpath(testPath("folder.tad"));
    const QString missing = testPath("missing.tad");

    struct Case {
        Domain domain;
        QString file;
        bool ok;
        QString message;
    };
    const Domain good = voxelDomain(4, 4, 4, 1e-6, {});
    // The rows follow the order of the checks: counts, voxel length, empty name, existence,
    // suffix. The text file exists, so it gets as far as the suffix, while the folder already
    // fails as a file.
    const std::vector<Case> cases = {
        {voxelDomain(4, 0, 4, 1e-6, {}), tad, false, "Domain dimensions must be larger than 0"},
        {voxelDomain(4, 4, 4, 0.0, {}), tad, false, "Voxel length must be positive."},
        // The domain is judged before the file.
        {voxelDomain(0, 4, 4, 1e-6, {}), QString(), false, "Domain dimensions must be larger than 0"},
        {good, QString(), false, "No file name given. Choose a *.tad input file."},
        {good, missing, false, "File '" + missing + "'does not exist."},
        {good, testPath("folder.tad"), false, "File '" + testPath("folder.tad") + "'does not exist."},
        {good, txt, false, "File '" + txt + "'is not a *.tad file."},
        {good, tad, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        SettingsMap map;
        map.put(key, c.file);
        c.domain.write(map, PresentRelease, QStringLiteral("automatic"));
        TadWidget widget;
        widget.mapToDialog(map, key);
        // Starts with some text, because an empty string could not show whether check() appends or
        // overwrites.
        QString message = QStringLiteral("before. ");
        EXPECT_EQ(widget.check(message), c.ok);
        // The message is appended to what the host already holds.
        EXPECT_EQ(message, QStringLiteral("before. ") + c.message);
    }
}

TEST(TadWidgetTest, EditsKeepLengthsCountsAndVoxelLengthConsistent)
{
    SettingsMap map;
    voxelDomain(20, 20, 40, 1e-6, {}).write(map, PresentRelease, QStringLiteral("automatic"));
    TadWidget widget;
    widget.mapToDialog(map, key);

    // setText() emits textChanged like typing does, so the dependent fields are already updated on
    // the next line: 1e-4 / 1e-6 = 100.
    widget.lengthEdits[0]->setText("1e-4");
    EXPECT_EQ(texts(widget.countEdits), (Texts{"100", "20", "40"}));
    EXPECT_EQ(widget.voxelLengthEdit->text(), QStringLiteral("1e-06"));

    // A count gives the voxel length; the other axes follow it.
    widget.countEdits[0]->setText("50");
    // The length stays fixed and the voxel length gives way: 1e-4 / 50 = 2e-6. The other axes then
    // get 2e-5 / 2e-6 = 10 and 4e-5 / 2e-6 = 20.
    EXPECT_EQ(widget.voxelLengthEdit->text(), QStringLiteral("2e-06"));
    EXPECT_EQ(texts(widget.countEdits), (Texts{"50", "10", "20"}));
    // The first length keeps the text as typed. Rewriting it as 0.0001 would disturb a user in the
    // middle of an entry.
    EXPECT_EQ(texts(widget.lengthEdits), (Texts{"1e-4", "2e-05", "4e-05"}));

    widget.voxelLengthEdit->setText("4e-6");
    // The lengths are kept again: 1e-4 / 4e-6 = 25, 2e-5 / 4e-6 = 5 and 4e-5 / 4e-6 = 10.
    EXPECT_EQ(texts(widget.countEdits), (Texts{"25", "5", "10"}));

    // Zero, no number, nothing and a negative value all occur while typing. None may reach the
    // division, so the last good counts remain.
    for (const char* bad : {"0", "abc", "", "-1e-6"}) {
        SCOPED_TRACE(bad);
        widget.voxelLengthEdit->setText(bad);
        EXPECT_EQ(texts(widget.countEdits), (Texts{"25", "5", "10"}));
    }
    // Without a usable voxel length a new length changes no count, and a
    // count of 0 gives no voxel length.
    widget.lengthEdits[2]->setText("8e-5");
    EXPECT_EQ(widget.countEdits[2]->text(), QStringLiteral("10"));
    widget.voxelLengthEdit->setText("4e-6");
    // The length typed in the meantime was not lost: once the voxel length is usable again, 8e-5 /
    // 4e-6 gives 20.
    EXPECT_EQ(widget.countEdits[2]->text(), QStringLiteral("20"));
    widget.countEdits[2]->setText("0");
    EXPECT_EQ(widget.voxelLengthEdit->text(), QStringLiteral("4e-6"));

    Domain d;
    // Replaces the 0, as getDomain() takes its counts from the fields.
    widget.countEdits[2]->setText("20");
    widget.getDomain(d);
    EXPECT_EQ(d.getNX(), 25);
    EXPECT_EQ(d.getNY(), 5);
    EXPECT_EQ(d.getNZ(), 20);
    EXPECT_DOUBLE_EQ(d.voxelLength(), 4e-6);

    // Halves round away from zero (exact binary fractions).
    widget.voxelLengthEdit->setText("0.25");
    widget.lengthEdits[0]->setText("0.625");
    widget.lengthEdits[1]->setText("0.375");
    // 0.625 / 0.25 = 2.5 becomes 3, which rules out rounding halves to even. 0.375 / 0.25 = 1.5
    // becomes 2.
    EXPECT_EQ(widget.countEdits[0]->text(), QStringLiteral("3"));
    EXPECT_EQ(widget.countEdits[1]->text(), QStringLiteral("2"));
}

TEST(TadWidgetTest, UnitChangeRescalesTheShownValues)
{
    SettingsMap map;
    voxelDomain(100, 50, 10, 1e-6, {}, {-2e-5, 0, 3e-6}).write(map, PresentRelease, QStringLiteral("automatic"));
    TadWidget widget;
    widget.mapToDialog(map, key);

    struct Case {
        QString unit;
        QString label;
        QString lengthX;
        QString originX;
        QString voxelLength;
    };
    // The domain is 100 * 1e-6 = 1e-4 m long, which is 0.1 in mm and 100 in micrometres. The
    // origin of -2e-5 m becomes -0.02 and -20.
    const std::vector<Case> cases = {
        {"mm", "mm", "0.1", "-0.02", "0.001"},
        {micrometreText(), micrometreText(), "100", "-20", "1"},
        // An unknown unit shows metres.
        {"nm", "unknown", "0.0001", "-2e-05", "1e-06"},
        {"m", "m", "0.0001", "-2e-05", "1e-06"},
    };
    // One widget goes through all units in turn, so each change starts from the previous unit and
    // not from metres.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit.toStdString());
        widget.changeUnit(c.unit);
        EXPECT_EQ(widget.lengthEdits[0]->text(), c.lengthX);
        EXPECT_EQ(widget.originEdits[0]->text(), c.originX);
        EXPECT_EQ(widget.voxelLengthEdit->text(), c.voxelLength);
        for (QLabel* label : widget.unitLabels)
            EXPECT_EQ(label->text(), c.label);
        // Rewriting the fields must not be taken for an edit, or the counts would change with the
        // unit.
        EXPECT_EQ(texts(widget.countEdits), (Texts{"100", "50", "10"}));
    }

    // In mm the entries are read as mm: the domain stays in metres.
    widget.changeUnit("mm");
    widget.voxelLengthEdit->setText("0.002");
    // 0.1 mm / 0.002 mm = 50, and likewise 25 and 5 for the other axes.
    EXPECT_EQ(texts(widget.countEdits), (Texts{"50", "25", "5"}));
    Domain d;
    widget.getDomain(d);
    EXPECT_DOUBLE_EQ(d.voxelLength(), 2e-6);
    EXPECT_DOUBLE_EQ(d.origin.x, -2e-5);
    EXPECT_DOUBLE_EQ(d.lengths().x, 1e-4);
}

TEST(TadWidgetTest, FixedPeriodicityIsReadOnlyAndWarnsOnceAboutTheFile)
{
    BoxLog boxes;
    const Domain fileDomain = voxelDomain(12, 14, 16, 5e-7, {true, true, false});
    const QString path = writeTad("periodicXY.tad", &fileDomain);

    TadWidget widget;
    // Fixing sets the boxes and locks them, so neither the user nor a file can change them
    // afterwards.
    widget.fixPeriodicity(true, true, true);
    for (QCheckBox* box : widget.periodicBoxes) {
        EXPECT_TRUE(box->isChecked());
        EXPECT_FALSE(box->isEnabled());
    }
    widget.chooseFile(path);
    // The file has no periodicity in z, which contradicts the fixed setting. The comparison covers
    // the whole log, so a second box would fail it.
    EXPECT_EQ(boxes.text(), BoxLog::box("Warning", "*.tad File",
                                        "Periodicity in *.tad file: (1,1,0) \nThis command always uses: (1,1,1)"));
    // The warning is all that the file's periodicity causes. Its counts, however, are taken over.
    for (QCheckBox* box : widget.periodicBoxes)
        EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(texts(widget.countEdits), (Texts{"12", "14", "16"}));
    EXPECT_EQ(widget.fileName(), QFileInfo(path).absoluteFilePath());

    Domain d;
    widget.getDomain(d);
    // The domain handed out carries the fixed value for z and not the one from the file.
    EXPECT_TRUE(d.periodic[2]);

    // A domain that agrees with the fixed boxes shows no box.
    boxes.clear();
    widget.showDomain(voxelDomain(3, 3, 3, 1e-6, {true, true, true}));
    EXPECT_EQ(boxes.text(), QString());
}

TEST(TadWidgetTest, FreePeriodicityFollowsTheChosenFile)
{
    BoxLog boxes;
    const Domain fileDomain = voxelDomain(8, 9, 10, 1e-6, {false, true, false}, {1e-6, 0, 0});
    const QString path = writeTad("free.tad", &fileDomain);
    TadWidget widget;
    widget.chooseFile(path);
    // Without fixed boxes there is nothing to contradict, so the file's flags are shown without a
    // warning.
    EXPECT_EQ(boxes.text(), QString());
    EXPECT_FALSE(widget.periodicBoxes[0]->isChecked());
    EXPECT_TRUE(widget.periodicBoxes[1]->isChecked());
    EXPECT_EQ(widget.originEdits[0]->text(), QStringLiteral("1e-06"));
    EXPECT_EQ(texts(widget.countEdits), (Texts{"8", "9", "10"}));
}

TEST(TadWidgetTest, ChoosingAFileWithoutDomainOrAMissingFile)
{
    BoxLog boxes;
    SettingsMap map;
    // Gives the fields known values, so that it can be seen whether choosing a file touches them.
    voxelDomain(7, 7, 7, 1e-6, {}).write(map, PresentRelease, QStringLiteral("automatic"));
    TadWidget widget;
    widget.mapToDialog(map, key);

    const QString path = writeTad("nodomain.tad", nullptr);
    widget.chooseFile(path);
    EXPECT_EQ(widget.fileName(), QFileInfo(path).absoluteFilePath());
    // A file without a domain is accepted by name and leaves the fields alone, rather than
    // resetting them to zero.
    EXPECT_EQ(texts(widget.countEdits), (Texts{"7", "7", "7"}));
    EXPECT_EQ(boxes.text(), QString());

    widget.chooseFile(testPath("gone.tad"));
    EXPECT_EQ(boxes.text(), BoxLog::box("Warning", "", "File does not exist."));
    // A missing file is reported and refused. The name chosen before stays, so the widget never
    // points at the missing one.
    EXPECT_EQ(widget.fileName(), QFileInfo(path).absoluteFilePath());
}

TEST(TadWidgetTest, DisablingLocksTheDomainFields)
{
    TadWidget widget;
    // The name field is locked from the start; a file is chosen with the button, which has to stay
    // enabled below.
    EXPECT_FALSE(widget.fileNameEdit->isEnabled());
    widget.disableLengths();
    widget.disableVoxelCounts();
    widget.disableVoxelLength();
    widget.setOriginDisabled(true);
    widget.setPeriodicDisabled(true);
    for (int a = 0; a < 3; ++a) {
        EXPECT_FALSE(widget.lengthEdits[a]->isEnabled());
        EXPECT_FALSE(widget.countEdits[a]->isEnabled());
        EXPECT_FALSE(widget.originEdits[a]->isEnabled());
        EXPECT_FALSE(widget.periodicBoxes[a]->isEnabled());
    }
    EXPECT_FALSE(widget.voxelLengthEdit->isEnabled());
    EXPECT_TRUE(widget.browseButton->isEnabled());
    // Origin and periodicity take a flag, so their lock must also open again.
    widget.setOriginDisabled(false);
    widget.setPeriodicDisabled(false);
    EXPECT_TRUE(widget.originEdits[1]->isEnabled());
    EXPECT_TRUE(widget.periodicBoxes[1]->isEnabled());
}

}  // namespace
}  // namespace tessaro
