#pragma once

namespace tessaro {

class Cmd;
class SettingsMap;

// What the command base needs of the user-macro recorder; the macro
// subsystem installs its recorder with setMacroRecorder.
class MacroRecorderHooks
{
public:
    virtual ~MacroRecorderHooks() = default;
    virtual bool isRecording() = 0;
    // Set while a command executes, so commands it runs are not recorded.
    virtual bool commandRunning() = 0;
    virtual void setCommandRunning(bool running) = 0;
    // Appends the command with its parameters when record is set and no
    // command is running; may throw a standard exception.
    virtual void recordCommand(Cmd& cmd, bool record) = 0;
};

// What the command base needs of the session recorder.
class SessionRecorderHooks
{
public:
    virtual ~SessionRecorderHooks() = default;
    virtual bool suspended() = 0;
    virtual void setSuspended(bool suspended) = 0;
    virtual void takeUndoBackup() = 0;
    virtual void addCommand(Cmd& cmd, SettingsMap& parameters) = 0;
};

// Null removes the recorder; the caller keeps ownership.
void setMacroRecorder(MacroRecorderHooks* recorder);
MacroRecorderHooks* macroRecorder();
void setSessionRecorder(SessionRecorderHooks* recorder);
SessionRecorderHooks* sessionRecorder();

}  // namespace tessaro
