/*
 * Drives the image resolution dialog through its public widgets and checks what arrives in the
 * caller's records. Each dialog gets pointers to a resolution record, a crop record and a
 * transparency flag, plus the size of the 3D view, and the tests compare those records with the
 * widgets after clicks, OK, saving and loading. For the aspect frame a fake view host stands in
 * for the main window, and for questions and warnings a box recorder supplies the answer. Both
 * must exist before the action that needs them, so they are created ahead of it in each test.
 */
#include "app/viewcommands/dialogs/ResolutionDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/viewcommands/CropSettings.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "app/viewcommands/ViewHost.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/AnsweringBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using ResolutionDialogTest = testing::ProjectTest;

ResolutionSettings fixed(int w, int h)
{
    ResolutionSettings r;
    r.mode = ResolutionSettings::Fixed;
    r.fixedWidth = w;
    r.fixedHeight = h;
    return r;
}

// A 3D view whose aspect frame, when refitting, gives the view the frame's
// ratio at the same width: 4:3 in mode 2, 16:9 in mode 3.
class AspectFrameHost : public ViewHost
{
public:
    // Installs itself for as long as it lives, and the destructor leaves no host installed. Two of
    // these must not overlap, as the end of one would also remove the other.
    AspectFrameHost() { ViewHost::install(this); }
    ~AspectFrameHost() override { ViewHost::install(nullptr); }

    QSize view{1600, 1000};
    bool refits = true;
    int aspectMode = 0;

    QRect viewport3d() override { return QRect(QPoint(0, 0), view); }
    void setAspectMode3d(int mode) override
    {
        aspectMode = mode;
        // Multiplies before dividing to stay exact in integers: width 1600 gives 1600 * 9 / 16 =
        // 900 in mode 3 and 1600 * 3 / 4 = 1200 in mode 2. Other modes, or refits switched off,
        // record the mode but leave the view alone.
        if (refits && (mode == 2 || mode == 3))
            view.setHeight(view.width() * (mode == 3 ? 9 : 3) / (mode == 3 ? 16 : 4));
    }
    bool aspectMode3d(int& mode) override
    {
        mode = aspectMode;
        return true;
    }

    // The remaining overrides keep no state and give back null, an empty image or true, so they
    // cannot disturb the view size or the aspect mode under test.
    std::unique_ptr<Snapshot> make2dSnapshot() override { return nullptr; }
    std::unique_ptr<Snapshot> make3dSnapshot() override { return nullptr; }
    const QImage* image2d() override { return nullptr; }
    void showSavedImage2d() override {}
    void apply2dState(SettingsMap&, double, double) override {}
    void setRenderSize3d(int, int) override {}
    QImage renderImage3d(const ResolutionSettings&, bool) override { return QImage(); }
    bool apply3dState(SettingsMap&, double, double, QString&) override { return true; }
    void write3dStateWithAllKeys(SettingsMap&) override {}
    void writeViewState(bool, SettingsMap&, bool) override {}
    void applyViewOptions(const ViewOptions&) override {}
    bool readViewState(bool, SettingsMap&, int, QString&) override { return true; }
    bool isRenderingEnabled() override { return true; }
    void setRenderingEnabled(bool) override {}
    void switchView(bool) override {}
    void setMaterialVisible(int, bool) override {}
    void runAsDialog(Cmd&) override {}
};

