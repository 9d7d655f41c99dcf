#include "core/TSUtilityLib/Logger.h"

#include "core/TSUtilityLib/RunFilePaths.h"

#include "core/errors/FatalError.h"

#include <cstdarg>

namespace tessaro {

namespace {

std::string formatText(const char* format, std::va_list args)
{
    if (!format)
        return {};
    std::va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

void writeStream(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

std::string cutForCallbacks(const std::string& text)
{
    return text.size() > LoggerPriv::maxCallbackLength ? text.substr(0, LoggerPriv::maxCallbackLength)
                                                       : text;
}

const char* const debugPrefix = "[DEBUG] ";

} // namespace

void ILogCall::call(const char*) {}

LoggerPriv& LoggerPriv::instance()
{
    // Never destroyed: texts may still be logged while static objects go away.
    static LoggerPriv* logger = new LoggerPriv;
    return *logger;
}

LoggerPriv::~LoggerPriv()
{
    std::fputs("LoggerPriv::~LoggerPriv(): Warning: destructor called - this is unexpected!\n", stderr);
    closeLogFile();
}

bool LoggerPriv::messageToConsole() const { return isMasterRank() && m_messageToConsole; }
bool LoggerPriv::debugToConsole() const { return isMasterRank() && m_debugToConsole; }
bool LoggerPriv::errorToConsole() const { return isMasterRank() && m_errorToConsole; }
bool LoggerPriv::messageToFile() const { return m_messageToFile; }
bool LoggerPriv::debugToFile() const { return m_debugToFile; }
bool LoggerPriv::errorToFile() const { return m_errorToFile; }
bool LoggerPriv::noDebugPrefix() const { return m_noDebugPrefix; }
bool LoggerPriv::isMasterRank() const { return m_rank == 0; }
bool LoggerPriv::callbacksEnabled() const { return m_callbacksEnabled; }
bool LoggerPriv::exitOnError() const { return m_exitOnError; }
int LoggerPriv::rank() const { return m_rank; }

std::string LoggerPriv::logFileName() const
{
    if (m_rank == 0 || m_logFileName.empty())
        return m_logFileName;
    // The last four characters are the ".log" extension by convention; a name
    // too short to have one keeps all of it as the stem.
    const std::size_t stemLength = m_logFileName.size() >= 4 ? m_logFileName.size() - 4 : m_logFileName.size();
    return m_logFileName.substr(0, stemLength) + "_p" + std::to_string(m_rank) + ".log";
}

bool LoggerPriv::openLogFile()
{
    if (m_logFile)
        return true;
    const std::string name = logFileName();
    if (name.empty())
        return false;
    m_logFile = std::fopen(name.c_str(), "ab");
    return m_logFile != nullptr;
}

void LoggerPriv::closeLogFile()
{
    if (m_logFile) {
        std::fclose(m_logFile);
        m_logFile = nullptr;
    }
}

void LoggerPriv::notifyCallbacks(const char* text)
{
    const bool saved = m_callbacksEnabled;
    m_callbacksEnabled = false;
    // Indexed so that a listener removing itself cannot invalidate the walk.
    for (std::size_t i = 0; i < m_listeners.size(); ++i) {
        if (m_listeners[i].listener)
            m_listeners[i].listener->call(text);
    }
    m_callbacksEnabled = saved;
}

void LoggerPriv::writeToFile(const std::string& text)
{
    if (openLogFile())
        writeStream(m_logFile, text);
}

void LoggerPriv::writeMessage(const std::string& text)
{
    if (messageToConsole())
        writeStream(stdout, text);
    if (m_messageToFile)
        writeToFile(text);
    if (m_callbacksEnabled)
        notifyCallbacks(cutForCallbacks(text).c_str());
}

void LoggerPriv::writeDebug(const std::string& text)
{
    const std::string line = m_noDebugPrefix ? text : debugPrefix + text;
    if (debugToConsole())
        writeStream(stdout, line);
    if (m_debugToFile)
        writeToFile(line);
    if (m_callbacksEnabled)
        notifyCallbacks(cutForCallbacks(line).c_str());
}

void LoggerPriv::writeError(const std::string& text)
{
    if (errorToConsole())
        writeStream(stderr, text);
    if (m_errorToFile)
        writeToFile(text);
    // A deck or input that happens to be named "error.txt" is kept: the text
    // still went to the console and the log.
    if (isMasterRank() && !isKeptRunFile("error.txt")) {
        if (std::FILE* errorFile = std::fopen("error.txt", "w")) {
            std::fwrite(text.data(), 1, text.size(), errorFile);
            std::fclose(errorFile);
        }
    }
    if (m_callbacksEnabled)
        notifyCallbacks(cutForCallbacks(text).c_str());
}

void LoggerPriv::writeProgress(const std::string& line)
{
    // Progress lines are for the desktop application only: never into the log file.
    if (isMasterRank())
        writeStream(stdout, line);
    if (m_callbacksEnabled)
        notifyCallbacks(cutForCallbacks(line).c_str());
}

void LoggerPriv::setLogFile(const char* fileName)
{
    closeLogFile();
    const bool on = fileName != nullptr;
    m_logFileName = on ? fileName : std::string();
    m_messageToFile = on;
    m_debugToFile = on;
    m_errorToFile = on;
}

void LoggerPriv::setRank(int rank)
{
    closeLogFile();
    m_rank = rank;
}

void LoggerPriv::setDebugToConsole(bool on) { m_debugToConsole = on; }
void LoggerPriv::setDebugToFile(bool on) { m_debugToFile = on; }
void LoggerPriv::setCallbacksEnabled(bool on) { m_callbacksEnabled = on; }
void LoggerPriv::setExitOnError(bool on) { m_exitOnError = on; }
void LoggerPriv::setNoDebugPrefix(bool on) { m_noDebugPrefix = on; }

int LoggerPriv::addCallback(ILogCall* listener)
{
    ++m_listenerCounter;
    m_listeners.push_back({listener, m_listenerCounter});
    return m_listenerCounter;
}

void LoggerPriv::removeCallback(int id)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->id == id) {
            m_listeners.erase(it);
            return;
        }
    }
}

