#include "modules/acoustics/dialogs/SonivarOptimizeDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "modules/acoustics/MaterialFile.h"

#include <QDir>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::Sonivar {
namespace {

using tessaro::testing::BoxLog;

// Flow resistivity entries of an exact power law k = k0 phi^n at the given
// thicknesses.
void writePowerLaw(const QString& file, double k0, double n, int grammage, int density,
                   std::initializer_list<double> thicknesses)
{
    VliessDataList entries;
    for (double t : thicknesses) {
        auto e = std::make_shared<VliessData>();
        e->kind = VliessData::FlowResistivity;
        e->thickness = t;
        const double phi = porosityAtThickness(grammage, density, t);
        e->storedFlowResistivity = 1.84e-5 / (k0 * std::pow(phi, n));
        entries.push_back(e);
    }
    writeMaterialFile(file, entries, grammage, density);
}

class SonivarOptimizeDlgTest : public tessaro::testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        const QString db = QDir::current().absoluteFilePath("matchdb");
        QDir().mkpath(db);
        SettingsStore::instance().current.put("Sonivar:ConfigDlg:DatabasePath", db);
        writePowerLaw(db + "/A.snv", 2e-10, 3.0, 400, 1000, {5.0, 12.5});
        writePowerLaw(db + "/B.snv", 4e-11, 2.0, 1200, 1000, {10.0, 30.0});
    }
};

// The target is material A's own prediction at 9 mm: it ranks first, with
// exactly that curve.
TEST_F(SonivarOptimizeDlgTest, RanksTheMaterialAndThicknessWhoseCurveIsTheTarget)
{
    SonivarOptimizeDlg dialog;
    ASSERT_EQ(dialog.materialList->count(), 2);
    EXPECT_EQ(dialog.tableCurves.size(), 1u);
    const MaterialPtr a = dialog.materials()[0];
    ASSERT_EQ(a->name, "A");
    dialog.loadExampleData();
    ASSERT_EQ(dialog.desired->curve.size(), 18u);
    AbsorptionCurve target = dialog.desired->curve;
    compressedLayerAbsorption(9.0, porosityAtThickness(400, 1000, 9.0), a->permeabilityFactor, a->permeabilityExponent,
                              target);
    dialog.desired->curve = target;
    dialog.optimizeClicked();
    ASSERT_EQ(dialog.tableCurves.size(), 6u);
    EXPECT_EQ(dialog.tableCurves[0], dialog.desired);
    EXPECT_EQ(dialog.tableCurves[1]->name, "A @ 9mm");
    EXPECT_EQ(dialog.tableCurves[1]->kind, VliessData::Compressed);
    EXPECT_EQ(dialog.tableCurves[1]->curve, target);

    // Unchecked or outside the grammage interval: no candidates; A then
    // yields its thicknesses 5 .. 12 only with B excluded too.
    dialog.materialList->item(0)->setCheckState(Qt::Unchecked);
    dialog.grammageMax->setText("1000");
    dialog.optimizeClicked();
    EXPECT_EQ(dialog.tableCurves.size(), 1u);
    dialog.materialList->item(0)->setCheckState(Qt::Checked);
    dialog.thicknessMin->setText("11");
    dialog.optimizeClicked();
    ASSERT_EQ(dialog.tableCurves.size(), 3u);
    EXPECT_TRUE(dialog.tableCurves[1]->name == "A @ 11mm" || dialog.tableCurves[1]->name == "A @ 12mm");
    EXPECT_EQ(dialog.materialList->item(1)->background().color(), QColor(Qt::red));
    EXPECT_EQ(dialog.materialList->item(0)->background().color(), QColor(Qt::white));
    dialog.clearClicked();
    EXPECT_EQ(dialog.tableCurves.size(), 1u);
}

// The desired curve is typed into the table: its rows must be shown by the
// view, not only held by the model, and an edit must reach the curve.
TEST_F(SonivarOptimizeDlgTest, TableShowsTheDesiredRowsForTyping)
{
    SonivarOptimizeDlg dialog;
    ASSERT_EQ(dialog.desired->curve.size(), 18u);
    EXPECT_EQ(dialog.tableView->verticalHeader()->count(), 18);
    EXPECT_EQ(dialog.desired->curve.size(), 18u);
    dialog.loadExampleData();
    EXPECT_EQ(dialog.tableView->verticalHeader()->count(), 18);
    QAbstractItemModel* shown = dialog.tableView->model();
    ASSERT_TRUE(shown->setData(shown->index(17, 1), QStringLiteral("90")));
    ASSERT_EQ(dialog.desired->curve.size(), 18u);
    EXPECT_EQ(dialog.desired->curve[17], (AbsorptionPoint{5000, 90}));
    EXPECT_EQ(dialog.desired->curve[16], (AbsorptionPoint{4000, 75}));
}

// A's admissible thicknesses are 1 .. 12.5 mm, B's 2 .. 30 mm: a material is
// red when its range misses the interval on either side, white when the two
// overlap, also when its range holds the whole interval; a red material
// yields no candidate.
TEST_F(SonivarOptimizeDlgTest, ThicknessRangesOutsideTheIntervalAreRedAndNotMatched)
{
    SonivarOptimizeDlg dialog;
    ASSERT_EQ(dialog.materialList->count(), 2);
    const QColor white(Qt::white), red(Qt::red);
    const struct
    {
        const char* tmin;
        const char* tmax;
        QColor a;
        QColor b;
    } cases[] = {{"13", "50", red, white}, {"1", "1.5", white, red}, {"3", "10", white, white}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tmin) + " .. " + c.tmax);
        dialog.thicknessMin->setText(c.tmin);
        dialog.thicknessMax->setText(c.tmax);
        EXPECT_EQ(dialog.materialList->item(0)->background().color(), c.a);
        EXPECT_EQ(dialog.materialList->item(1)->background().color(), c.b);
        dialog.optimizeClicked();
        ASSERT_GT(dialog.tableCurves.size(), 1u);
        for (std::size_t i = 1; i < dialog.tableCurves.size(); ++i) {
            const QString name = dialog.tableCurves[i]->name;
            EXPECT_TRUE(c.a == white || !name.startsWith("A @")) << name.toStdString();
            EXPECT_TRUE(c.b == white || !name.startsWith("B @")) << name.toStdString();
        }
    }
}

TEST_F(SonivarOptimizeDlgTest, RefusesIntervalsThatAreNotPositiveAndOrdered)
{
    SonivarOptimizeDlg dialog;
    BoxLog log;
    const struct
    {
        const char* tmin;
        const char* gmin;
        const char* gmax;
        const char* message;
    } cases[] = {{"1", "200", "100", "Please enter a positive grammage interval with max >= min!"},
                 {"-1", "100", "5000", "Please enter a positive thickness interval with max >= min!"},
                 {"1", "10", "many", "Please enter a positive grammage interval with max >= min!"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        log.clear();
        dialog.thicknessMin->setText(c.tmin);
        dialog.grammageMin->setText(c.gmin);
        dialog.grammageMax->setText(c.gmax);
        dialog.optimizeClicked();
        EXPECT_EQ(log.text(), BoxLog::box("Critical", "Error", c.message));
        EXPECT_EQ(dialog.tableCurves.size(), 1u);
    }
}

}  // namespace
}  // namespace tessaro::Sonivar