TEST_F(ResolutionDialogTest, PresetSetsTheAspectFrameAndWarnsWhenTheViewDoesNotFit)
{
    // Declared before the dialog and therefore destroyed after it, so the dialog has a host during
    // its whole life.
    AspectFrameHost host;
    ResolutionSettings r;
    CropSettings crop;
    bool transparency = false;
    ResolutionDialog dialog(&r, &crop, &transparency, QSize(1600, 1000));
    const QString mismatch =
        QStringLiteral("Warning: Selected aspect ratio does not match current!\nChange current 3D aspect ratio");

    // Full HD: the frame goes to 16:9 and the view, refitted to 1600 x 900, matches.
    dialog.presetButton->click();
    dialog.presetCombo->setCurrentIndex(10);
    EXPECT_EQ(host.aspectMode, 3);
    EXPECT_EQ(host.view, QSize(1600, 900));
    EXPECT_TRUE(dialog.warningText->text().isEmpty());
    // isVisibleTo asks whether the icon would show if the dialog did, so the test need not open
    // the dialog.
    EXPECT_FALSE(dialog.warningIcon->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.widthSpin->isEnabled());
    EXPECT_TRUE(dialog.presetCombo->isEnabled());

    // A view that keeps 1600 x 1000 does not match 16:9.
    host.refits = false;
    // Puts back the height that the first preset had refitted to 900; otherwise the view would
    // still match 16:9 and no warning could appear.
    host.view = QSize(1600, 1000);
    // Another 16:9 entry is needed here, since choosing index 10 again would be no change and the
    // combo box would send no signal.
    dialog.presetCombo->setCurrentIndex(9);
    EXPECT_EQ(host.aspectMode, 3);
    EXPECT_EQ(dialog.warningText->text(), mismatch);
    EXPECT_TRUE(dialog.warningIcon->isVisibleTo(&dialog));

    // A 4:3 preset asks for frame mode 2; 1600 x 1200 matches it.
    host.view = QSize(1600, 1200);
    dialog.presetCombo->setCurrentIndex(0);
    EXPECT_EQ(host.aspectMode, 2);
    EXPECT_TRUE(dialog.warningText->text().isEmpty());

    // OK takes the preset's size.
    dialog.presetCombo->setCurrentIndex(10);
    // The view is still 1600 x 1200 and no longer refits, so it does not have the preset's 16:9
    // ratio; OK stores 1920 x 1080 all the same.
    dialog.clickedOk();
    EXPECT_EQ(r.mode, ResolutionSettings::Fixed);
    EXPECT_EQ(r.fixedWidth, 1920);
    EXPECT_EQ(r.fixedHeight, 1080);
}

TEST_F(ResolutionDialogTest, ShowsTheModeOfTheSettings)
{
    CropSettings crop;
    bool transparency = false;

    ResolutionSettings scaled;
    scaled.mode = ResolutionSettings::Scaled;
    scaled.scale = 1.5;
    {
        ResolutionDialog dialog(&scaled, &crop, &transparency, QSize(801, 600));
        EXPECT_TRUE(dialog.keepAspectButton->isChecked());
        // The odd width tests the rounding: 801 * 1.5 = 1201.5 becomes 1202, where truncation
        // would give 1201.
        EXPECT_EQ(dialog.widthSpin->value(), 1202);
        EXPECT_EQ(dialog.heightSpin->value(), 900);
    }

    ResolutionSettings hd = fixed(1280, 720);
    {
        ResolutionDialog dialog(&hd, &crop, &transparency, QSize(800, 600));
        // Presets and custom sizes share the mode Fixed, so the dialog tells them apart by the
        // size alone: 1280 x 720 is in the list, 1000 x 1000 below is not.
        EXPECT_TRUE(dialog.presetButton->isChecked());
        EXPECT_EQ(dialog.presetCombo->currentText(), QStringLiteral("HD, 720p, \t 16:9 \t ( 1280 x 720 )"));
    }

    // A size of no preset stays as it is through OK.
    ResolutionSettings square = fixed(1000, 1000);
    {
        ResolutionDialog dialog(&square, &crop, &transparency, QSize(800, 600));
        EXPECT_TRUE(dialog.customButton->isChecked());
        dialog.clickedOk();
    }
    // Checked after the dialog is gone, so the values must be in the caller's record and not just
    // in the widgets.
    EXPECT_EQ(square.mode, ResolutionSettings::Fixed);
    EXPECT_EQ(square.fixedWidth, 1000);
    EXPECT_EQ(square.fixedHeight, 1000);
    // OK also leaves the values in the application's current settings, with the mode as a word.
    SettingsMap& current = SettingsStore::instance().current;
    EXPECT_EQ(current.getString(QStringLiteral("SaveImageDialog:Resolution:Mode")), QStringLiteral("FIXED"));
    EXPECT_EQ(current.getInt(QStringLiteral("SaveImageDialog:Resolution:Width")), 1000);
}

