/*
 * Drives the create dialog in its grain, fibre and paper variants and checks three stages in turn:
 * what the widgets show, the block they write, and the structure the command builds from that
 * block. Settings flow from the widgets through writeToMap or clickedOk into a SettingsMap, which
 * TadCreateCmd then reads, checks and, in the last tests, runs. The structure lives in the TS
 * singleton and accepted settings in SettingsStore, both shared by the whole process, so the tests
 * have to clear the one and reset the key prefix of the other.
 */
#include "gui/generatorwidgets/dialogs/TadCreateDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "structure/grid/VG.h"
#include "generators/randomstructure/commands/TadCreateCmd.h"
#include "core/settings/SettingsMap.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/generatorwidgets/GeneratorTableWidget.h"
#include "gui/generatorwidgets/GeneratorSettingsWidget.h"
#include "gui/generatorwidgets/TadObjectWidget.h"
#include "generators/distributions/widgets/OrientationDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "gui/generatorwidgets/SphereGeneratorWidget.h"
#include "gui/generatorwidgets/BaseFiberGeneratorWidget.h"
#include "gui/generatorwidgets/TadObjectWidget.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/TemperatureUnitBox.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "solverrun/inputs/widgets/OverlapModeInput.h"
#include "solverrun/inputs/widgets/StopCriterionInput.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdint>

namespace tessaro {
namespace {

class TadCreateDialogTest : public testing::DefaultsProjectTest
{
protected:
    // A run leaves its structure in memory, which later dialogs would see.
    void TearDown() override
    {
        // Objects and voxel grid are held separately and both have to go.
        // CurrentDomainNeedsAStructureAndUnlocksKeepStructure depends on this, because it expects
        // a refusal for lack of a structure. TearDown also runs after a failed ASSERT, which
        // leaves the test body early.
        TS::instance().clearTAD();
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }
};

std::string dialogBlock(TadCreateDialog& dialog)
{
    // A fresh map keeps keys from other sources out of the text, so two results can be compared as
    // whole strings. Texts to be compared need the same two toText flags, as the round-trip test
    // uses them.
    SettingsMap map;
    dialog.writeToMap(map);
    return map.toText(true, true).toStdString();
}

// The fibre page of a shown dialog, at its smallest and with a row of every
// fibre type, leaves every distribution field its room: no summary runs under
// its edit button, and the thickness and orientation fields hold their
// longest summaries.
TEST_F(TadCreateDialogTest, FibreRowsKeepTheirFieldsApartAtTheSmallestSize)
{
    TadCreateDialog dialog(QStringLiteral("Nemavo:CreateTAD"));
    TadObjectWidget& list = *dialog.objects;
    for (int type = 0; type < list.displayNames().size(); ++type)
        ASSERT_TRUE(list.addGenerator(type)) << list.displayNames()[type].toStdString();
    // The page has to be the current tab, since a page behind another one is not visible and its
    // layout need not be up to date.
    dialog.findChild<QTabWidget*>()->setCurrentWidget(&list);
    dialog.show();
    // Events are processed twice: first so that the layouts settle after show() and minimumSize()
    // is meaningful, then so that the geometry read below belongs to the reduced size.
    QCoreApplication::processEvents();
    dialog.resize(dialog.minimumSize());
    QCoreApplication::processEvents();
    // Compares positions in the coordinates of the parent, so the line and the button must share
    // one. A line at x 100 with width 80 has right() 179: a button starting at 180 passes, one
    // starting at 179 fails. A null longest text skips the width check and leaves only the gap to
    // be tested.
    const auto fits = [&list](QWidget* line, QWidget* button, const QString& name, const char* longest) {
        // Visibility is judged relative to the list; a line hidden within it is skipped because
        // its geometry says nothing about the shown layout.
        if (!line->isVisibleTo(&list))
            return;
        EXPECT_LT(line->geometry().right(), button->geometry().left()) << name.toStdString();
        if (longest) {
            EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(QString::fromLatin1(longest)))
                << name.toStdString();
        }
    };
    for (int row = 0; row < list.rowCount(); ++row) {
        QWidget* settings = list.settingsWidget(row);
        // The search is recursive, so distribution fields nested deeper in a row's settings are
        // measured too.
        for (ValueDistributionWidget* value : settings->findChildren<ValueDistributionWidget*>()) {
            const QString name = value->nameLabel->text();
            // Matching the start of the label lets other text follow the word. Fields with other
            // labels get a null text and are tested for the gap alone.
            const bool thickness = name.startsWith(QLatin1String("Diameter")) || name.startsWith(QLatin1String("Dtex"));
            fits(value->summaryLine, value->editButton, name, thickness ? "<Probability Distribution>" : nullptr);
        }
        for (OrientationDistributionWidget* orientation : settings->findChildren<OrientationDistributionWidget*>())
            fits(orientation->summaryLine, orientation->editButton, list.displayNames()[row],
                 "<Anisotropic Orientation>");
    }
}

TEST_F(TadCreateDialogTest, CommandNameChoosesTheVariant)
{
    // The expected appearance for one command. The flag sheet covers both the visible thickness
    // field and the LayerHeight key, which have to appear or be absent together.
    struct Case
    {
        const char* command;
        const char* title;
        const char* objectTab;
        int variant;
        bool sheet;
    };
    for (const Case& c : {Case{"Psammel:CreateTAD", "Psammel Create Options", "Object Options", 0, false},
                          Case{"Nemavo:CreateTAD", "Nemavo Create Options", "Fiber Options", 2, false},
                          Case{"Chartane:Random", "Create Cellulose Fibers Options", "Fiber Options", 4, true}}) {
        TadCreateDialog dialog(c.command);
        EXPECT_EQ(dialog.windowTitle(), c.title);
        EXPECT_EQ(dialog.variant(), c.variant);
        EXPECT_EQ(dialog.commandName(), c.command);
        auto* tabs = dialog.findChild<QTabWidget*>();
        // A fatal check, because the next line dereferences the pointer.
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->tabText(1), c.objectTab);
        // The dialog is not shown in this test, so isVisible() would be false for the paper
        // variant too. isHidden() tells whether the field itself is hidden.
        EXPECT_EQ(!dialog.sheetThickness->isHidden(), c.sheet) << c.command;
        const std::string block = dialogBlock(dialog);
        // Searches the text for the key name, so the value does not matter. The grain and fibre
        // blocks must not contain it at all, while MaterialMode has to be there for all three
        // commands.
        EXPECT_EQ(block.find("LayerHeight") != std::string::npos, c.sheet) << c.command;
        EXPECT_NE(block.find("MaterialMode"), std::string::npos);
    }
}

