// The relative-property entries of the two-phase panel in the window as
// start-up builds it: each "Edit" opens its dialog on the built-in block, OK
// writes it, and Run computes with the real solvers on a slit whose states
// are known.
#include "app/commands/ColamerCmd_12R1.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/main/Startup.h"
#include "app/main/tests/KeptFiles.h"
#include "core/results/ResultInfo.h"
#include "core/startup/MessageBox.h"
#include "core/startup/tests/LogCapture.h"
#include "gui/dialogs/TDialog.h"
#include "gui/mainwindow/MainWnd.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/twophase/panels/ImbuvarGUI.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessaro {
namespace {

// The two fluids of the blocks in the settings folder's data base, so that
// the dialogs keep them (an unknown fluid becomes "Manual").
const char* const relativeFluidFiles[][2] = {
    {"Air.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 1.2\nFlow:Viscosity 1.8e-05\n"
                "Thermal:Parameter None\nThermal:Type Isotropic\nThermal:Conductivity 0.026\n"
                "DiffusionCoefficient:Parameter None\nDiffusionCoefficient:Diffusivity 2e-05\n"},
    {"Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 998.234\nFlow:Viscosity 0.001\n"
                  "Thermal:Parameter None\nThermal:Type Isotropic\nThermal:Conductivity 0.6\n"},
};

struct RelativeRow
{
    int key;
    const char* text;
    const char* command;
    const char* result;  // the built-in block's result file
    bool runs;           // false: the default fluids do not conduct electricity
};

const RelativeRow relativeRows[] = {
    {5, "Relative Permeability", "Imbuvar:RelativePermeability", "RelPermeability.tsr", true},
    {6, "Relative Gas Diffusivity", "Imbuvar:RelativeDiffusivity", "RelDiffusivity.tsr", true},
    {7, "Relative Thermal Conductivity", "Imbuvar:RelativeConductivity", "RelConductivity.tsr", true},
    {9, "Resistivity Index", "Imbuvar:RelativeElectricConductivity", "RelElectricConductivity.tsr", false},
};

class RelativePropertyWindowTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        static bool pathSet = false;
        if (!pathSet) {
            qputenv("PATH", QByteArray(TESSARO_SOLVER_DIR) + ':' + qgetenv("PATH"));
            pathSet = true;
        }
        Config::instance().setMode(true, false);
        addFrameworkCommands();
        addGeneralCommands();
        ConstituentMaterialsHost::install(&TS::instance());
        const QString db = Config::instance().getMaterialDataBaseFolder();
        ASSERT_TRUE(QDir().mkpath(db));
        for (const auto& file : relativeFluidFiles) {
            kept.keep(db + QLatin1Char('/') + QLatin1String(file[0]));
            QFile out(db + QLatin1Char('/') + QLatin1String(file[0]));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
            out.write(QByteArray("<Header>\nRelease 2017\n</Header>\n<Material>\n") + file[1] + "</Material>\n");
        }
        setMaterialDataBaseLoaded(false);
        // Plates of one voxel every nine along x: a slit of gap 8 voxels
        // along y and z, whose morphological states are all or nothing.
        for (int id = 0; id < 2; ++id) {
            ConstituentMaterial m = TS::instance().getConstituentMaterial(id);
            m.materialType = id == 0 ? 0 : 1;
            TS::instance().setConstituentMaterial(id, m);
        }
        auto vg = std::make_unique<VG>();
        vg->resize(9, 2, 24);
        for (int z = 0; z < 24; ++z)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 9; ++x)
                    vg->set(x, y, z, x == 0 ? 1 : 0);
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
        m_built.reset(createMainWindow());
        window = qobject_cast<MainWnd*>(m_built.get());
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        kept.restore();
        setMaterialDataBaseLoaded(false);
        setProgramMainWindow(nullptr);
        m_built.reset();
        clearModulePanels();
        clearViewControlPages();
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        Config::instance().setMode(false, false);
    }

    // Answers the next modal dialog with OK; notes its command name and
    // whether OK closed it.
    void answerDialog()
    {
        opened.clear();
        accepted = false;
        auto* poll = new QTimer(QCoreApplication::instance());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
            auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll->stop();
            poll->deleteLater();
            opened = dialog->commandName();
            dialog->clickedOk();
            accepted = !dialog->isVisible();
            if (!accepted)
                dialog->reject();
        });
        poll->start();
    }

    // The visible page's button whose text starts with "Edit".
    static QPushButton* editButton(QWidget* panel)
    {
        for (QPushButton* button : panel->findChildren<QPushButton*>())
            if (button->text().startsWith(QStringLiteral("Edit")) && !button->isHidden() && button->parentWidget()
                && !button->parentWidget()->isHidden())
                return button;
        return nullptr;
    }

    MainWnd* window = nullptr;
    QString opened;
    bool accepted = false;
    testing::KeptFiles kept;