TEST_F(ResolutionDialogTest, KeepAspectFollowsTheViewAndWarnsOffEight)
{
    ResolutionSettings r;
    r.mode = ResolutionSettings::Scaled;
    CropSettings crop;
    bool transparency = false;
    ResolutionDialog dialog(&r, &crop, &transparency, QSize(1000, 600));
    // Typing a width updates the height and the warning with it.
    dialog.widthSpin->setValue(1921);
    // 1921 * 600 / 1000 = 1152.6, rounded to 1153. Neither number divides by 8; going back to 1000
    // gives 1000 x 600, which are 125 and 75 times 8, and the warning goes.
    EXPECT_EQ(dialog.heightSpin->value(), 1153);
    EXPECT_EQ(dialog.warningText->text(), QStringLiteral("Warning Resolution not divisible by 8"));
    dialog.widthSpin->setValue(1000);
    EXPECT_TRUE(dialog.warningText->text().isEmpty());

    // Without a view size keep-aspect has nothing to scale.
    ResolutionDialog none(&r, &crop, &transparency, QSize(0, 0));
    none.keepAspectButton->setChecked(true);
    SettingsMap map;
    none.dialogToMap(&map);
    // The record began as Scaled, but a view of zero width yields no usable scale, so the mode
    // falls back to Current.
    EXPECT_EQ(r.mode, ResolutionSettings::Current);
}

TEST_F(ResolutionDialogTest, CroppingSwitchesItsWidgetsAndMode)
{
    ResolutionSettings r;
    CropSettings crop;
    crop.mode = 1;
    bool transparency = false;
    ResolutionDialog dialog(&r, &crop, &transparency, QSize(800, 600));
    // isVisible is false for every child of a hidden dialog, so without this the checks for hidden
    // widgets would pass for the wrong reason.
    dialog.show();
    EXPECT_TRUE(dialog.unitCombo->isVisible());
    dialog.cropCheck->setChecked(false);
    // Unchecking the box reaches the caller's record at once, without OK.
    EXPECT_EQ(crop.mode, 0);
    EXPECT_FALSE(dialog.unitCombo->isVisible());
    for (QSpinBox* b : dialog.borders)
        EXPECT_FALSE(b->isVisible());
}

TEST_F(ResolutionDialogTest, CropBordersReadByModeAndUnit)
{
    SettingsMap map;
    map.put(QStringLiteral("BorderTop"), 5);
    map.put(QStringLiteral("BorderLeft"), 7, QStringLiteral("%"));
    map.put(QStringLiteral("Mode"), 0);
    CropSettings crop;
    crop.top = 1;
    ASSERT_TRUE(crop.read(map));
    // With Mode 0 the read succeeds but skips the borders, so top keeps 1 although the map holds
    // 5.
    EXPECT_EQ(crop.top, 1);
    map.put(QStringLiteral("Mode"), 1);
    ASSERT_TRUE(crop.read(map));
    EXPECT_EQ(crop.top, 5);
    EXPECT_EQ(crop.left, 7);
    // The unit on BorderLeft is enough to switch the whole crop to percent; BorderTop carries
    // none.
    EXPECT_TRUE(crop.percent);
    SettingsMap none;
    EXPECT_FALSE(crop.read(none));
}

TEST_F(ResolutionDialogTest, SettingsFileRoundTrips)
{
    ResolutionSettings r = fixed(1920, 1080);
    CropSettings crop;
    crop.mode = 1;
    // Four different borders, so that two swapped keys would show up after loading.
    crop.top = 3;
    crop.bottom = 4;
    crop.left = 5;
    crop.right = 6;
    crop.percent = true;
    bool transparency = true;
    const QString path = QDir::current().filePath(QStringLiteral("image.tps"));
    {
        ResolutionDialog dialog(&r, &crop, &transparency, QSize(800, 600));
        ASSERT_TRUE(dialog.saveFile(path));
    }
    ResolutionSettings r2;
    CropSettings crop2;
    bool transparency2 = false;
    ResolutionDialog dialog(&r2, &crop2, &transparency2, QSize(800, 600));
    dialog.loadFile(path);
    // Loading fills the records directly, with no OK in between, and selects the preset that fits
    // the loaded size.
    EXPECT_EQ(r2.mode, ResolutionSettings::Fixed);
    EXPECT_EQ(r2.fixedWidth, 1920);
    EXPECT_EQ(r2.fixedHeight, 1080);
    EXPECT_EQ(crop2.mode, 1);
    EXPECT_EQ(crop2.top, 3);
    EXPECT_EQ(crop2.bottom, 4);
    EXPECT_EQ(crop2.left, 5);
    EXPECT_EQ(crop2.right, 6);
    EXPECT_TRUE(crop2.percent);
    EXPECT_TRUE(transparency2);
    EXPECT_TRUE(dialog.presetButton->isChecked());
    EXPECT_EQ(dialog.presetCombo->currentIndex(), 10);
}

