/*
 * Drives the particle panel through its widgets, slots and table cells and compares the cells, the
 * written settings and the resulting ParticleDistribution with expected values. A fixture gives
 * each test an empty library folder and no structure; tests that need materials or libraries set
 * them up before they build the panel, because the panel looks at the library folder while it is
 * built. Message boxes and file dialogs are replaced by scripted ones, so answers have to be
 * queued in the order in which the panel asks.
 */
#include "modules/particles/widgets/ParticleTab.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "gui/inputs/ComboBoxInputWithWidgets.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/plots/GraphWidget.h"
#include "modules/filtration/widgets/FilterSecondaryRadiusInput.h"
#include "modules/particles/ParticleDistribution.h"
#include "structure/grid/VG.h"
#include "structure/plugins/Plugin.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTableWidgetItem>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

namespace tessaro {
namespace {

// Answers every box with a prepared button (the default when none is left)
// and keeps what was asked; interactive window mode while it lives.
class AnsweredBoxes : public MessageBoxHost
{
public:
    // The initializer reads the current host before the body installs this one; the other way
    // round m_saved would point at this object.
    AnsweredBoxes()
        : m_saved(MessageBoxHost::instance())
    {
        MessageBoxHost::install(this);
        Config::instance().setMode(true, true);
    }
    ~AnsweredBoxes() override
    {
        // The mode is set to fixed values, not to those found by the constructor, while the host
        // is put back as it was found.
        Config::instance().setMode(false, false);
        MessageBoxHost::install(m_saved);
    }
    AnsweredBoxes(const AnsweredBoxes&) = delete;
    AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;

    bool canShowBox() const override { return true; }
    unsigned int showBox(int, QWidget*, const QString& title, const QString& text, unsigned int,
                         unsigned int defaultButton, bool) override
    {
        // Title and text are joined with a slash, and expected strings such as kNormalize have to
        // use the same form.
        texts << title + "/" + text;
        // Answers are used up from the front and are not compared with the buttons on offer, so a
        // surplus or missing question shifts the answers that follow.
        return answers.isEmpty() ? defaultButton : answers.takeFirst();
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}

    QList<unsigned int> answers;
    QStringList texts;

private:
    // Borrowed pointer: it is handed back on destruction and not deleted here.
    MessageBoxHost* m_saved;
};

const QString kNormalize = QStringLiteral("Particle Distribution/Particle percentages do not add up to 100. Normalize?");

// Fixture that isolates the tests from each other: the structure, the library folder and the
// plug-in folder are shared by the whole process and would otherwise carry over.
class ParticleTabTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        TS::instance().deleteVG();
        QDir udf(Config::instance().getUdfFolder());
        // This deletes the folder itself along with its files, so it has to be created again
        // before copyUdf can place a library in it.
        udf.removeRecursively();
        QDir().mkpath(udf.path());
    }
    void TearDown() override
    {
        TS::instance().deleteVG();
        // Building a panel can set the process-wide plug-in folder through findUDF, so it is
        // cleared after the test.
        Plugin::setPluginFolder(QString());
    }

    // A structure holding the given material IDs.
    static void makeStructure(std::initializer_list<int> ids)
    {
        TS::instance().createEmptyStructure(4, 4, 4, 1e-6);
        int x = 0;
        // Each ID takes one voxel along x in a grid that is 4 wide, so a list may hold at most
        // four IDs.
        for (const int id : ids)
            TS::instance().getVG()->set(x++, 0, 0, std::uint8_t(id));
        // The statistics are gathered after the last voxel is set, so that they cover all given
        // IDs.
        TS::instance().getVG()->gatherStatistics();
    }

    // Replaces all rows by the given pairs of diameter and percentage. Values go in as text with
    // six significant digits, so 1e-6 becomes "1e-06" and anything finer is lost. The column
    // should match the distribution mode that the test is about, since no other percentage column
    // is written here.
    static void fillRows(ParticleTab& tab, const std::vector<std::pair<double, double>>& rows, int column)
    {
        tab.table->setRowCount(0);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The slot is called by name through the meta-object; a renamed slot would fail at run
            // time and not when compiling.
            QMetaObject::invokeMethod(&tab, "insertRow", Q_ARG(int, int(i)));
            tab.setCellText(int(i), ParticleTab::DiameterColumn, QString::number(rows[i].first, 'g', 6));
            tab.setCellText(int(i), column, QString::number(rows[i].second, 'g', 6));
        }
    }

    // Gives the text of the particle block alone. The pop undoes the push, so the caller's map is
    // back at its former level.
    static QString blockText(SettingsMap& map)
    {
        map.push(QStringLiteral("ParticleDistribution"));
        const QString text = map.toText(false, true);
        map.pop(1);
        return text;
    }

    static void copyUdf(const char* built, const QString& as)
    {
        const QString target = QDir(Config::instance().getUdfFolder()).filePath(as);
        // QFile::copy does not overwrite, so an existing target has to go first.
        QFile::remove(target);
        // A failed ASSERT leaves only this helper; the calling test goes on and fails later on the
        // missing library.
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(TESSARO_TEST_TAB_UDF_DIR) + "/" + built + ".so", target)) << built;
    }
};

TEST_F(ParticleTabTest, OnlyTheFourSubmodulesBuild)
{
    // These are the values just outside the valid range 0 to 3. An exception of another type is
    // not caught here and fails the test as well.
    for (const int code : {-1, 4}) {
        try {
            ParticleTab tab(code);
            ADD_FAILURE() << code;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "ParticleTab: Invalid Colamer submodule!");
        }
    }
}

