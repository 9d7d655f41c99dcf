#pragma once

#include "app/commands/Cmd.h"
#include "app/commands/CmdRecording.h"

#include <QStringList>

namespace tessaro::testing {

// A macro recorder that keeps the names of the commands recorded while no
// command runs: what a panel's Record hands to the macro.
struct NameRecorder : MacroRecorderHooks
{
    bool isRecording() override { return true; }
    bool commandRunning() override { return running; }
    void setCommandRunning(bool on) override { running = on; }
    void recordCommand(Cmd& cmd, bool record) override
    {
        if (record && !running)
            recorded << cmd.getName();
    }
    bool running = false;
    QStringList recorded;
};

}  // namespace tessaro::testing
