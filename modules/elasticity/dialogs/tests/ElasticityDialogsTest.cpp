#include "modules/elasticity/dialogs/KestraneConDialog.h"
#include "modules/elasticity/dialogs/TensivarDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "modules/elasticity/widgets/LoadCasesInput.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"

#include "core/results/Release.h"
#include "structure/materials/MechanicalProperties.h"

#include <QCheckBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

class ElasticityDialogsTest : public testing::DefaultsProjectTest
{
protected:
    SettingsMap& current() { return SettingsStore::instance().current; }
    QStringList tabs(const TensivarDialog& d)
    {
        QStringList t;
        for (int i = 0; i < d.tabs()->count(); ++i)
            t << d.tabs()->tabText(i);
        return t;
    }
    // The block names directly under the command.
    QStringList blocks(const QString& command)
    {
        current().setPrefix(command);
        QStringList names;
        for (const QString& path : current().keys(false)) {
            const QString first = path.section(QLatin1Char(':'), 0, 0);
            if (!names.contains(first))
                names << first;
        }
        current().resetPrefix();
        return names;
    }
};

TEST_F(ElasticityDialogsTest, ModesChooseTitlesPagesAndBlocks)
{
    const struct
    {
        const char* command;
        const char* title;
        QStringList pages;
        bool output;
        bool post;
    } cases[] = {
        {"SolveKestraneVOX", "Kestrane Elasticity Solver Options",
         {"Constituent Materials", "Load Case", "Solver", "Output", "Post-Processing"}, true, true},
        {"SolveKestraneLD", "Kestrane Large Deformation Options",
         {"Constituent Materials", "Macroscopic Load Case", "Solver", "Output"}, true, false},
        {"SolveKestraneAF", "Kestrane Analytic Elasticity Approximation",
         {"Constituent Materials", "Load Case", "Post-Processing"}, false, true},
    };
    for (const auto& c : cases) {
        const QString command = QStringLiteral("Tensivar:") + c.command;
        TensivarDialog dialog(QStringLiteral("Tensivar"), QString::fromLatin1(c.command));
        EXPECT_EQ(dialog.windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(tabs(dialog), c.pages) << c.command;
        current().remove(command);
        BoxLog log;
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.command << " " << log.text().toStdString();
        const QStringList written = blocks(command);
        EXPECT_TRUE(written.contains(QStringLiteral("SolverData"))) << c.command;
        EXPECT_EQ(written.contains(QStringLiteral("OutputData")), c.output) << c.command;
        EXPECT_EQ(written.contains(QStringLiteral("PostProcessing")), c.post) << c.command;
        EXPECT_EQ(current().contains(command + QStringLiteral(":SolverData:Tolerance")), c.output) << c.command;
        EXPECT_TRUE(current().contains(command + QStringLiteral(":SolverData:ResultFileName")));
    }
}

TEST_F(ElasticityDialogsTest, StiffnessDialogFollowsItsInputs)
{
    TensivarDialog vox(QStringLiteral("Tensivar"), QStringLiteral("SolveKestraneVOX"));
    EXPECT_TRUE(vox.resampling()->isHidden());
    EXPECT_FALSE(vox.downsampling()->isHidden());
    EXPECT_FALSE(vox.boundaryBox()->isHidden());
    // One load case off greys the post-processing that needs all six.
    for (int i = 0; i < 6; ++i)
        vox.loadCases()->loadCaseBox(i)->setChecked(true);
    vox.loadCases()->loadCaseBox(2)->setChecked(false);
    const auto& post = vox.voxPostInputs();
    EXPECT_EQ(post[0]->palette(), BoolInput(QString(), QString(), QString()).palette());
    EXPECT_NE(post[1]->palette(), post[0]->palette());
    EXPECT_NE(vox.angleResolution()->palette(), post[0]->palette());
    // The orientation file name follows its box.
    vox.loadTofFile()->setChecked(false);
    EXPECT_FALSE(vox.tofFileName()->isEnabled());
    vox.loadTofFile()->setChecked(true);
    EXPECT_TRUE(vox.tofFileName()->isEnabled());
    // A non-positive angle resolution is refused; no objects in memory: no
    // question about the orientation file.
    vox.angleResolution()->setValue(0.0);
    BoxLog log;
    EXPECT_FALSE(vox.checkInputs());
    EXPECT_TRUE(vox.message.contains(QStringLiteral("Angle Resolution"))) << vox.message.toStdString();
    EXPECT_FALSE(log.text().contains(QStringLiteral("tad-data")));

    TensivarDialog ld(QStringLiteral("Tensivar"), QStringLiteral("SolveKestraneLD"));
    EXPECT_FALSE(ld.resampling()->isHidden());
    EXPECT_FALSE(ld.deformPeriodic()->isHidden());
    EXPECT_TRUE(ld.downsampling()->isHidden());
    EXPECT_TRUE(ld.boundaryBox()->isHidden());
}

TEST_F(ElasticityDialogsTest, ThermalDialogWritesItsSolverBlockOnly)
{
    KestraneConDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kestrane-Thermo Solver Options"));
    EXPECT_EQ(dialog.commandName(), QStringLiteral("Caldovar:KestraneThermo"));
    const QString command = QStringLiteral("Caldovar:KestraneThermo");
    current().remove(command);
    BoxLog log;
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    EXPECT_TRUE(current().contains(command + QStringLiteral(":SolverData:Parallelization")));
    EXPECT_FALSE(current().contains(command + QStringLiteral(":SolverData:BoundaryConditionType")));
    for (const QString& block : blocks(command))
        EXPECT_TRUE(block == QStringLiteral("SolverData") || block == QStringLiteral("ConstituentMaterials"))
            << block.toStdString();

    current().put(command + QStringLiteral(":SolverData:Tolerance"), 0.0);
    dialog.loadCurrentSettings();
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_TRUE(dialog.message.contains(QStringLiteral("Tolerance"))) << dialog.message.toStdString();
}

// OK stores the materials' laws with the block, where the command reads
// them.
TEST_F(ElasticityDialogsTest, StiffnessDialogKeepsTheMaterialLaws)
{
    const QString command = QStringLiteral("Tensivar:SolveKestraneVOX");
    const QString material = command + QStringLiteral(":ConstituentMaterials:Material01");
    ConstituentMaterial solid;
    solid.setManualSolid();
    solid.write(current(), material);
    MaterialLaw law;
    law.reset();
    law.setAllowThermalExpansion(false);
    law.setYoungsModuli({7.0, 0, 0});
    law.setPoissonRatios({0.35, 0, 0});
    MechanicalProperties laws;
    laws.add(law);
    laws.write(current(), material + QStringLiteral(":MechanicalProperties"));
    TensivarDialog dialog(QStringLiteral("Tensivar"), QStringLiteral("SolveKestraneVOX"));
    dialog.loadCurrentSettings();
    current().remove(command);
    BoxLog log;
    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    MechanicalProperties back;
    back.read(current(), PresentRelease, material + QStringLiteral(":MechanicalProperties"));
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.entry(0).youngsModuli()[0], 7.0);
    EXPECT_EQ(back.entry(0).poissonRatios()[0], 0.35);
}