// The option inputs show their units with symbols, not as markup.
TEST_F(ParticleTabTest, OptionUnitsShowTheirSymbols)
{
    ParticleTab tab(1);
    EXPECT_EQ(tab.densityValue->label->text(), QString::fromUtf8("Density [kg/m\u00b3]"));
    EXPECT_EQ(tab.surfaceCharge->label->text(), QString::fromUtf8("Surface Charge [C/m\u00b2]"));
}

// What a new panel writes follows its submodule; the hidden options still
// take stored modes and write them back.
TEST_F(ParticleTabTest, NewPanelsWriteTheModesOfTheirSubmodule)
{
    // The ID list depends on the submodule when there is no structure: 1 and 2 write material 14,
    // 0 and 3 write "NONE". The other expected values are the same for all four.
    const struct
    {
        int submodule;
        const char* charge;
        const char* idsWithoutStructure;
    } cases[] = {{0, "NONE", "NONE"}, {1, "NONE", "14"}, {2, "NONE", "14"}, {3, "NONE", "NONE"}};
    for (const auto& c : cases) {
        ParticleTab tab(c.submodule);
        SettingsMap map;
        tab.writeToMap(map);
        map.push("ParticleDistribution");
        EXPECT_EQ(map.getString("Radius"), "PER_TYPE") << c.submodule;
        EXPECT_EQ(map.getString("Diffusivity"), "CALCULATED") << c.submodule;
        EXPECT_EQ(map.getString("Charge"), c.charge) << c.submodule;
        EXPECT_EQ(map.getString("ProbabilityType"), "MASS") << c.submodule;
        EXPECT_EQ(map.getInt("ParticleMaterialID"), 14) << c.submodule;
        EXPECT_EQ(map.getString("MaterialIDs"), c.idsWithoutStructure) << c.submodule;
        EXPECT_EQ(map.getInt("NumberOfParticleTypes"), 0) << c.submodule;
    }

    ParticleTab tab(2);
    // The panel is never shown here, so isVisible would be false for every child; isHidden tells
    // whether the widget itself was hidden.
    EXPECT_TRUE(tab.chargeOption->combo->isHidden());
    ParticleDistribution stored;
    // Three values that differ from the defaults checked above, so a panel that ignored the stored
    // block would be noticed.
    stored.chargeMode = ParticleVarMode::PerType;
    stored.diffusivityMode = ParticleVarMode::PerType;
    stored.probabilityType = ProbabilityType::Volume;
    SettingsMap in;
    stored.write(in, true);
    tab.readFromMap(in);
    SettingsMap out;
    tab.writeToMap(out);
    EXPECT_EQ(out.getString("ParticleDistribution:Charge"), "PER_TYPE");
    EXPECT_EQ(out.getString("ParticleDistribution:Diffusivity"), "PER_TYPE");
    EXPECT_EQ(out.getString("ParticleDistribution:ProbabilityType"), "VOLUME");
}

// A block that the panel can show is written back as it was read.
TEST_F(ParticleTabTest, BlockIsWrittenBackAsItWasRead)
{
    // Material 14 is left out of the structure on purpose of the comparison: the block below lists
    // it too, and it has to survive the round trip.
    makeStructure({1, 2});
    ParticleDistribution d;
    d.materialIDs = {1, 2, 14};
    d.probabilityType = ProbabilityType::Count;
    d.radiusMode = ParticleVarMode::PerType;
    d.densityMode = ParticleVarMode::Const;
    d.densityValue = 2650;
    d.chargeMode = ParticleVarMode::Calculated;
    d.surfaceCharge = 1e-3;
    d.collisionRadiusMode = ParticleVarMode::Calculated;
    d.collisionRadiusFactor = 1.5;
    d.depositionRadiusMode = ParticleVarMode::PerType;
    d.diffusivityMode = ParticleVarMode::Calculated;
    d.collisionModel[1] = CollisionModel::Hamaker;
    // Material 1 stays solid in this test, and Impassable is a model that a solid offers; another
    // choice would not be taken over by the panel.
    d.passThroughModel[1] = PassThroughModel::Impassable;
    d.collisionModel[2] = CollisionModel::Sieving;
    d.passThroughModel[2] = PassThroughModel::VelocityDepEfficiency;
    d.passThroughModel[14] = PassThroughModel::Clogging;
    d.types.resize(2);
    const double radii[] = {5e-7, 1.25e-6};
    const double shares[] = {0.3, 0.7};
    for (std::size_t i = 0; i < 2; ++i) {
        ParticleType& t = d.types[i];
        t.probability = shares[i];
        t.radius = radii[i];
        t.depositionRadius = 2 * radii[i];
        // The first parameter differs between the types, 0.25 for the first and 0.75 for the
        // second, so mixed-up rows would show in the comparison.
        t.collisionParameters[1] = {0.25 + 0.5 * double(i), 3e-20};
        t.collisionParameters[2] = {0.75};
        t.passThroughParameters[2] = {0.002};
        t.passThroughTableX[2] = {1e-5, 2.5, 30};
        t.passThroughTableY[2] = {0.5, 0.25, 0.125 * double(i + 1)};
        t.passThroughTableX[14] = {0.1, 1};
        t.passThroughTableY[14] = {4, 8};
    }
    SettingsMap in;
    d.write(in, true);

    ParticleTab tab(1);
    // Has to come before the read: a stored model is selected only if the material's type offers
    // it, and the velocity-dependent efficiency of material 2 needs a porous one.
    tab.updateMaterialType(2, true);
    tab.readFromMap(in);
    EXPECT_EQ(tab.table->rowCount(), 2);
    // The table holds diameters and the record radii, so 1.25e-6 appears as 2.5e-06. Likewise the
    // share 0.3 appears as 30 percent in the next check.
    EXPECT_EQ(tab.cellText(1, ParticleTab::DiameterColumn), "2.5e-06");
    EXPECT_EQ(tab.cellText(0, ParticleTab::CountColumn), "30");
    SettingsMap out;
    tab.writeToMap(out);
    // Comparing the whole text also catches keys that were added, dropped or reformatted, which a
    // check of single values would miss.
    EXPECT_EQ(blockText(out), blockText(in));
}