// The overlap is where solid objects meet: its selector offers solid and
// porous materials (and fluids), neither a pore nor an undefined material.
TEST_F(TadCreateDialogTest, OverlapSelectorOffersSolidAndPorousMaterials)
{
    for (const char* command : {"Psammel:CreateTAD", "Nemavo:CreateTAD", "Chartane:Random"}) {
        TadCreateDialog dialog(command);
        // Only the permission flags are read, so the test depends neither on the selected material
        // nor on a database. The command name in each message tells which variant failed, as the
        // loop goes on after a failed EXPECT.
        const MaterialChooserInput* overlap = dialog.overlapMaterial;
        EXPECT_FALSE(overlap->allowUndefined) << command;
        EXPECT_FALSE(overlap->allowPoreFluid) << command;
        EXPECT_TRUE(overlap->allowSolid) << command;
        EXPECT_TRUE(overlap->allowPorous) << command;
    }
}

TEST_F(TadCreateDialogTest, BlockRoundTripsThroughTheDialog)
{
    for (const char* command : {"Psammel:CreateTAD", "Nemavo:CreateTAD"}) {
        TadCreateDialog source(command);
        // 49 differs from the built-in seeds 45 and 47, so a copy that ignored the map would show
        // its own default and fail.
        source.randomSeed->setValue(49);
        // The extra row gives the block a list of object types other than the one a new dialog
        // opens with, so reading has to rebuild the rows as well as fill in the plain fields.
        ASSERT_TRUE(source.objects->addGenerator(0));
        SettingsMap map;
        source.writeToMap(map);
        const std::string first = map.toText(true, true).toStdString();
        EXPECT_NE(first.find("RandomSeed"), std::string::npos);

        TadCreateDialog copy(command);
        ASSERT_TRUE(copy.readFromMap(map)) << copy.message.toStdString();
        EXPECT_EQ(copy.randomSeed->text(), "49");
        // Comparing the whole text catches a lost or altered key that no single expectation names.
        // A key that both dialogs leave out would go unnoticed.
        EXPECT_EQ(dialogBlock(copy), first) << command;
    }
}