// OK hands the panel's materials to the structure's table, Apply too; a
// dialog whose check fails hands nothing.
TEST_F(ElasticityDialogsTest, OkAndApplyInstallThePanelsMaterials)
{
    TS& core = TS::instance();
    ConstituentMaterialsHost::install(&core);
    for (int mode : {0, 1}) {
        ConstituentMaterial marked;
        marked.makeSolid(QStringLiteral("MarkedBeforeTheDialog"));
        core.setConstituentMaterial(3, marked);
        BoxLog log;
        if (mode == 0) {
            TensivarDialog dialog(QStringLiteral("Tensivar"), QStringLiteral("SolveKestraneVOX"));
            dialog.clickedApply();
        } else {
            KestraneConDialog dialog;
            dialog.clickedOk();
        }
        EXPECT_NE(core.getConstituentMaterial(3).name(), QStringLiteral("MarkedBeforeTheDialog"))
            << mode << log.text().toStdString();
    }

    ConstituentMaterial marked;
    marked.makeSolid(QStringLiteral("MarkedBeforeTheDialog"));
    core.setConstituentMaterial(3, marked);
    current().put(QStringLiteral("Caldovar:KestraneThermo:SolverData:Tolerance"), 0.0);
    {
        BoxLog log;
        KestraneConDialog dialog;
        dialog.clickedOk();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(core.getConstituentMaterial(3).name(), QStringLiteral("MarkedBeforeTheDialog"));
    ConstituentMaterialsHost::install(nullptr);
}

}  // namespace
}  // namespace tessaro