TEST_F(ParticleTabTest, ParticleOptionsActOnTheTable)
{
    ParticleTab tab(3);
    fillRows(tab, {{1e-6, 40}, {2e-6, 60}}, ParticleTab::MassColumn);

    // Charges proportional to the surface overwrite typed values.
    tab.setCellText(0, ParticleTab::ChargeColumn, "7");
    tab.surfaceCharge->setValue(1e-3);
    tab.chargeOption->setCurrentIndex(2);
    EXPECT_FALSE(tab.table->isColumnHidden(ParticleTab::ChargeColumn));
    // The charge is the surface charge times the sphere's surface, pi times the diameter squared:
    // 1e-3 * pi * 1e-12 = pi * 1e-15. Twice the diameter gives four times the charge.
    EXPECT_NEAR(tab.cellText(0, ParticleTab::ChargeColumn).toDouble(), std::numbers::pi * 1e-15, 1e-19);
    EXPECT_NEAR(tab.cellText(1, ParticleTab::ChargeColumn).toDouble(), 4 * std::numbers::pi * 1e-15, 1e-19);

    tab.densityValue->setValue(1200);
    tab.densityOption->setCurrentIndex(1);
    EXPECT_FALSE(tab.table->isColumnHidden(ParticleTab::DensityColumn));
    // The per-type column starts from the constant value that was set before the switch.
    EXPECT_EQ(tab.cellText(1, ParticleTab::DensityColumn), "1200");

    // Molecules: no diameter column, constant density, no charges, only
    // individual diffusivities; back to finite size restores the choices.
    tab.diameterOption->setCurrentIndex(1);
    EXPECT_TRUE(tab.table->isColumnHidden(ParticleTab::DiameterColumn));
    EXPECT_EQ(tab.densityOption->currentIndex(), 0);
    EXPECT_EQ(tab.chargeOption->currentIndex(), 0);
    EXPECT_EQ(tab.diffusivityOption->count(), 1);
    EXPECT_FALSE(tab.table->isColumnHidden(ParticleTab::DiffusivityColumn));
    EXPECT_TRUE(tab.graph->isHidden());
    tab.diameterOption->setCurrentIndex(0);
    EXPECT_EQ(tab.diffusivityOption->count(), 2);
    // Only the diffusivity entries come back. Density and charge keep the first entry that the
    // molecule mode forced on them, as the checks below expect.
    EXPECT_EQ(tab.diffusivityOption->currentText(), "Brownian motion");
    EXPECT_TRUE(tab.table->isColumnHidden(ParticleTab::DiffusivityColumn));
    EXPECT_EQ(tab.densityOption->currentIndex(), 0);
    EXPECT_EQ(tab.chargeOption->currentIndex(), 0);

    // A per-type collision diameter starts from the particle diameter.
    tab.particleCollisionRadiusModeChanged(ParticleVarMode::PerType, 1.0);
    EXPECT_EQ(tab.cellText(1, ParticleTab::CollisionDiameterColumn), "2e-06");
    EXPECT_FALSE(tab.table->isColumnHidden(ParticleTab::CollisionDiameterColumn));
    // Mode 1 derives the collision size from the particle size by a factor, which replaces the
    // per-type values of the column above.
    tab.collisionInput->setMode(1);
    tab.collisionInput->setFactor(2.5);
    ParticleDistribution d;
    tab.toDistribution(d);
    EXPECT_EQ(d.collisionRadiusMode, ParticleVarMode::Calculated);
    EXPECT_DOUBLE_EQ(d.collisionRadiusFactor, 2.5);
    // The second diameter 2e-6 is a radius of 1e-6, and the factor 2.5 makes that 2.5e-6. The
    // shares are converted as well, from 60 percent to 0.6.
    EXPECT_DOUBLE_EQ(d.types[1].collisionRadius, 2.5e-6);
    EXPECT_DOUBLE_EQ(d.types[1].probability, 0.6);
    EXPECT_EQ(d.probabilityType, ProbabilityType::Mass);
}

// A column switched on after the widths were fitted gets the width of its
// header, so "Particle Diffusivity [m²/s]" and "Particle Density [kg/m³]"
// are not cut off.
TEST_F(ParticleTabTest, ColumnsSwitchedOnByAnOptionAreWideEnoughForTheirHeaders)
{
    ParticleTab tab(3);
    fillRows(tab, {{1e-6, 40}, {2e-6, 60}}, ParticleTab::MassColumn);
    // The switches are stored as functions so that each one runs inside the loop, after its column
    // was seen to be hidden.
    const struct
    {
        std::function<void()> switchOn;
        int column;
    } cases[] = {{[&] { tab.diffusivityOption->setCurrentIndex(1); }, ParticleTab::DiffusivityColumn},
                 {[&] { tab.densityOption->setCurrentIndex(1); }, ParticleTab::DensityColumn}};
    const QHeaderView* header = tab.table->horizontalHeader();
    for (const auto& c : cases) {
        ASSERT_TRUE(tab.table->isColumnHidden(c.column)) << c.column;
        c.switchOn();
        // A hidden section reports a width of 0 and a hint of 0, so the comparison below would
        // pass without meaning if the column had stayed hidden.
        ASSERT_FALSE(tab.table->isColumnHidden(c.column)) << c.column;
        EXPECT_GE(header->sectionSize(c.column), header->sectionSizeHint(c.column)) << c.column;
    }
}