// Shown with the temperature box (the paper criterion Grammage needs
// densities), the box's five cells and the random seed keep apart.
TEST_F(TadCreateDialogTest, TemperatureBoxAndRandomSeedDoNotOverlap)
{
    for (const char* command : {"Psammel:CreateTAD", "Chartane:Random"}) {
        TadCreateDialog dialog(command);
        dialog.show();
        // Shown directly, so that the crowded layout is tested without first choosing a criterion
        // that needs densities. It comes before processEvents so that the layout makes room for
        // the box.
        dialog.temperature->show();
        QCoreApplication::processEvents();
        // The compared widgets may have different parents, so their rectangles are moved into
        // dialog coordinates first. A label at (5, 5) inside a group placed at (10, 40) counts as
        // (15, 45).
        const auto area = [&dialog](const QWidget* w) { return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()); };
        const TemperatureUnitBox& t = *dialog.temperature;
        // The casts give the braced list one element type, which the loop needs to deduce it. Two
        // seed widgets against five temperature parts make ten pairs per command. Rectangles that
        // merely touch do not intersect, so they pass.
        for (const QWidget* seed : {static_cast<const QWidget*>(dialog.randomSeed->label),
                                    static_cast<const QWidget*>(dialog.randomSeed)})
            for (const QWidget* part : {static_cast<const QWidget*>(t.label), static_cast<const QWidget*>(t.minLabel),
                                        static_cast<const QWidget*>(&t), static_cast<const QWidget*>(t.maxLabel),
                                        static_cast<const QWidget*>(t.unitBox)})
                EXPECT_FALSE(area(part).intersects(area(seed)))
                    << command << " " << part->metaObject()->className() << " meets " << seed->metaObject()->className();
    }
}

TEST_F(TadCreateDialogTest, CurrentDomainNeedsAStructureAndUnlocksKeepStructure)
{
    TadCreateDialog dialog("Nemavo:CreateTAD");
    // Starting with both boxes off makes the later setChecked(true) calls real changes, whatever
    // the defaults are.
    dialog.inExisting->setChecked(false);
    dialog.keepStructure->setChecked(false);
    dialog.inExisting->setChecked(true);
    dialog.keepStructure->setChecked(true);
    // Leaving the current domain clears the keep box but remembers its state: on and on becomes
    // shown false with saved true, and switching the domain box on again brings the shown value
    // back to true.
    dialog.inExisting->setChecked(false);
    EXPECT_FALSE(dialog.keepStructure->isChecked());
    EXPECT_TRUE(dialog.savedKeepStructure);
    dialog.inExisting->setChecked(true);
    EXPECT_TRUE(dialog.keepStructure->isChecked());

    // The domain box is still on here and no structure is in memory, so this is the expected
    // reason for the refusal.
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, "'Create in Current Domain' cannot be chosen because no structure is present.");
    // Switched off again so that the second refusal can come only from the overlap mode and not
    // from the domain choice tested before.
    dialog.inExisting->setChecked(false);
    dialog.overlapMode->setOverlapMode("ProhibitWithExisting");
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message,
              "'Prohibit Overlap with Current Objects' cannot be chosen because no structure is present.");
}

