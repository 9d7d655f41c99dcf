#include "gui/results/viewer/ResultPageBuilders.h"
#include "gui/results/viewer/ResultViewer.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/startup/SettingsStore.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/results/tabs/FieldTabs.h"
#include "solverrun/commands/ZezizudoCmd.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>

namespace tessaro {
namespace {

std::unique_ptr<VG> grid(const std::function<int(int, int, int)>& id)
{
    auto vg = std::make_unique<VG>();
    vg->resize(8, 8, 8);
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
    vg->gatherStatistics();
    return vg;
}

QStringList tabTexts(const QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// Accepts the component choice of a field file with several components.
void acceptDialogsWhileWaiting(int rounds)
{
    QTimer::singleShot(20, [rounds] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget);
                dialog && dialog->isVisible() && !qobject_cast<ResultViewer*>(dialog))
                QMetaObject::invokeMethod(dialog, "accept");
        if (rounds > 0)
            acceptDialogsWhileWaiting(rounds - 1);
    });
}

class SolverResultViewerTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        static bool pathSet = false;
        if (!pathSet) {
            qputenv("PATH", QByteArray(TESSARO_PDESOLVER_DIR) + ':' + qgetenv("PATH"));
            pathSet = true;
        }
    }
    void TearDown() override
    {
        ResultPageBuilders::instance() = ResultPageBuilders();
        TS::instance().clearVolumeFields();
        TS::instance().deleteVG();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Layers normal to x with conductivities 2 and 8, solved in x and z.
    QString solveLaminate()
    {
        TS::instance().setVG(grid([](int x, int, int) { return x < 4 ? 0 : 1; }), 1e-6);
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        current.setPrefix("Caldovar:SolveCalorvo");
        const auto material = [](int id, double k) {
            const QString block = QString("Material%1").arg(id, 2, 10, QLatin1Char('0'));
            return "<" + block + ">\nType Solid\nName Manual\n<ThermalConductivity>\nType Isotropic\nBeta "
                   + QString::number(k) + "\n</ThermalConductivity>\n</" + block + ">\n";
        };
        EXPECT_TRUE(current.readString(
            "<SolverData>\nUseResidual true\nResidual 1e-11\nUseTolerance true\nMaxNumberOfIterations 2000\n"
            "MaximalSolverRunTime 1\nRestartSaveIntervalTime 6\nDirectionEnabledX 1\nDirectionEnabledZ 1\n"
            "FileName Heat.tsr\nTemperatureIn 294.15\nTemperatureOut 292.15\n</SolverData>\n"
            "<ConstituentMaterials>\nTemperature 293.15\n"
            + material(0, 2.0) + material(1, 8.0) + "</ConstituentMaterials>\n"));
        current.resetPrefix();
        ZezizudoCmd command(ZezizudoCmd::Thermal);
        EXPECT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
        EXPECT_TRUE(command.execute()) << command.getErrorMessage().toStdString();
        return project + "/Heat.tsr";
    }
};

TEST_F(SolverResultViewerTest, ConductionResultOpensWithItsPagesAndLoadsItsFieldOntoItsStructure)
{
    // The plot page comes from the plot library; here a stand-in that sees
    // the map it is given.
    QString plotsSeen;
    ResultPageBuilders::instance().plots = [&plotsSeen](const SettingsMap& map) {
        SettingsMap copy = map;
        plotsSeen = copy.getString("Plots:Plot1:PlotTitle");
        return new QLabel("plots");
    };
    const QString path = solveLaminate();
    ResultPage page(path);
    ASSERT_TRUE(page.valid);
    const std::int32_t resultHash = page.hash;

    ResultViewer viewer(page);
    QStringList expected = {"Input Map"};
    if (!page.logMap.keys(false).isEmpty())
        expected << "Log Map";
    expected << "Post Map" << "Results" << "Visualization";
    if (!page.description.isEmpty())
        expected << "Metadata";
    EXPECT_EQ(tabTexts(viewer.outerTabs()), expected);
    EXPECT_EQ(viewer.outerTabs()->tabText(viewer.outerTabs()->currentIndex()), "Results");
    EXPECT_EQ(tabTexts(viewer.innerTabs()), QStringList({"Report", "Plots", "Map"}));
    EXPECT_EQ(plotsSeen, "Layered Temperature X-Direction");

    auto* tab = viewer.findChild<DiffusionVTab*>();
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->directions.buttons[1]->isEnabled());
    EXPECT_TRUE(tab->directions.buttons[2]->isChecked());
    const QString field = tab->directions.load->fieldFile();
    EXPECT_TRUE(field.startsWith(project + "/Heat/")) << field.toStdString();
    EXPECT_TRUE(field.endsWith(".hht")) << field.toStdString();
    ASSERT_TRUE(tab->directions.load->isEnabled());

    // Another structure in memory: the result's own structure comes first.
    TS::instance().setVG(grid([](int, int, int) { return 1; }), 1e-6);
    ASSERT_NE(static_cast<std::int32_t>(TS::instance().getStructureHash()), resultHash);
    {
        testing::BoxLog log;
        Config::instance().setMode(true, true);
        acceptDialogsWhileWaiting(50);
        tab->directions.load->slotClicked();
        Config::instance().setMode(false, false);
        EXPECT_FALSE(log.text().contains("do not fit")) << log.text().toStdString();
    }
    EXPECT_EQ(static_cast<std::int32_t>(TS::instance().getStructureHash()), resultHash);
    EXPECT_EQ(TS::instance().getVG()->get(0, 0, 0), 0);
    EXPECT_EQ(TS::instance().getVG()->get(7, 0, 0), 1);
    EXPECT_TRUE(TS::hasVolumeFields());
}

TEST_F(SolverResultViewerTest, PanelSharesTheResultsPageInASplitter)
{
    const QString path = solveLaminate();
    ResultPageBuilders::instance().postProcessingPanel = [](const ResultPage&) { return new QLabel("panel"); };
    ResultViewer viewer((ResultPage(path)));
    auto* splitter = qobject_cast<QSplitter*>(viewer.innerTabs()->parentWidget());
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(splitter->widget(0))->text(), "panel");
    EXPECT_EQ(splitter->widget(1), viewer.innerTabs());
}

}  // namespace
}  // namespace tessaro