TEST_F(ParticleTabTest, CheckAsksToNormaliseOnlyWhenItCan)
{
    // In the last case both shares are 0, so there is no sum to divide by; its queued answer has
    // to stay unused.
    const struct
    {
        double first;
        double second;
        QList<unsigned int> answers;
        bool asked;
        bool ok;
        const char* message;
    } cases[] = {
        {40.0, 59.999995, {}, false, true, ""},
        {40.0, 59.9, {MsgYes}, true, true, ""},
        {40.0, 59.9, {MsgCancel}, true, false, "Recalculate particle percentages."},
        // Nothing to scale: no question, no pass.
        {0.0, 0.0, {MsgYes}, false, false, "Recalculate particle percentages."},
    };
    for (const auto& c : cases) {
        ParticleTab tab(3);
        // With six digits 59.999995 is written as "60", so the first case adds up to 100 in the
        // table.
        fillRows(tab, {{1e-6, c.first}, {2e-6, c.second}}, ParticleTab::MassColumn);
        // Installed after the rows are filled, so the recorded texts come from the check alone.
        AnsweredBoxes boxes;
        boxes.answers = c.answers;
        QString message;
        EXPECT_EQ(tab.check(message), c.ok) << c.second;
        EXPECT_EQ(boxes.texts.contains(kNormalize), c.asked) << c.second;
        EXPECT_EQ(message, QString::fromLatin1(c.message)) << c.second;
        if (c.asked && c.ok) {
            // The shares 40 and 59.9 add up to 99.9. Scaling to 100 divides by 0.999, which turns
            // 40 into about 40.04.
            EXPECT_NEAR(tab.cellText(0, ParticleTab::MassColumn).toDouble(), 40.0 / 0.999, 1e-4);
            ParticleDistribution d;
            tab.toDistribution(d);
            EXPECT_TRUE(d.probabilitiesSumToOne());
        }
    }

    // The record's own checks come first and need no question.
    ParticleTab tab(3);
    // Two things are wrong at once, a zero diameter and a sum of 60. The radius error has to win,
    // and the type number in the message counts from 1.
    fillRows(tab, {{0.0, 50}, {2e-6, 10}}, ParticleTab::MassColumn);
    AnsweredBoxes boxes;
    QString message;
    EXPECT_FALSE(tab.check(message));
    EXPECT_EQ(message, "Error in particle type 1: Radius must be greater than zero.");
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(ParticleTabTest, RowsAreInsertedAsCopiesAndTheLastOneStays)
{
    ParticleTab tab(3);
    EXPECT_TRUE(tab.graph->isHidden());
    tab.insertButton->click();
    ASSERT_EQ(tab.table->rowCount(), 1);
    // The last index is the final column of the block of material 15, so the zeros are checked at
    // both ends of the row.
    for (const int c : {0, 3, ParticleTab::passThroughColumn(15) + 15})
        EXPECT_EQ(tab.cellText(0, c), "0") << c;
    EXPECT_FALSE(tab.deleteButton->isEnabled());
    EXPECT_FALSE(tab.graph->isHidden());
    tab.setCellText(0, 0, "3e-06");
    // The current cell marks the row to copy; the new row 1 then shows the same diameter.
    tab.table->setCurrentCell(0, 0);
    tab.insertButton->click();
    ASSERT_EQ(tab.table->rowCount(), 2);
    EXPECT_EQ(tab.cellText(1, 0), "3e-06");
    EXPECT_TRUE(tab.deleteButton->isEnabled());
    tab.deleteButton->click();
    EXPECT_EQ(tab.table->rowCount(), 1);
    EXPECT_FALSE(tab.deleteButton->isEnabled());
    // The slot is called directly because the disabled button no longer reaches it: the slot
    // itself has to refuse to remove the last row.
    QMetaObject::invokeMethod(&tab, "removeRow");
    EXPECT_EQ(tab.table->rowCount(), 1);
}

// Percentages of spheres of diameters 1 and 2 um: the volumes are 1 : 8.
TEST_F(ParticleTabTest, ModeChangesConvertThePercentages)
{
    ParticleTab tab(3);
    // The mode indices are 0 for mass, 1 for volume and 2 for count. The mode is set before
    // filling, so that the typed column is the one the next change converts from.
    tab.distributionMode->setCurrentIndex(2);
    fillRows(tab, {{1e-6, 50}, {2e-6, 50}}, ParticleTab::CountColumn);
    tab.distributionMode->setCurrentIndex(1);
    // Equal counts weighted 1 : 8 give 100 / 9 = 11.1111 and 800 / 9 = 88.8889.
    EXPECT_EQ(tab.cellText(0, ParticleTab::VolumeColumn), "11.1111");
    EXPECT_EQ(tab.cellText(1, ParticleTab::VolumeColumn), "88.8889");
    EXPECT_TRUE(tab.table->isColumnHidden(ParticleTab::CountColumn));
    EXPECT_FALSE(tab.table->isColumnHidden(ParticleTab::VolumeColumn));
    // The graph shows the shown column over the diameter in micrometres.
    ASSERT_EQ(tab.graph->curveCount(), 1);
    const GraphWidget::Curve expected{{1.0, 11.1111}, {2.0, 88.8889}};
    const GraphWidget::Curve& shown = tab.graph->curve(0);
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The tolerance is tighter than the rounding of the cells: 100 / 9 differs from 11.1111 by
        // about 1e-5. The curve therefore has to be made from the cell values, not from unrounded
        // ones.
        EXPECT_NEAR(shown[i][0], expected[i][0], 1e-9);
        EXPECT_NEAR(shown[i][1], expected[i][1], 1e-9);
    }

    // Per-type densities 1000 and 4000 weigh the masses 1 : 32.
    tab.densityOption->setCurrentIndex(1);
    tab.setCellText(0, ParticleTab::DensityColumn, "1000");
    tab.setCellText(1, ParticleTab::DensityColumn, "4000");
    tab.distributionMode->setCurrentIndex(0);
    // The volumes 1 : 8 times the densities 1000 and 4000 give 1 : 32, so the first share is 1 /
    // 33 of 100, about 3.03.
    EXPECT_NEAR(tab.cellText(0, ParticleTab::MassColumn).toDouble(), 100.0 / 33.0, 1e-4);
    tab.distributionMode->setCurrentIndex(2);
    // Going back restores the equal counts only within 1e-3, because each step starts from cells
    // rounded to six digits.
    EXPECT_NEAR(tab.cellText(0, ParticleTab::CountColumn).toDouble(), 50.0, 1e-3);
    EXPECT_NEAR(tab.cellText(1, ParticleTab::CountColumn).toDouble(), 50.0, 1e-3);

    // A zero diameter has no volume to divide by: a message, and the count
    // percentages stay the shown ones.
    tab.distributionMode->setCurrentIndex(1);
    tab.setCellText(0, ParticleTab::DiameterColumn, "0");
    AnsweredBoxes boxes;
    tab.distributionMode->setCurrentIndex(2);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.front().contains("cannot be converted"));
    // A refused change puts the selection back, so the combo box and the shown column still agree.
    EXPECT_EQ(tab.distributionMode->currentIndex(), 1);
    EXPECT_EQ(tab.shownPercentageColumn(), int(ParticleTab::VolumeColumn));
    // The hidden count column is checked too, since a division by zero would leave its trace
    // there.
    EXPECT_FALSE(std::isnan(tab.cellText(1, ParticleTab::CountColumn).toDouble()));
}