TEST_F(ResolutionDialogTest, OlderFilesLoadOnlyAfterTheQuestionAndMissingKeysAreReported)
{
    const QString question =
        QStringLiteral("Tessaro/This .tps file was saved in a previous Tessaro version.\nPossibly some data cannot "
                       "be read due to a modified syntax.\n\nHint: if the data cannot be read, open the old .tps "
                       "file in a text editor.\nRetrieve the missing values and manually enter them into the "
                       "dialog.\nThen save a new .tps file for further use.\nTry loading the file anyway?/") +
        QString::number(MsgYes | MsgNo) + QLatin1Char('/') + QString::number(MsgYes);
    const QByteArray block = "<SaveImageDialog>\n  <Resolution>\n    Mode SCALED\n    Scale 2\n  </Resolution>\n"
                             "  Mode 0\n  IncludeTransparency true\n</SaveImageDialog>\n";
    put(QStringLiteral("old.tps"), "<Header>\n  Release 2015\n</Header>\n\n" + block);
    put(QStringLiteral("bare.tps"), block);
    // A file without a header is treated like one from an older release and raises the same
    // question.
    for (const char* file : {"old.tps", "bare.tps"}) {
        SCOPED_TRACE(file);
        for (const unsigned int answer : {MsgNo, MsgYes}) {
            ResolutionSettings r;
            CropSettings crop;
            bool transparency = false;
            ResolutionDialog dialog(&r, &crop, &transparency, QSize(800, 600));
            testing::AnsweringBoxes boxes(answer);
            dialog.loadFile(QString::fromLatin1(file));
            // One box also means that after Yes no warning about missing keys follows, as this
            // block holds the crop's Mode.
            ASSERT_EQ(boxes.asked.size(), 1);
            EXPECT_EQ(boxes.asked.front(), question);
            // After No the records keep their defaults, and the keep-aspect button stays
            // unchecked.
            EXPECT_EQ(r.mode, answer == MsgYes ? ResolutionSettings::Scaled : ResolutionSettings::Current);
            EXPECT_EQ(transparency, answer == MsgYes);
            EXPECT_EQ(dialog.keepAspectButton->isChecked(), answer == MsgYes);
        }
    }

    // A file of this release asks nothing; without the crop's Mode it loads
    // what it has and warns.
    put(QStringLiteral("partial.tps"), "<Header>\n  Release 2017\n</Header>\n\n<SaveImageDialog>\n  <Resolution>\n"
                                       "    Mode FIXED\n    Width 640\n    Height 480\n  </Resolution>\n"
                                       "</SaveImageDialog>\n");
    ResolutionSettings r;
    CropSettings crop;
    bool transparency = false;
    ResolutionDialog dialog(&r, &crop, &transparency, QSize(800, 600));
    testing::AnsweringBoxes boxes(MsgOk);
    dialog.loadFile(QStringLiteral("partial.tps"));
    ASSERT_EQ(boxes.asked.size(), 1);
    // Compares just the beginning, which leaves the details after the first line open.
    EXPECT_TRUE(boxes.asked.front().startsWith(QStringLiteral("Cannot load settings/StringMap is corrupt:\n")))
        << boxes.asked.front().toStdString();
    // The resolution is kept in spite of the warning, and 640 x 480 is found as the first preset.
    EXPECT_EQ(r.mode, ResolutionSettings::Fixed);
    EXPECT_EQ(r.fixedWidth, 640);
    EXPECT_EQ(dialog.presetCombo->currentIndex(), 0);
}

}  // namespace
}  // namespace tessaro