TEST_F(TadCreateDialogTest, MaterialIdsFollowTheRowsAndTheOverlapMaterialComesLast)
{
    TadCreateDialog dialog("Psammel:CreateTAD");
    // The dialog opens with two default object types. Left in place they would take IDs as well
    // and push the overlap material beyond 3.
    dialog.objects->clear();
    ASSERT_TRUE(dialog.objects->addGenerator(0));
    ASSERT_TRUE(dialog.objects->addGenerator(1));
    ASSERT_EQ(dialog.objects->rowCount(), 2);
    // Per object type: matrix 0, the rows 1 and 2, the overlap material 3.
    EXPECT_EQ(dialog.overlapMaterial->label->text(), "Overlap Material (ID 03)");
}

// A row's material becomes the overlap material only while it is the one row.
TEST_F(TadCreateDialogTest, SoleObjectTypeHandsItsMaterialToTheOverlap)
{
    TadCreateDialog dialog("Psammel:CreateTAD");
    dialog.objects->clear();
    // The cleared rows go at the next event loop; only the new ones may remain.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(dialog.objects->addGenerator(0));
    // Finds the row widgets among the children of the list and uses the row number as an index
    // into them, so it relies on the children being in row order. A failed ASSERT leaves only this
    // lambda, and the test carries on after it.
    const auto chooseForRow = [&dialog](int row, const QString& name) {
        const QList<GeneratorTableWidget*> rows = dialog.objects->findChildren<GeneratorTableWidget*>();
        ASSERT_GT(rows.size(), row);
        ConstituentMaterial m;
        m.makeSolid(name);
        rows[row]->materialChooser->setMaterial(m);
    };
    // With a single row the choice passes on to the overlap material. The resulting Steel is also
    // the marker for the second half, where it must survive.
    chooseForRow(0, QStringLiteral("Steel"));
    EXPECT_EQ(dialog.overlapMaterial->getMaterial().name(), "Steel");

    ASSERT_TRUE(dialog.objects->addGenerator(1));
    ASSERT_EQ(dialog.objects->rowCount(), 2);
    // Both rows are changed, to two different names that are not Steel, so a hand-over from either
    // the first or the second row would show in the result.
    chooseForRow(0, QStringLiteral("Iron"));
    chooseForRow(1, QStringLiteral("Copper"));
    EXPECT_EQ(dialog.overlapMaterial->getMaterial().name(), "Steel");
}

// What one command must show and write with nothing but built-in defaults. Object count, solid
// volume and grammage are checked for all variants, including the ones that the chosen criterion
// does not use: the grain case stops on solid volume, yet its 100 objects and grammage 10 must
// still be in the block.
struct BuiltinCase
{
    const char* command;
    const char* resultName;
    int seed;
    const char* criterion;
    int objects;
    double svp;
    double grammage;
    const char* overlapMaterial;
    double isolationDistance;
    int nx;
    const char* firstType;
    const char* secondType;
};

const BuiltinCase builtinCases[] = {
    {"Psammel:CreateTAD", "PsammelCreate.tsr", 45, "SolidVolumePercentage", 100, 35, 10, "Glass", 0, 200,
     "SphereGenerator", "EllipsoidGenerator"},
    {"Nemavo:CreateTAD", "Nemavo.tsr", 47, "SolidVolumePercentage", 100, 10, 10, "Glass", 0, 200,
     "InfiniteCircularFiberGenerator", "InfiniteCircularFiberGenerator"},
    {"Chartane:Random", "CreatePaper.tsr", 62, "Grammage", 1000, 15, 40, "Cellulose", -1.2e-05, 500,
     "ShortCellulosePaperFiberGenerator", "ShortCircularPaperFiberGenerator"},
};

