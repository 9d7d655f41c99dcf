#pragma once

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QFileInfo>
#include <QString>

#include <memory>

namespace tessaro::testing {

// The commands that run a console generator through the dispatcher: the core
// as material host, no structure at the start or the end of a test.
class ExternalGeneratorCmdTest : public ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
        TS::instance().deleteVG();
    }
    void TearDown() override
    {
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        ProjectTest::TearDown();
    }

    // The executor's steps from the parameters to the run.
    template <class Command>
    static bool readRun(Command& cmd, SettingsMap& map)
    {
        return cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
    }

    // Whether the program stands beside the dispatcher, where a run looks for it.
    static bool besideDispatcher(const QString& program)
    {
        const QString here = QFileInfo(Config::instance().getDispatcherScript()).absolutePath();
        return QFileInfo(here + "/" + program).isExecutable();
    }

    // A one-voxel structure that a failed run must leave in place.
    static void installMarker()
    {
        auto vg = std::make_unique<VG>();
        vg->resize(1, 1, 1);
        vg->set(0, 0, 0, 7);
        TS::instance().setVG(std::move(vg), 1.0);
    }
    static bool markerInPlace()
    {
        const VG* vg = TS::instance().getVG();
        return vg && vg->nx() == 1 && vg->get(0, 0, 0) == 7;
    }
};

}  // namespace tessaro::testing