TEST_F(ParticleTabTest, HeaderClickFillsTheColumnFromTheFirstRow)
{
    ParticleTab tab(3);
    fillRows(tab, {{1e-6, 20}, {2e-6, 80}}, ParticleTab::VolumeColumn);
    AnsweredBoxes boxes;
    boxes.answers = {MsgYes, MsgNo, MsgYes};
    // Second collision parameter of material 3, chosen as a column outside the particle's own
    // properties.
    const int parameter = ParticleTab::collisionColumn(3) + 1;
    tab.setCellText(0, parameter, "0.125");
    // The signals are emitted directly, so hidden columns can be clicked as well. The volume click
    // asks nothing and changes nothing; the three answers go to the diameter (yes), the count (no)
    // and the parameter (yes).
    for (const int column : {int(ParticleTab::VolumeColumn), int(ParticleTab::DiameterColumn),
                             int(ParticleTab::CountColumn), parameter})
        emit tab.table->horizontalHeader()->sectionClicked(column);
    EXPECT_EQ(boxes.texts.size(), 3);
    EXPECT_EQ(tab.cellText(1, ParticleTab::VolumeColumn), "80");
    EXPECT_EQ(tab.cellText(1, ParticleTab::DiameterColumn), "1e-06");
    EXPECT_EQ(tab.cellText(1, parameter), "0.125");
}

TEST_F(ParticleTabTest, ImportReadsPairsIntoCountPercentages)
{
    const QString good = QDir(project).filePath("sizes.txt");
    // Spaces and tabs are mixed between the fields on purpose of the test. The header has two
    // words and so counts as a pair, while the line of four words is skipped.
    testing::ProjectTest::put(good, "diameter probability\n  1e-6 \t 30\nignored line with four\n2e-6 70\n");
    const QString none = QDir(project).filePath("none.txt");
    // One field and three fields: no line is a pair, so the file counts as empty.
    testing::ProjectTest::put(none, "one\nthree fields here\n");

    ParticleTab tab(3);
    tab.distributionMode->setCurrentIndex(2);
    fillRows(tab, {{5e-6, 100}}, ParticleTab::CountColumn);
    // The panel shows volume percentages while the file supplies counts, so the import has to
    // convert them.
    tab.distributionMode->setCurrentIndex(1);
    testing::ScriptedFileDialogs files;
    // The dialogs answer in this order: the first two imports fail, the third succeeds.
    files.answers << QDir(project).filePath("missing.txt") << none << good;
    AnsweredBoxes boxes;
    for (int i = 0; i < 2; ++i)
        QMetaObject::invokeMethod(&tab, "import");
    EXPECT_EQ(boxes.texts, (QStringList{"Import/Couldn't open file for reading.",
                                        "Import/File must contain at least 1 line."}));
    // Failed imports must leave the old row in place.
    EXPECT_EQ(tab.table->rowCount(), 1);
    EXPECT_EQ(files.asked().first(), "ParticleImport|Text Files with 2 Columns (*.txt)");

    QMetaObject::invokeMethod(&tab, "import");
    // The header line is the extra row. Its words do not read as numbers, so its cells hold 0.
    ASSERT_EQ(tab.table->rowCount(), 3);
    EXPECT_EQ(tab.densityOption->currentIndex(), 0);
    EXPECT_EQ(tab.distributionMode->currentIndex(), 1);
    EXPECT_EQ(tab.cellText(0, ParticleTab::DiameterColumn), "0");
    EXPECT_EQ(tab.cellText(1, ParticleTab::CountColumn), "30");
    EXPECT_EQ(tab.cellText(2, ParticleTab::DiameterColumn), "2e-06");
    // Count 30 : 70 by volume 1 : 8 is 30 : 560.
    EXPECT_EQ(tab.cellText(1, ParticleTab::VolumeColumn), QString::number(3000.0 / 590.0, 'g', 6));
    EXPECT_EQ(tab.cellText(0, ParticleTab::VolumeColumn), "0");
    EXPECT_EQ(tab.cellText(2, ParticleTab::collisionColumn(1)), "0");
}