std::string formattedText(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    return text;
}

void logMessage(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    LoggerPriv::instance().writeMessage(text);
}

void logDebug(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    LoggerPriv::instance().writeDebug(text);
}

void logError(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    LoggerPriv& logger = LoggerPriv::instance();
    // The text is written where the error is caught, after the stack has
    // unwound: nothing is written twice, and files being written are
    // discarded by their destructors on the way.
    if (logger.exitOnError())
        throw FatalError(text);
    logger.writeError(text);
}

void reportFatalError(const std::string& text)
{
    LoggerPriv::instance().writeError(text);
}

void logProgress(int percentage, double x, double y)
{
    char line[128];
    std::snprintf(line, sizeof line, "###PROGRESS### %d %le %le\n", percentage, x, y);
    LoggerPriv::instance().writeProgress(line);
}

void logProgress(const char* key, const char* value)
{
    std::string line = "###PROGRESS### ";
    line += key ? key : "";
    line += ' ';
    line += value ? value : "";
    line += '\n';
    LoggerPriv::instance().writeProgress(line);
}

LoggerPriv& setLogFile(const char* fileName)
{
    LoggerPriv& logger = LoggerPriv::instance();
    logger.setLogFile(fileName);
    return logger;
}

LoggerPriv& setLogRank(int rank)
{
    LoggerPriv& logger = LoggerPriv::instance();
    logger.setRank(rank);
    return logger;
}

LoggerPriv& setDebugToConsole(bool on)
{
    LoggerPriv& logger = LoggerPriv::instance();
    logger.setDebugToConsole(on);
    return logger;
}

LoggerPriv& setDebugToFile(bool on)
{
    LoggerPriv& logger = LoggerPriv::instance();
    logger.setDebugToFile(on);
    return logger;
}

LoggerPriv& setLogCallbacksEnabled(bool on)
{
    LoggerPriv& logger = LoggerPriv::instance();
    logger.setCallbacksEnabled(on);
    return logger;
}

LoggerPriv& setExitOnError(bool on)
{
    LoggerPriv& logger = LoggerPriv::instance();
    logger.setExitOnError(on);
    return logger;
}

LoggerPriv& setNoDebugPrefix(bool on)
{
    LoggerPriv& logger = LoggerPriv::instance();
    logger.setNoDebugPrefix(on);
    return logger;
}

int addLogCallback(ILogCall* listener)
{
    return LoggerPriv::instance().addCallback(listener);
}

void removeLogCallback(int id)
{
    LoggerPriv::instance().removeCallback(id);
}

void allocateConsole() {}

} // namespace tessaro