// Opened on nothing but the built-in defaults, each variant must be ready to
// OK and its block must pass the command's own checks.
TEST_F(TadCreateDialogTest, BuiltinDefaultsAreShownAcceptedAndRunnable)
{
    for (const BuiltinCase& c : builtinCases) {
        SCOPED_TRACE(c.command);
        TadCreateDialog dialog(c.command);
        EXPECT_EQ(static_cast<QLineEdit*>(dialog.resultFileName)->text(), c.resultName);
        EXPECT_EQ(dialog.randomSeed->text(), QString::number(c.seed));
        EXPECT_EQ(dialog.stopCriterion->getCriterion(), c.criterion);
        EXPECT_EQ(dialog.overlapMaterial->getMaterial().name(), c.overlapMaterial);
        EXPECT_EQ(dialog.objects->rowCount(), 2);
        EXPECT_EQ(dialog.unitBox->currentIndex(), 2);

        // Created before OK is pressed so that a message box raised by the click is logged. The
        // empty text afterwards shows that the defaults were accepted without a warning.
        testing::BoxLog boxes;
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(boxes.text(), "");

        SettingsMap& current = SettingsStore::instance().current;
        // The accepted block is stored under the command name, so the prefix lets the short keys
        // below find it. The map is shared by the process, hence resetPrefix() at the end of the
        // pass.
        current.setPrefix(c.command);
        EXPECT_EQ(current.getString("ResultFileName"), c.resultName);
        EXPECT_EQ(current.getInt("RandomSeed"), c.seed);
        EXPECT_EQ(current.getString("StoppingCriterion"), c.criterion);
        EXPECT_EQ(current.getInt("NumberOfObjects"), c.objects);
        EXPECT_DOUBLE_EQ(current.getDouble("SolidVolumePercentage"), c.svp);
        EXPECT_DOUBLE_EQ(current.getDouble("Grammage"), c.grammage);
        EXPECT_DOUBLE_EQ(current.getDouble("MaximalTime"), 6);
        EXPECT_EQ(current.getString("OverlapMode"), "AllowOverlap");
        EXPECT_DOUBLE_EQ(current.getDouble("IsolationDistance"), c.isolationDistance);
        EXPECT_EQ(current.getString("OverlapMaterial:Name"), c.overlapMaterial);
        EXPECT_EQ(current.getInt("Domain:NX"), c.nx);
        EXPECT_EQ(current.getInt("Domain:NZ"), 200);
        // The paper variant stores its rows under another key name than the other two. Keys count
        // from 1 while the rows of the list count from 0, so row 0 is FiberType1 or Generator1.
        const QString generator = dialog.variant() == 4 ? QStringLiteral("FiberType") : QStringLiteral("Generator");
        EXPECT_EQ(current.getString(generator + "1:Type"), c.firstType);
        EXPECT_EQ(current.getString(generator + "2:Type"), c.secondType);

        // The command gets the variant from the dialog, so both interpret the block alike. It is
        // only read and checked, not run, which keeps the test independent of the cost of filling
        // the full default domain.
        TadCreateCmd cmd(dialog.variant());
        ASSERT_TRUE(cmd.readParameters(current)) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(boxes.text(), "");
        current.resetPrefix();
    }
}

// Runs a create block and gives the structure hash and the object count; the
// structure is then taken out of memory again.
std::pair<std::uint32_t, std::size_t> createdStructure(int variant, SettingsMap& block)
{
    // The steps follow the order of a real run. They use EXPECT because ASSERT needs a function
    // returning void; a failed step is therefore reported and the next one still runs.
    TadCreateCmd cmd(variant);
    EXPECT_TRUE(cmd.readParameters(block)) << cmd.getErrorMessage().toStdString();
    EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
    EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    EXPECT_TRUE(cmd.adjustParameters());
    EXPECT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    // Hash and count are taken before the clean-up, since both are read from the structure in
    // memory.
    const std::pair<std::uint32_t, std::size_t> result{TS::instance().getStructureHash(),
                                                       TS::instance().getTADObjects().size()};
    // A second call must start with nothing in memory, otherwise the two runs under comparison
    // would not have equal starting conditions.
    TS::instance().clearTAD();
    TS::instance().deleteVG();
    return result;
}