TEST_F(ParticleTabTest, MaterialTypesDecideTheOfferedModels)
{
    makeStructure({1, 2, 14});
    // Returns the entries in the order shown, so the comparisons below also fix the order.
    const auto entries = [](QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    ParticleTab tracking(3);
    // A solid offers a single model; material 1 is solid until updateMaterialType says otherwise.
    EXPECT_EQ(entries(tracking.passThroughBoxes[1]), QStringList{"Impassable"});
    EXPECT_EQ(tracking.typeLabels[14]->text(), "(Solid)");
    tracking.updateMaterialType(2, true);
    EXPECT_EQ(entries(tracking.passThroughBoxes[2]), (QStringList{"All particles pass", "Impassable"}));
    EXPECT_EQ(tracking.typeLabels[2]->text(), "(Porous)");
    // Material 3 is not in the structure, so its row of inputs stays hidden.
    EXPECT_TRUE(tracking.collisionBoxes[3]->isHidden());
    EXPECT_FALSE(tracking.collisionBoxes[1]->isHidden());

    ParticleTab life(1);
    // The same material 14 is an ordinary solid in submodule 3 but stands for deposited particles
    // in submodule 1, where it offers models that a solid lacks.
    EXPECT_EQ(life.typeLabels[14]->text(), "(Deposited Particles)");
    EXPECT_EQ(entries(life.passThroughBoxes[14]),
              (QStringList{"All particles pass", "Const. absorption rate", "Const. efficiency",
                           "Velocity-dependent efficiency", "Clogging"}));
    life.updateMaterialType(2, true);
    EXPECT_EQ(entries(life.passThroughBoxes[2]),
              (QStringList{"All particles pass", "Const. absorption rate", "Const. efficiency",
                           "Velocity-dependent efficiency", "Impassable", "Clogging"}));
    // The selection survives a type change that still offers it.
    life.passThroughBoxes[2]->setCurrentText("Impassable");
    life.updateMaterialType(2, false);
    // The model code stays 1 although the entry moves from the fifth place of the porous list to
    // the only place of the solid one.
    EXPECT_EQ(life.passThroughModel(2), 1);
    life.updateMaterialType(14, false);
    EXPECT_EQ(life.typeLabels[14]->text(), "(Solid)");

    // A stored model the type does not offer leaves the selection.
    ParticleDistribution d;
    d.materialIDs = {1, 2, 14};
    // Material 1 is solid and does not offer clogging, so Impassable has to remain selected after
    // the read.
    d.passThroughModel[1] = PassThroughModel::Clogging;
    d.passThroughModel[2] = PassThroughModel::Impassable;
    SettingsMap map;
    d.write(map, true);
    tracking.readFromMap(map);
    ParticleDistribution back;
    tracking.toDistribution(back);
    EXPECT_EQ(back.passThroughModel[1], PassThroughModel::Impassable);
    EXPECT_EQ(back.materialIDs, (std::vector<std::int32_t>{1, 2, 14}));
}

// The boxes are built empty and filled as the material types arrive, often
// after the panel is on screen: each must then still show its whole entry.
TEST_F(ParticleTabTest, PassThroughBoxesShowTheirLongestEntryAfterATypeChange)
{
    makeStructure({0, 2});
    ParticleTab life(1);
    // The size is fixed while the boxes still have their first entries, so the longer texts arrive
    // only after the layout was made.
    life.resize(life.sizeHint());
    life.show();
    life.updateMaterialType(2, true);
    QComboBox* box = life.passThroughBoxes[2];
    box->setCurrentText(QStringLiteral("Velocity-dependent efficiency"));
    ASSERT_EQ(box->currentText(), QStringLiteral("Velocity-dependent efficiency"));
    // Lets pending layout events run; measured before that, the box could still have its old
    // width.
    QCoreApplication::processEvents();
    ASSERT_TRUE(box->isVisible());
    QStyleOptionComboBox option;
    option.initFrom(box);
    // Asks the style for the part of the box that holds the text, without frame and arrow, because
    // the full width would hide a cut-off entry.
    const int field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
    EXPECT_GE(field, box->fontMetrics().horizontalAdvance(box->currentText()));
    life.hide();
}

TEST_F(ParticleTabTest, ModelChoicesWriteTheirDefaultParameters)
{
    makeStructure({2});
    ParticleTab tab(1);
    tab.updateMaterialType(2, true);
    fillRows(tab, {{1e-6, 50}, {2e-6, 50}}, ParticleTab::MassColumn);
    const int k = ParticleTab::collisionColumn(2);
    const int p = ParticleTab::passThroughColumn(2);

    // This model has two parameters, and choosing it writes their defaults to every row, not just
    // to the current one.
    tab.collisionBoxes[2]->setCurrentIndex(1);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(tab.cellText(r, k), "0.5");
        EXPECT_EQ(tab.cellText(r, k + 1), "1e-20");
    }
    EXPECT_EQ(tab.table->horizontalHeaderItem(k)->text(), "Restitution\n(in [0,1])");
    EXPECT_FALSE(tab.table->horizontalHeaderItem(k)->icon().isNull());
    EXPECT_TRUE(tab.table->item(0, k + 1)->toolTip().isEmpty());
    EXPECT_FALSE(tab.table->item(0, k)->toolTip().isEmpty());
    EXPECT_FALSE(tab.table->isColumnHidden(k + 1));
    EXPECT_TRUE(tab.table->isColumnHidden(k + 2));
    tab.setCellText(0, k, "0.9");
    // Selecting the current index again emits no change in Qt, so the typed 0.9 stays. The real
    // change below writes the default 0.5 over it.
    tab.collisionBoxes[2]->setCurrentIndex(1);
    EXPECT_EQ(tab.cellText(0, k), "0.9");
    tab.collisionBoxes[2]->setCurrentIndex(2);
    EXPECT_EQ(tab.cellText(0, k), "0.5");
    EXPECT_TRUE(tab.table->isColumnHidden(k + 1));

    // The shown offsets count from the first pass-through column of the material. A null cell is
    // not compared, because that column is unused by the model.
    const struct
    {
        const char* entry;
        int code;
        std::vector<int> shown;
        std::vector<const char*> cells;
    } models[] = {
        {"Const. efficiency", 4, {0, 1}, {"0.001", "0.9", nullptr}},
        {"Velocity-dependent efficiency", 5, {0, 1, 2}, {"0.001", "1e-06,1,20,100", "0.6,0.7,0.8,0.9"}},
        {"Const. absorption rate", 2, {1, 2}, {nullptr, "1e-06,1,20,100", "1,900,10000,100000"}},
        {"Clogging", 3, {1, 2}, {nullptr, "1e-06,1,20,100", "1,900,10000,100000"}},
    };
    // The models run one after another on the same columns: the second cell is "0.9" after the
    // first entry and a list of four values after the next, so each choice has to overwrite what
    // the last one left.
    for (const auto& m : models) {
        tab.passThroughBoxes[2]->setCurrentText(m.entry);
        // The code is not the place in the list: Clogging is the last entry but has code 3.
        EXPECT_EQ(tab.passThroughModel(2), m.code);
        for (int i = 0; i < 3; ++i) {
            const bool shown = std::find(m.shown.begin(), m.shown.end(), i) != m.shown.end();
            EXPECT_EQ(!tab.table->isColumnHidden(p + i), shown) << m.entry << " " << i;
            if (m.cells[std::size_t(i)] != nullptr) {
                EXPECT_EQ(tab.cellText(1, p + i), m.cells[std::size_t(i)]) << m.entry << " " << i;
            }
        }
    }
    ParticleDistribution d;
    tab.toDistribution(d);
    EXPECT_EQ(d.passThroughModel[2], PassThroughModel::Clogging);
    // The comma-separated text of a cell becomes a list of numbers. The collision list below has
    // one value, as the model chosen last has one parameter.
    EXPECT_EQ(d.types[0].passThroughTableY[2], (std::vector<double>{1, 900, 10000, 100000}));
    EXPECT_EQ(d.types[0].collisionParameters[2], std::vector<double>{0.5});
}

