/*
 * Builds the CAD export dialog against different stored settings, loaded data and view hosts, and
 * checks what it offers and what OK writes back. A test first fills the settings map, loads data
 * or installs a host, and only then constructs the dialog, because the expectations right after
 * construction depend on that state. It then changes inputs, presses OK and reads the same map
 * again. The host, the current objects and the structure live outside the fixture, so they are
 * reset after each test.
 */
#include "modules/export/gui/dialogs/ExportCadDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/export/cad/CadExportHost.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

// Host whose two answers can be switched by the test, so one class covers views with and without
// particles or streamlines. The flags start false and must be set before the dialog under test is
// built.
class ParticleView : public CadExportHost
{
public:
    int materialColor(int, int) const override { return 0; }
    void previewMeshes(MeshList<double>, double) override {}
    bool hasParticles() const override { return particles; }
    bool hasStreamlines() const override { return streamlines; }
    bool particles = false;
    bool streamlines = false;
};

class ExportCadDlgTest : public testing::DefaultsProjectTest
{
protected:
    // Besides running after each test, this is called by hand at the top of each round in
    // ObjectsToExportFollowWhatIsInMemory. It therefore has to work when nothing was loaded or
    // installed. It leaves the settings map alone.
    void TearDown() override
    {
        // Tests install the address of a local view, so the pointer must not stay registered for
        // the next test.
        CadExportHost::install(nullptr);
        setCurrentTad({}, {}, nullptr, 2);
        TS::instance().deleteVG();
    }
    // Returns the live map by reference, so a put here is what the next dialog reads. Keys passed
    // to it directly need the kBlock prefix, which put and value add themselves.
    SettingsMap& current() { return SettingsStore::instance().current; }
    void put(const QString& key, const QString& value) { current().put(kBlock + key, value); }
    // Reads the raw text, so comparisons pin the stored spelling too: "1" and "true" count as
    // different here.
    QString value(const QString& key) { return current().getString(kBlock + key); }
    // Installs a grid of 4 x 4 x 4 voxels. Ownership passes to TS, so the statistics are gathered
    // while vg still belongs to this function.
    static void loadStructure()
    {
        auto vg = std::make_unique<VG>();
        vg->resize(4, 4, 4);
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }
    // Makes one sphere the current object set. Its centre at 2e-6 on each axis is the middle of
    // the domain, whose edges are 4 * 1e-6 = 4e-6 long.
    static void loadObjects()
    {
        std::vector<std::unique_ptr<BaseTAD>> objects;
        objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(2e-6, 2e-6, 2e-6), 1e-6));
        auto domain = std::make_unique<Domain>();
        domain->setByVoxelNumber(Vec3<double>(0, 0, 0), 4, 4, 4, 1e-6, {false, false, false});
        setCurrentTad(std::move(objects), {1}, std::move(domain), 0);
    }
    // Collects the entries in box order, so one comparison covers their number, order and wording.
    static QStringList items(const QComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    // Presses OK and expects no message. The log has to exist before clickedOk to catch its boxes.
    // Callers wrap the result in ASSERT_TRUE, which ends the test before settings are read that a
    // refused dialog may not have written.
    bool ok(ExportCadDlg& dialog)
    {
        BoxLog log;
        dialog.clickedOk();
        EXPECT_TRUE(log.text().isEmpty()) << log.text().toStdString();
        return dialog.result() == QDialog::Accepted;
    }
    // Ends in a colon so that a short key can be appended as it is.
    const QString kBlock = QStringLiteral("Emitrex:CAD:");
};

