#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tessaro {

// Listener of logged texts. The logger does not own listeners: their owners
// remove them (removeLogCallback) before destroying them, so the destructor is
// protected and not virtual.
class ILogCall
{
public:
    // text is a formatted, NUL-terminated string valid only during the call.
    virtual void call(const char* text);

protected:
    ILogCall() = default;
    ILogCall(const ILogCall&) = default;
    ILogCall& operator=(const ILogCall&) = default;
    ~ILogCall() = default;
};

// The process-wide logger. Reached through the free functions below; created on
// first use and never destroyed. Takes no lock.
class LoggerPriv
{
public:
    // Longest text handed to a listener, without the terminating NUL.
    static constexpr std::size_t maxCallbackLength = 1999;

    static LoggerPriv& instance();

    LoggerPriv(const LoggerPriv&) = delete;
    LoggerPriv& operator=(const LoggerPriv&) = delete;

    // The console queries answer false on every rank but 0.
    bool messageToConsole() const;
    bool debugToConsole() const;
    bool errorToConsole() const;
    bool messageToFile() const;
    bool debugToFile() const;
    bool errorToFile() const;
    bool noDebugPrefix() const;
    bool isMasterRank() const;
    bool callbacksEnabled() const;
    bool exitOnError() const;
    int rank() const;

    // The file name actually used: on ranks other than 0 "run.log" becomes
    // "run_p<rank>.log".
    std::string logFileName() const;
    bool openLogFile();
    void closeLogFile();
    // Hands a ready text to every listener in registration order; listeners
    // that log during the call do not reach the listeners again.
    void notifyCallbacks(const char* text);

    // Routing of one formatted text; used by the free functions. None of them
    // throws or ends the process.
    void writeMessage(const std::string& text);
    void writeDebug(const std::string& text);
    void writeError(const std::string& text);
    void writeProgress(const std::string& line);

    // Configuration; used by the free functions.
    void setLogFile(const char* fileName);
    void setRank(int rank);
    void setDebugToConsole(bool on);
    void setDebugToFile(bool on);
    void setCallbacksEnabled(bool on);
    void setExitOnError(bool on);
    void setNoDebugPrefix(bool on);
    int addCallback(ILogCall* listener);
    void removeCallback(int id);

private:
    LoggerPriv() = default;
    ~LoggerPriv();

    void writeToFile(const std::string& text);

    struct Listener
    {
        ILogCall* listener;
        std::int32_t id;
    };

    std::int32_t m_listenerCounter = 0;
    std::string m_logFileName;
    std::FILE* m_logFile = nullptr;
    bool m_debugToConsole = false;
    bool m_debugToFile = false;
    bool m_messageToConsole = true;
    bool m_messageToFile = false;
    bool m_errorToConsole = true;
    bool m_errorToFile = false;
    bool m_callbacksEnabled = false;
    bool m_exitOnError = true;
    bool m_noDebugPrefix = false;
    std::int32_t m_rank = 0;
    std::vector<Listener> m_listeners;
};

// Texts are formatted by the printf rules; no line end is added. Foreign text
// goes through "%s", never as the format itself.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text the printf rules make of the format and its arguments, of any
// length.
std::string formattedText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A fatal error. With exit on error on (the initial state) it throws
// FatalError carrying the text and writes nothing: the console program's
// entry catches it, writes it with reportFatalError and ends with exit code 1.
// With exit on error off the text is written at once and the call returns.
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes an error text to standard error, the log file and a fresh
// "error.txt" in the current folder (unless that is a kept run file), and hands it to the listeners; for the
// boundary that catches a FatalError. Never throws.
void reportFatalError(const std::string& text);

// "###PROGRESS### <percentage> <x> <y>" with x and y in "%le" form.
void logProgress(int percentage, double x, double y);
// "###PROGRESS### <key> <value>", e.g. key "xCaption" and a caption.
void logProgress(const char* key, const char* value);

// A name switches message, debug and error output to the file on, null
// switches it off; both close an open log file.
LoggerPriv& setLogFile(const char* fileName);
LoggerPriv& setLogRank(int rank);
LoggerPriv& setDebugToConsole(bool on);
LoggerPriv& setDebugToFile(bool on);
LoggerPriv& setLogCallbacksEnabled(bool on);
// On: logError throws FatalError, which ends the program at its entry; off:
// logError only writes, for tests that look at several reports in a row.
LoggerPriv& setExitOnError(bool on);
LoggerPriv& setNoDebugPrefix(bool on);

// Ids start at 1 and are never reused; registering does not enable delivery.
int addLogCallback(ILogCall* listener);
// An unknown id changes nothing.
void removeLogCallback(int id);

// Processes on this platform always have their standard streams; nothing to do.
void allocateConsole();

} // namespace tessaro