// The keys every seeded test run shares: a 40^3 domain of 1 µm voxels, seed
// 2017, twelve objects, nothing saved.
const char* const sharedCreateKeys = R"(
Domain:DomainMode VoxelNumber
Domain:HollowMaterialID 0
Domain:Material:Name Air
Domain:Material:Type Fluid
Domain:Material:Information
Domain:NX 40
Domain:NY 40
Domain:NZ 40
Domain:OriginX 0
Domain:OriginY 0
Domain:OriginZ 0
Domain:OverlapMode OverlapMaterial
Domain:PeriodicX false
Domain:PeriodicY false
Domain:PeriodicZ false
Domain:VoxelLength 1e-06
InExisting false
KeepStructure false
IsolationDistance 0
MaterialIDMode MaterialIDPerObjectType
MaterialMode Material
MatrixDensity 0
MaximalTime 60
NumberOfGenerators 1
NumberOfObjects 12
OverlapMaterial:Name Glass
OverlapMaterial:Type Solid
OverlapMaterial:Information
OverlapMode AllowOverlap
PercentageType 1
RandomSeed 2017
RecordIntermediateResult false
ResultFileName Created.tsr
SaveStructure false
SaveTadStep 1
StoppingCriterion NumberOfObjects
Generator1:Material:Name Glass
Generator1:Material:Type Solid
Generator1:Material:Information
Generator1:Probability 1
Generator1:SpecificWeight 2.58
)";

// A seeded grain and fibre creation set up through the dialog's widgets
// gives the structure of the same block written key by key.
TEST_F(TadCreateDialogTest, SeededCreationMatchesTheBlockWrittenByHand)
{
    // generatorKeys holds only what differs between the two commands and is appended to the shared
    // keys. Both raw strings begin and end with a line break, so the last shared key and the first
    // special one stay on separate lines.
    struct Case
    {
        const char* command;
        int variant;
        const char* generatorKeys;
    };
    const Case cases[] = {
        {"Psammel:CreateTAD", 0, R"(
Generator1:Type SphereGenerator
Generator1:CenterDistribution:Type 0
Generator1:DiameterDistribution:Type 0
Generator1:DiameterDistribution:Value 8e-06
)"},
        {"Nemavo:CreateTAD", 2, R"(
Generator1:Type InfiniteCircularFiberGenerator
Generator1:UseDTex false
Generator1:DiameterDistribution:Type 0
Generator1:DiameterDistribution:Value 4e-06
Generator1:OrientationDistribution:Type AnisotropicDirection
Generator1:OrientationDistribution:Anisotropy1 10
Generator1:OrientationDistribution:Anisotropy2 1
Generator1:OrientationDistribution:DirectionMode 0
Generator1:OrientationDistribution:Phi 0
Generator1:OrientationDistribution:Theta 0
Generator1:OrientationDistribution:Psi 0
)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TadCreateDialog dialog(c.command);
        ASSERT_EQ(dialog.unitBox->currentIndex(), 2);  // µm
        // These settings have to mirror the shared keys one by one, or the two blocks describe
        // different structures. The voxel length is passed in metres although the unit box shows
        // µm: 40 voxels of 1e-6 give an edge of 40 µm.
        dialog.domain->nx->setValue(40);
        dialog.domain->ny->setValue(40);
        dialog.domain->nz->setValue(40);
        dialog.domain->setVoxelLength(1e-6);
        dialog.randomSeed->setValue(2017);
        static_cast<QLineEdit*>(dialog.resultFileName)->setText(QStringLiteral("Created.tsr"));
        // Matches SaveStructure false in the handwritten block, so the run leaves no structure
        // file behind.
        dialog.saveStructure->setChecked(false);
        // Selects the criterion and then fills in its own field: twelve objects, with a time limit
        // of 60 as in the shared MaximalTime key.
        dialog.stopCriterion->radio(StopCriterionInput::Number)->setChecked(true);
        dialog.stopCriterion->edit(StopCriterionInput::Number)->setText(QStringLiteral("12"));
        dialog.stopCriterion->timeEdit()->setText(QStringLiteral("60"));
        // The second default object type goes; the first keeps its material.
        ASSERT_EQ(dialog.objects->rowCount(), 2);
        dialog.objects->removeGenerator(1);
        ASSERT_EQ(dialog.objects->rowCount(), 1);
        // The remaining row has to carry the whole share: 100 here stands against Probability 1 in
        // the handwritten block.
        dialog.objects->rowWidget(0)->percentageEdit->setText(QStringLiteral("100"));
        // The diameter field sits in different widget classes for grains and fibres. qobject_cast
        // gives null for the wrong class, and if neither fits, the check below stops the test
        // before the pointer is used.
        ValueDistributionWidget* diameter = nullptr;
        if (auto* sphere = qobject_cast<SphereGeneratorWidget*>(dialog.objects->settingsWidget(0)))
            diameter = sphere->diameter;
        else if (auto* fibre = qobject_cast<BaseFiberGeneratorWidget*>(dialog.objects->settingsWidget(0)))
            diameter = fibre->diameter;
        ASSERT_NE(diameter, nullptr);
        // The text is in the displayed unit, so 8 stands for the 8e-06 and 4 for the 4e-06 of the
        // handwritten keys.
        diameter->summaryLine->setText(c.variant == 0 ? QStringLiteral("8") : QStringLiteral("4"));

        testing::BoxLog boxes;
        // The inputs are checked before writing, as an invalid field would otherwise surface only
        // as a confusing difference between the structures.
        ASSERT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();
        SettingsMap fromDialog;
        ASSERT_TRUE(dialog.writeToMap(fromDialog));
        const auto viaDialog = createdStructure(c.variant, fromDialog);

        SettingsMap byHand;
        ASSERT_TRUE(byHand.readString(QString::fromLatin1(sharedCreateKeys) + QString::fromLatin1(c.generatorKeys)));
        const auto viaHand = createdStructure(c.variant, byHand);
        // The counts are checked on their own because equal hashes alone could also come from two
        // runs that both failed and left nothing behind.
        EXPECT_EQ(viaDialog.second, 12u);
        EXPECT_EQ(viaHand.second, 12u);
        EXPECT_EQ(viaDialog.first, viaHand.first);
    }
}

