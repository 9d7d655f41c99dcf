/*
 * Checks three smaller export dialogs: which defaults they show, which inputs they enable and what
 * OK stores. Each test works through the shared settings map, putting values before a dialog is
 * constructed and reading them back after accept. The last test also loads an object and installs
 * a view host, both global, which the fixture clears afterwards.
 */
#include "modules/export/gui/dialogs/EmitrexQandODlg.h"
#include "modules/export/gui/dialogs/ExportAbaqusBeamDlg.h"
#include "modules/export/gui/dialogs/ExportToTadDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/export/cad/CadExportHost.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

// Reports particles and leaves the streamline question to the base class. The last test relies on
// streamlines staying unavailable with this host.
class ShownParticles : public CadExportHost
{
public:
    int materialColor(int, int) const override { return 0; }
    void previewMeshes(MeshList<double>, double) override {}
    bool hasParticles() const override { return true; }
};

class ExportOptionDialogsTest : public testing::DefaultsProjectTest
{
protected:
    // Clears the host, which points at a local of the test, and the current objects. No test here
    // loads a structure, so there is none to delete.
    void TearDown() override
    {
        CadExportHost::install(nullptr);
        setCurrentTad({}, {}, nullptr, 2);
    }
    SettingsMap& current() { return SettingsStore::instance().current; }
    // Takes the full key, since each dialog here stores under its own block.
    QString value(const QString& key) { return current().getString(key); }
    // Takes the common base, so it serves all three dialogs. A refusal is reported together with
    // the text of the message box, but the test goes on, as EXPECT_EQ does not stop it.
    static void accept(TDialog& dialog)
    {
        BoxLog log;
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    }
};

TEST_F(ExportOptionDialogsTest, BeamDialogShowsTheDefaultAndStoresTheChoice)
{
    ExportAbaqusBeamDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export to Abaqus beam elements"));
    EXPECT_TRUE(dialog.cutToDomain()->isChecked());
    // Moves away from the default, so the stored "false" must come from the widget.
    dialog.cutToDomain()->setChecked(false);
    accept(dialog);
    EXPECT_EQ(value(QStringLiteral("Emitrex:AbaqusBeams:CutToDomain")), QStringLiteral("false"));
}