// What can be chosen follows what is in memory; the stored choice is taken
// only as far as memory allows it.
TEST_F(ExportCadDlgTest, ObjectsToExportFollowWhatIsInMemory)
{
    // One combination of loaded data, with the entries expected in the box and the one expected to
    // be selected when both stored flags ask for export.
    struct Case
    {
        bool objects, structure;
        QStringList items;
        QString picked;
    };
    const Case cases[] = {
        {false, false, {"None"}, "None"},
        {false, true, {"None", "Voxel Objects"}, "Voxel Objects"},
        {true, false, {"None", "Analytic Objects"}, "Analytic Objects"},
        {true, true, {"None", "Analytic Objects", "Voxel Objects", "Analytic & Voxel Objects"},
         "Analytic & Voxel Objects"},
    };
    for (const Case& c : cases) {
        // The fixture cleans up only after the whole test, so each round has to clear what the
        // previous one loaded.
        TearDown();
        // Installing a structure drops the objects: structure first.
        if (c.structure)
            loadStructure();
        if (c.objects)
            loadObjects();
        // Set again in each round because OK overwrites both flags. The word "true" goes in and
        // "1" or "0" comes out, so the dialog has to read the word form as well.
        put(QStringLiteral("ExportAnalytic"), QStringLiteral("true"));
        put(QStringLiteral("ExportVoxels"), QStringLiteral("true"));
        ExportCadDlg dialog;
        const std::string what = c.picked.toStdString();
        EXPECT_EQ(items(dialog.objectsBox()), c.items) << what;
        EXPECT_EQ(dialog.objectsBox()->currentText(), c.picked) << what;
        // The dialog is never shown, so isVisible would be false for every child. isHidden tells
        // whether a child was hidden explicitly.
        EXPECT_EQ(dialog.analyticBox()->isHidden(), !c.objects) << what;
        EXPECT_EQ(dialog.voxelBox()->isHidden(), !c.structure) << what;
        ASSERT_TRUE(ok(dialog)) << what;
        // What was possible replaces what was asked for: with only a structure loaded, the stored
        // pair "true", "true" becomes "0" and "1".
        EXPECT_EQ(value(QStringLiteral("ExportAnalytic")), c.objects ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(value(QStringLiteral("ExportVoxels")), c.structure ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// The voxel block's fixed values are rewritten on every OK, and the
// material selection reads unknown words as "all".
TEST_F(ExportCadDlgTest, VoxelBlockWritesItsFixedValuesAndSelections)
{
    loadStructure();
    put(QStringLiteral("ExportVoxels"), QStringLiteral("1"));
    // 3 and 7 differ from the expected 0.45 and 15000, so the checks after OK can pass only if the
    // dialog replaced them.
    put(QStringLiteral("Voxels:StlShrinkOffset"), QStringLiteral("3"));
    put(QStringLiteral("Voxels:Isovalue"), QStringLiteral("7"));
    for (const char* word : {"ALL", "whatever", ""}) {
        put(QStringLiteral("Voxels:ExportMode"), QLatin1String(word));
        ExportCadDlg dialog;
        // The index stands for the stored word: 0 is SOLID, 1 is ONE and 2 is ALL. Only ONE needs
        // a material, so the material input is hidden for the other two.
        EXPECT_EQ(dialog.materialSelectionBox()->currentIndex(), 2) << word;
        EXPECT_TRUE(dialog.voxelMaterial()->isHidden()) << word;
        ASSERT_TRUE(ok(dialog));
        EXPECT_EQ(value(QStringLiteral("Voxels:ExportMode")), QStringLiteral("ALL")) << word;
        EXPECT_EQ(current().getDouble(kBlock + QStringLiteral("Voxels:StlShrinkOffset")), 0.45);
        EXPECT_EQ(value(QStringLiteral("Voxels:Isovalue")), QStringLiteral("15000"));
    }
    put(QStringLiteral("Voxels:ExportMode"), QStringLiteral("ONE"));
    // OK writes this key, so the rounds above have left a value that must go before the missing
    // case can be tested.
    current().remove(kBlock + QStringLiteral("Voxels:STLMode"));
    ExportCadDlg dialog;
    EXPECT_EQ(dialog.materialSelectionBox()->currentIndex(), 1);
    EXPECT_FALSE(dialog.voxelMaterial()->isHidden());
    // A missing mode selects the voxel surface, which offers the edge option.
    EXPECT_EQ(dialog.surfaceModeBox()->currentIndex(), 0);
    EXPECT_FALSE(dialog.avoidRepeatingEdges()->isHidden());
    // The edge option follows the surface mode at once, without OK. The index itself is stored, so
    // 3 comes back as "3" below.
    dialog.surfaceModeBox()->setCurrentIndex(3);
    EXPECT_TRUE(dialog.avoidRepeatingEdges()->isHidden());
    dialog.materialSelectionBox()->setCurrentIndex(0);
    EXPECT_TRUE(dialog.voxelMaterial()->isHidden());
    ASSERT_TRUE(ok(dialog));
    EXPECT_EQ(value(QStringLiteral("Voxels:STLMode")), QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("Voxels:ExportMode")), QStringLiteral("SOLID"));
}

// Fixed quality shows one input per kind; the hidden maxima keep their
// values through a round trip. Other formats than STL hide the ASCII box,
// whose value is still written.
TEST_F(ExportCadDlgTest, QualityModeAndFormatShowTheirInputs)
{
    // The second input of a pair is the maximum, hidden in fixed mode. A recognisable value shows
    // later whether OK kept it.
    put(QStringLiteral("Analytic:FiberQuality2"), QStringLiteral("33"));
    put(QStringLiteral("WriteASCII"), QStringLiteral("true"));
    ExportCadDlg dialog;
    EXPECT_EQ(dialog.qualityMode()->currentIndex(), 0);
    EXPECT_EQ(dialog.fiberQuality(0)->label->text(), QStringLiteral("Fiber Quality"));
    EXPECT_EQ(dialog.ellipsoidQuality(0)->label->text(), QStringLiteral("Ellipsoid Quality"));
    EXPECT_TRUE(dialog.fiberQuality(1)->isHidden());
    EXPECT_TRUE(dialog.ellipsoidQuality(1)->isHidden());
    EXPECT_FALSE(dialog.writeAscii()->isHidden());

    // In the other mode the first input becomes the minimum, so its label changes while the widget
    // stays the same.
    dialog.qualityMode()->setCurrentIndex(1);
    EXPECT_EQ(dialog.fiberQuality(0)->label->text(), QStringLiteral("Min. Fiber Quality"));
    EXPECT_FALSE(dialog.fiberQuality(1)->isHidden());
    // Back to fixed mode before OK, so that the maximum is hidden again when it is written.
    dialog.qualityMode()->setCurrentIndex(0);
    dialog.fileFormat()->setCurrentIndex(1);
    EXPECT_TRUE(dialog.writeAscii()->isHidden());
    ASSERT_TRUE(ok(dialog));
    EXPECT_EQ(value(QStringLiteral("Analytic:FiberQuality2")), QStringLiteral("33"));
    EXPECT_EQ(value(QStringLiteral("Analytic:QualityMode")), QStringLiteral("Fixed"));
    EXPECT_EQ(value(QStringLiteral("FileFormat")), QStringLiteral("wrl"));
    EXPECT_EQ(current().getBool(kBlock + QStringLiteral("WriteASCII")), true);
    EXPECT_EQ(value(QStringLiteral("Unit")), QStringLiteral("micron"));
    EXPECT_EQ(value(QStringLiteral("ResultFileName")), QStringLiteral("ExportCAD.tsr"));
}

// Particles and trajectories can be chosen only with particles loaded,
// streamlines only with the streamline display on a structure.
TEST_F(ExportCadDlgTest, ShownItemsNeedWhatTheViewHolds)
{
    // All three wishes are stored as true, so an unchecked box below can only come from the
    // missing data.
    for (const char* key : {"ExportParticles", "ExportTrajectories", "ExportStreamlines"})
        put(QLatin1String(key), QStringLiteral("true"));
    put(QStringLiteral("TrajectoryDiameterMode"), QStringLiteral("ParticleDiameter"));
    {
        ExportCadDlg dialog;
        for (BoolInput* box : {dialog.exportParticles(), dialog.exportTrajectories(), dialog.exportStreamlines()}) {
            EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
            EXPECT_FALSE(box->isEnabled()) << box->text().toStdString();
        }
        EXPECT_FALSE(dialog.particleQuality()->isEnabled());
        EXPECT_FALSE(dialog.trajectoryDiameter()->isEnabled());
        EXPECT_FALSE(dialog.streamlineDiameter()->isEnabled());
        ASSERT_TRUE(ok(dialog));
        EXPECT_EQ(value(QStringLiteral("ExportParticles")), QStringLiteral("false"));
        EXPECT_EQ(value(QStringLiteral("ExportStreamlines")), QStringLiteral("false"));
    }

    // The OK above stored false, so the wishes have to be renewed before the view can make a
    // difference.
    for (const char* key : {"ExportParticles", "ExportTrajectories", "ExportStreamlines"})
        put(QLatin1String(key), QStringLiteral("true"));
    // Declared before the dialogs that follow, so it outlives them while the host pointer refers
    // to it.
    ParticleView view;
    view.particles = true;
    view.streamlines = true;
    CadExportHost::install(&view);
    {
        // Streamlines also need a structure.
        ExportCadDlg dialog;
        EXPECT_TRUE(dialog.exportParticles()->isChecked());
        EXPECT_TRUE(dialog.particleQuality()->isEnabled());
        EXPECT_TRUE(dialog.exportTrajectories()->isChecked());
        EXPECT_TRUE(dialog.trajectoryQuality()->isEnabled());
        // The diameter input needs two things: trajectories checked and the mode at index 1. The
        // stored ParticleDiameter is index 0, so the input starts disabled.
        EXPECT_FALSE(dialog.trajectoryDiameter()->isEnabled());
        dialog.trajectoryDiameterMode()->setCurrentIndex(1);
        EXPECT_TRUE(dialog.trajectoryDiameter()->isEnabled());
        dialog.exportTrajectories()->setChecked(false);
        EXPECT_FALSE(dialog.trajectoryDiameter()->isEnabled());
        EXPECT_FALSE(dialog.trajectoryDiameterMode()->isEnabled());
        EXPECT_FALSE(dialog.exportStreamlines()->isChecked());
        EXPECT_FALSE(dialog.exportStreamlines()->isEnabled());
    }
    // The block above never pressed OK, so the stored streamline wish is still true and takes
    // effect once a structure exists.
    loadStructure();
    ExportCadDlg dialog;
    EXPECT_TRUE(dialog.exportStreamlines()->isChecked());
    EXPECT_TRUE(dialog.streamlineDiameter()->isEnabled());
    EXPECT_TRUE(dialog.streamlineQuality()->isEnabled());
    dialog.exportStreamlines()->setChecked(false);
    EXPECT_FALSE(dialog.streamlineQuality()->isEnabled());
    EXPECT_FALSE(dialog.streamlineDiameter()->isEnabled());
}

// A diameter that breaks its check keeps the dialog open with the message.
TEST_F(ExportCadDlgTest, NegativeDiameterIsRefused)
{
    ExportCadDlg dialog;
    // Nothing is loaded, so this input is disabled, yet OK still checks its value.
    dialog.streamlineDiameter()->setValue(-1e-6);
    // The ok helper would fail here because it expects an empty log, so this test keeps its own.
    BoxLog log;
    dialog.clickedOk();
    // A dialog that was never closed also differs from Accepted. The message and the logged text
    // are what show that the check refused the value.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.message.isEmpty());
    EXPECT_TRUE(log.text().contains(QStringLiteral("Wrong Choice of Parameters"))) << log.text().toStdString();
}

}  // namespace
}  // namespace tessaro