// The grain defaults on a domain small enough for a test: the run stops on
// its solid-volume criterion with objects in memory.
TEST_F(TadCreateDialogTest, GrainDefaultsOnASmallDomainInstallObjects)
{
    TadCreateDialog dialog("Psammel:CreateTAD");
    SettingsMap map;
    ASSERT_TRUE(dialog.writeToMap(map));
    // The sizes are changed in the written map and not in the dialog, so all other values remain
    // the defaults. The cube then has 60 x 60 x 60 = 216,000 voxels.
    for (const char* key : {"Domain:NX", "Domain:NY", "Domain:NZ"})
        map.put(QString::fromLatin1(key), 60);
    map.put(QStringLiteral("SaveStructure"), false);

    // No material database here: the run falls back to manual materials
    // with a warning, which this test does not look at.
    testing::BoxLog boxes;
    TadCreateCmd cmd(0);
    // Each step is fatal on failure, since the next one works on what it has prepared.
    ASSERT_TRUE(cmd.readParameters(map));
    ASSERT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.adjustParameters());
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    EXPECT_GE(TS::instance().getTADObjects().size(), 2u);
    const VG* vg = TS::instance().getVG();
    // The grid pointer is checked before use; both the size and the volume fraction below are read
    // through it.
    ASSERT_NE(vg, nullptr);
    EXPECT_EQ(vg->nx(), 60);
    // The run ends on whichever of the last two object counts lies nearer
    // the 35 %; one ellipsoid of the defaults covers about 1.5 % of the cube.
    const double svp = cmd.getResultMap().getDouble(QStringLiteral("SolidVolumePercentage"));
    // The tolerance is the share of one object. With counts giving 34.6 % and 36.1 %, for example,
    // the run ends on the first, which is 0.4 away.
    EXPECT_NEAR(svp, 35.0, 1.5);
    // The reported percentage must agree with the voxels themselves. Material 0 is the matrix, so
    // the rest is solid: a matrix fraction of 0.65 gives 100 * (1 - 0.65) = 35.
    EXPECT_NEAR(svp, 100.0 * (1.0 - vg->volumeFraction(0)), 1e-6);
}

}  // namespace
}  // namespace tessaro