// The length is kept in metres and shown in the chosen unit; the angle flag
// is stored as a number, the other two as words, and all read back.
TEST_F(ExportOptionDialogsTest, FibreFileDialogShowsTheLengthInItsUnit)
{
    {
        // Nothing has been stored for this dialog yet, so this shows its defaults. The scope ends
        // before the values for the second dialog are put.
        EmitrexQandODlg first;
        EXPECT_FALSE(first.useAngle()->isChecked());
        EXPECT_FALSE(first.useLength()->isChecked());
        EXPECT_FALSE(first.lengthEdit()->isEnabled());
        EXPECT_FALSE(first.angleEdit()->isEnabled());
        EXPECT_EQ(first.lengthEdit()->text(), QStringLiteral("0"));
    }
    const QString block = QStringLiteral("Emitrex:QandO:");
    // Unit 2 is micrometres, so 2e-05 m has to appear as 2e-05 / 1e-6 = 20.
    current().put(block + QStringLiteral("ThresholdLength"), 2e-05);
    current().put(block + QStringLiteral("Unit"), 2);
    current().put(block + QStringLiteral("ThresholdAngle"), 12.5);
    current().put(block + QStringLiteral("UseThresholdAngle"), 1);
    current().put(block + QStringLiteral("UseThresholdTorsion"), QStringLiteral("true"));
    current().put(block + QStringLiteral("UseThresholdLength"), QStringLiteral("true"));
    // Index 1 of copies is the Y axis, as the check on copies(1) shows.
    current().put(block + QStringLiteral("PeriodicCopiesY"), 3);
    EmitrexQandODlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Coarsen Curved Fibers and Periodic Copies"));
    EXPECT_EQ(dialog.lengthEdit()->text(), QStringLiteral("20"));
    // The micro sign U+00B5 is built from its code, so the check does not depend on the encoding
    // of the source. The similar Greek letter mu, U+03BC, would not compare equal.
    EXPECT_EQ(dialog.lengthUnitLabel()->text(), QString(QChar(0x00B5)) + QStringLiteral("m"));
    EXPECT_EQ(dialog.angleEdit()->text(), QStringLiteral("12.5"));
    EXPECT_TRUE(dialog.useAngle()->isChecked());
    EXPECT_TRUE(dialog.useTorsion()->isChecked());
    EXPECT_TRUE(dialog.lengthEdit()->isEnabled());
    EXPECT_EQ(dialog.copies(1)->value(), 3);
    // Unit 1 is millimetres. The length stays the same and only its number changes: 2e-05 / 1e-3 =
    // 0.02.
    dialog.unitBox()->setCurrentIndex(1);
    EXPECT_EQ(dialog.lengthEdit()->text(), QStringLiteral("0.02"));
    EXPECT_EQ(dialog.lengthUnitLabel()->text(), QStringLiteral("mm"));
    // The edit and its unit label follow the check box together, before OK.
    dialog.useLength()->setChecked(false);
    EXPECT_FALSE(dialog.lengthEdit()->isEnabled());
    EXPECT_FALSE(dialog.lengthUnitLabel()->isEnabled());
    dialog.useAngle()->setChecked(false);
    accept(dialog);
    // The length may pass through the displayed 0.02 and back, so the comparison allows the few
    // last-place steps of EXPECT_DOUBLE_EQ. The unit switch must not alter the stored metres.
    EXPECT_DOUBLE_EQ(current().getDouble(block + QStringLiteral("ThresholdLength")), 2e-05);
    EXPECT_EQ(value(block + QStringLiteral("Unit")), QStringLiteral("1"));
    EXPECT_EQ(value(block + QStringLiteral("UseThresholdAngle")), QStringLiteral("0"));
    EXPECT_EQ(value(block + QStringLiteral("UseThresholdTorsion")), QStringLiteral("true"));
    EXPECT_EQ(value(block + QStringLiteral("UseThresholdLength")), QStringLiteral("false"));
    EXPECT_EQ(value(block + QStringLiteral("PeriodicCopiesY")), QStringLiteral("3"));

    // A new dialog has to understand both spellings written by OK: "0" for the angle flag, and
    // "true" and "false" for the other two.
    EmitrexQandODlg again;
    EXPECT_EQ(again.lengthEdit()->text(), QStringLiteral("0.02"));
    EXPECT_FALSE(again.useAngle()->isChecked());
    EXPECT_TRUE(again.useTorsion()->isChecked());
    EXPECT_FALSE(again.useLength()->isChecked());
}

// The three threshold edits take any double, in plain or scientific form and
// of either sign, and refuse other text.
TEST_F(ExportOptionDialogsTest, FibreFileThresholdEditsTakeOnlyNumbers)
{
    EmitrexQandODlg dialog;
    for (QLineEdit* edit : {dialog.angleEdit(), dialog.torsionEdit(), dialog.lengthEdit()}) {
        const QValidator* validator = edit->validator();
        // Stops here if there is no validator, because the loops below dereference it.
        ASSERT_NE(validator, nullptr);
        // Each text is a copy because validate takes its string and position by non-const
        // reference and may change them.
        for (QString text : {QStringLiteral("-12.5"), QStringLiteral("2e-05"), QStringLiteral("1000000")}) {
            int pos = 0;
            EXPECT_EQ(validator->validate(text, pos), QValidator::Acceptable) << text.toStdString();
        }
        for (QString text : {QStringLiteral("abc"), QStringLiteral("1.5x")}) {
            int pos = 0;
            // Invalid is stricter than not acceptable: an Intermediate result, which a line edit
            // would let the user type, fails the check.
            EXPECT_EQ(validator->validate(text, pos), QValidator::Invalid) << text.toStdString();
        }
    }
}