private:
    std::unique_ptr<QWidget> m_built;
};

TEST_F(RelativePropertyWindowTest, EntriesOpenTheirDialogsAndRunOnTheBuiltInBlocks)
{
    auto* panel = qobject_cast<ImbuvarGUI*>(window->modulePanel(QStringLiteral("Imbuvar")));
    ASSERT_NE(panel, nullptr) << "start-up registered no two-phase panel";
    for (const RelativeRow& row : relativeRows) {
        const QString command = QString::fromLatin1(row.command);
        SCOPED_TRACE(command.toStdString());
        panel->choice->selectKey(row.key);
        EXPECT_EQ(panel->choice->comboBox()->currentText(), QString::fromLatin1(row.text));
        QPushButton* edit = editButton(panel);
        ASSERT_NE(edit, nullptr);
        answerDialog();
        edit->click();
        EXPECT_EQ(opened, command);
        ASSERT_TRUE(accepted) << "OK left the dialog open";
        if (!row.runs)
            continue;

        testing::LogCapture boxes;
        panel->runBox->runButton()->click();
        const ResultInfo info(project + QLatin1Char('/') + QString::fromLatin1(row.result));
        ASSERT_TRUE(info.isValid()) << boxes.text();
        EXPECT_EQ(info.getCommandName(), command);
        SettingsMap results = info.getResultMap();
        const QString all = results.toText(false, true);
        // The zz entry of a result tensor of one state.
        const auto zz = [&results](const char* key) {
            const std::vector<double> t = results.getDoubleVector(QString::fromLatin1(key));
            return t.size() == 9 ? t[8] : -1.0;
        };
        const double phi = 8.0 / 9.0;
        if (row.key == 5) {
            // Full of the non-wetting phase the slit flows as itself:
            // k = phi w^2 / 12 with w = 8 µm; the other state holds none.
            EXPECT_EQ(results.getDoubleVector(QStringLiteral("SaturationNWP")), (std::vector<double>{1.0, 0.0}))
                << all.toStdString();
            const double exact = phi * 8e-6 * 8e-6 / 12.0;
            EXPECT_NEAR(zz("RelativePermeabilityNWP1"), exact, 0.02 * exact) << all.toStdString();
            EXPECT_EQ(zz("RelativePermeabilityNWP2"), 0.0) << all.toStdString();
        } else if (row.key == 6) {
            // Diffusion along a slit of non-diffusing walls: D/D0 = phi.
            EXPECT_EQ(results.getDoubleVector(QStringLiteral("SaturationNWP")), (std::vector<double>{1.0, 0.0}))
                << all.toStdString();
            EXPECT_NEAR(zz("RelativeDiffusivityNWP1"), phi, 1e-3) << all.toStdString();
            EXPECT_EQ(zz("RelativeDiffusivityNWP2"), 0.0) << all.toStdString();
        } else {
            // The conduction command has no non-wetting phase; it computes
            // the wetting one. Layers in parallel along z: water in place of
            // air adds
            // phi (0.6 - 0.026) W/(m K) whatever the walls conduct.
            EXPECT_EQ(results.getDoubleVector(QStringLiteral("SaturationWP")), (std::vector<double>{0.0, 1.0}))
                << all.toStdString();
            const double gain = phi * (0.6 - 0.026);
            EXPECT_NEAR(zz("RelativeConductivityWP2") - zz("RelativeConductivityWP1"), gain, 1e-3 * gain)
                << all.toStdString();
        }
    }
}

}  // namespace
}  // namespace tessaro
