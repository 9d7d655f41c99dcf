#pragma once

#include "app/commands/Cmd.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

namespace tessaro::weavetest {

// Thread diameter and spacing of the fixtures' weaves.
inline constexpr double d = 100e-6;
inline constexpr double p = 200e-6;

// A project folder of its own, the built-in defaults as current settings and
// the core installed as the materials host.
class WeaveCmdTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }

    // The built-in block of a command, as the framework hands it over.
    static SettingsMap defaults(const QString& command)
    {
        SettingsMap map = SettingsStore::instance().builtinDefaults;
        map.setPrefix(command);
        return map;
    }

    static bool readCheckRun(Cmd& cmd, SettingsMap& map, QString& error)
    {
        const bool ok = cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
        error = cmd.getErrorMessage();
        return ok;
    }

    double resultValue(const QString& file, const QString& key) const
    {
        return ResultInfo(project + QLatin1Char('/') + file).getResultMap().getDouble(key);
    }

    static double solidFraction()
    {
        const VG* vg = TS::instance().getVG();
        return double(vg->size() - vg->voxelCount(0)) / double(vg->size());
    }
};

}  // namespace tessaro::weavetest