// With nothing to export the four choices end unchecked and disabled, so OK
// stores false whatever the map held.
TEST_F(ExportOptionDialogsTest, TadDialogOffersOnlyWhatIsThere)
{
    const QString block = QStringLiteral("Emitrex:TAD:");
    // One list serves for storing the wishes and for checking the results, so both cover the same
    // four keys.
    const char* flags[] = {"ExportAnalytic", "ExportParticles", "ExportTrajectories", "ExportStreamlines"};
    for (const char* key : flags)
        current().put(block + QLatin1String(key), QStringLiteral("true"));
    {
        ExportToTadDlg dialog;
        for (BoolInput* box : {dialog.exportAnalytic(), dialog.exportParticles(), dialog.exportTrajectories(),
                               dialog.exportStreamlines()}) {
            EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
            // Unchecked alone would not be enough, since an enabled box could be ticked for data
            // that is not there.
            EXPECT_FALSE(box->isEnabled()) << box->text().toStdString();
        }
        EXPECT_FALSE(dialog.trajectoryDiameter()->isEnabled());
        EXPECT_FALSE(dialog.streamlineDiameter()->isEnabled());
        accept(dialog);
        for (const char* key : flags)
            EXPECT_EQ(value(block + QLatin1String(key)), QStringLiteral("false")) << key;
        EXPECT_EQ(value(block + QStringLiteral("ResultFileName")), QStringLiteral("ExportTAD.tsr"));
    }

    // One sphere in the middle of a domain with edges of 4 * 1e-6 = 4e-6 makes the analytic export
    // available.
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(2e-6, 2e-6, 2e-6), 1e-6));
    auto domain = std::make_unique<Domain>();
    domain->setByVoxelNumber(Vec3<double>(0, 0, 0), 4, 4, 4, 1e-6, {false, false, false});
    setCurrentTad(std::move(objects), {1}, std::move(domain), 0);
    // Must outlive the dialog below. Locals are destroyed in reverse order, so declaring it first
    // ensures that.
    ShownParticles view;
    CadExportHost::install(&view);
    // The accept above replaced all four wishes with false, so they are put back for the second
    // half.
    for (const char* key : flags)
        current().put(block + QLatin1String(key), QStringLiteral("true"));
    ExportToTadDlg dialog;
    EXPECT_TRUE(dialog.exportAnalytic()->isChecked());
    EXPECT_TRUE(dialog.exportParticles()->isChecked());
    EXPECT_TRUE(dialog.exportTrajectories()->isEnabled());
    // The stored wish is true here too, but the view reports no streamlines and no structure is
    // loaded.
    EXPECT_FALSE(dialog.exportStreamlines()->isEnabled());
    EXPECT_FALSE(dialog.trajectoryDiameter()->isEnabled());
    // Index 1 asks for a diameter of its own, so the input opens. Index 0 takes the particle
    // diameter and closes it again.
    dialog.diameterMode()->setCurrentIndex(1);
    EXPECT_TRUE(dialog.trajectoryDiameter()->isEnabled());
    dialog.diameterMode()->setCurrentIndex(0);
    EXPECT_FALSE(dialog.trajectoryDiameter()->isEnabled());
    EXPECT_FALSE(dialog.material()->isEnabled());
    // The material matters only when the export is limited to one, so its input follows this box.
    dialog.onlyOneMaterial()->setChecked(true);
    EXPECT_TRUE(dialog.material()->isEnabled());
    // The diameter mode is back at index 0 by now, which is why the word stored for it is
    // ParticleDiameter.
    accept(dialog);
    EXPECT_EQ(value(block + QStringLiteral("ExportAnalytic")), QStringLiteral("true"));
    EXPECT_EQ(value(block + QStringLiteral("TrajectoryDiameterMode")), QStringLiteral("ParticleDiameter"));
}

}  // namespace
}  // namespace tessaro