TEST_F(ParticleTabTest, HiddenPassThroughMakesEveryMaterialImpassable)
{
    makeStructure({1, 2, 14});
    ParticleTab tab(0);
    EXPECT_TRUE(tab.passThroughHeader->isHidden());
    EXPECT_TRUE(tab.passThroughBoxes[2]->isHidden());
    // A porous material could let particles pass, so it shows best that the hidden column forces
    // Impassable.
    tab.updateMaterialType(2, true);
    ParticleDistribution d;
    tab.toDistribution(d);
    EXPECT_EQ(d.passThroughModel[2], PassThroughModel::Impassable);
    EXPECT_EQ(d.passThroughModel[14], PassThroughModel::Impassable);
    tab.showPassThru(true);
    EXPECT_FALSE(tab.passThroughBoxes[2]->isHidden());
    // Showing the column reveals boxes for materials of the structure only, and material 5 is not
    // among them.
    EXPECT_TRUE(tab.passThroughBoxes[5]->isHidden());
}

// The scan offers each library for what it exports; the tests compile the
// same source as collision, pass-through or neither.
// The scan loads a library as both kinds before it lets either go.
TEST_F(ParticleTabTest, ALibraryIsHeldAsBothKindsUntilItsScanEnds)
{
    copyUdf("loadcount", "loadcount.so");
    ParticleTab tab(1);
    ASSERT_EQ(tab.collisionLibraries().size(), 1u);
    ASSERT_EQ(tab.passThroughLibraries().size(), 1u);
    // The collision load comes first in the scan and sees 1; the pass-through load comes second
    // and sees 2 while the first is still held.
    EXPECT_EQ(tab.collisionLibraries()[0].parameterCount, 1);
    EXPECT_EQ(tab.passThroughLibraries()[0].parameterCount, 2);
    // Both wrappers were let go: a second scan starts from none loaded.
    ParticleTab again(1);
    ASSERT_EQ(again.collisionLibraries().size(), 1u);
    EXPECT_EQ(again.collisionLibraries()[0].parameterCount, 1);
}

TEST_F(ParticleTabTest, LibrariesAreOfferedForWhatTheyExport)
{
    {
        // Counts the built-in models with an empty folder: 3 for collision and 6 for pass-through,
        // so library entries start at indices 3 and 6 below.
        ParticleTab empty(1);
        EXPECT_EQ(empty.collisionModelNames().size(), 3);
        EXPECT_EQ(empty.passThroughModelNames().size(), 6);
    }
    // The files have to be in place before the panel is built. The two copies of "both" share one
    // entry text, so only their paths can tell them apart.
    copyUdf("both", "both.so");
    copyUdf("both", "both.v2.so");
    copyUdf("collision", "collision.so");
    copyUdf("pass3", "pass3.so");
    copyUdf("pass17", "pass17.so");
    copyUdf("nothing", "nothing.so");
    testing::ProjectTest::put(QDir(Config::instance().getUdfFolder()).filePath("fake.so"), "not a library");
    const QString folder = QDir(Config::instance().getUdfFolder()).absolutePath();

    makeStructure({2, 3});
    ParticleTab tab(1);
    tab.updateMaterialType(2, true);
    // The entry text ends at the first dot of the file name, which makes "both.so" and
    // "both.v2.so" look alike. The files pass17, nothing and fake appear in neither list.
    EXPECT_EQ(tab.collisionModelNames().mid(3), (QStringList{"UDF: both", "UDF: both", "UDF: collision"}));
    EXPECT_EQ(tab.passThroughModelNames().mid(6), (QStringList{"UDF: both", "UDF: both", "UDF: pass3"}));
    ASSERT_EQ(tab.passThroughLibraries().size(), 3u);
    EXPECT_EQ(tab.passThroughLibraries()[0].parameterCount, 2);
    EXPECT_EQ(tab.collisionLibraries()[0].parameterCount, 2);
    EXPECT_EQ(tab.passThroughLibraries()[2].parameterCount, 3);
    EXPECT_EQ(tab.collisionLibraries()[0].parameterNames, (QStringList{"Stickiness", "Bounce"}));
    // Three built-in models plus three libraries.
    EXPECT_EQ(tab.collisionBoxes[2]->count(), 6);
    EXPECT_EQ(tab.passThroughBoxes[3]->count(), 1);  // solid

    fillRows(tab, {{1e-6, 50}, {2e-6, 50}}, ParticleTab::MassColumn);
    const int p = ParticleTab::passThroughColumn(2);
    const int k = ParticleTab::collisionColumn(2);
    tab.passThroughBoxes[2]->setCurrentIndex(tab.passThroughBoxes[2]->findText("UDF: pass3"));
    // Code 6 means a library in general: pass3 is the third of them and still has code 6. Which
    // library is meant follows from the path.
    EXPECT_EQ(tab.passThroughModel(2), 6);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(tab.cellText(r, p), "0.0001");
        EXPECT_EQ(tab.cellText(r, p + 1), "0.9");
        EXPECT_EQ(tab.cellText(r, p + 2), "1");
    }
    // This library supplies no names, so the header falls back to a number counted from 1. The
    // collision library "both" has names, and its second one appears below.
    EXPECT_EQ(tab.table->horizontalHeaderItem(p + 2)->text(), "Pass-Through\nParameter 3");
    EXPECT_FALSE(tab.table->isColumnHidden(p + 2));
    EXPECT_TRUE(tab.table->isColumnHidden(p + 3));
    tab.collisionBoxes[2]->setCurrentIndex(3);
    EXPECT_EQ(tab.table->horizontalHeaderItem(k + 1)->text(), "Bounce");
    // Index 5 is the third library after the three built-in models, collision.so.
    tab.collisionBoxes[3]->setCurrentIndex(5);
    EXPECT_EQ(tab.table->horizontalHeaderItem(ParticleTab::collisionColumn(3))->text(), "Material\nParameter 1");
    tab.setCellText(1, k + 1, "7");

    ParticleDistribution d;
    tab.toDistribution(d);
    EXPECT_EQ(d.collisionModel[2], CollisionModel::Udf);
    EXPECT_EQ(d.collisionUDFFile[2], folder + "/both.so");
    EXPECT_EQ(d.collisionUDFFile[3], folder + "/collision.so");
    EXPECT_EQ(d.passThroughUDFFile[2], folder + "/pass3.so");
    // Only the library's two parameters are stored, not the whole block of 16 columns. The first
    // is the default 0, the second the typed 7.
    EXPECT_EQ(d.types[1].collisionParameters[2], (std::vector<double>{0, 7}));
    EXPECT_EQ(d.types[1].passThroughUDFParameters[2], (std::vector<double>{0.0001, 0.9, 1}));

    // Stored paths: the second library of one entry text by its path, an
    // older release's ".dll" as the ".so", and libraries no longer found.
    d.collisionUDFFile[2] = folder + "/both.v2.so";
    d.passThroughUDFFile[2] = folder + "/pass3.dll";
    d.collisionUDFFile[3] = folder + "/gone.so";
    tab.fromDistribution(d);
    // Index 4 is the second library after the three built-in models, which shows that the path
    // decided and not the entry text.
    EXPECT_EQ(tab.collisionBoxes[2]->currentIndex(), 4);
    EXPECT_EQ(tab.passThroughBoxes[2]->currentText(), "UDF: pass3");
    // The stored value has to win over the default that choosing a library writes.
    EXPECT_EQ(tab.cellText(1, k + 1), "7");
    // A collision library that is not found ends on the first built-in model.
    EXPECT_EQ(tab.collisionModel(3), 0);
    d.passThroughUDFFile[2] = folder + "/gone.so";
    tab.fromDistribution(d);
    // A pass-through library that is not found ends on index 6, the first library after the six
    // built-in models, unlike the collision side.
    EXPECT_EQ(tab.passThroughBoxes[2]->currentIndex(), 6);
}

}  // namespace
}  // namespace tessaro
