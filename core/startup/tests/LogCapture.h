#pragma once

#include "core/TSUtilityLib/Logger.h"

#include <QString>

#include <string>

namespace tessaro::testing {

// Collects everything the logger hands to its listeners while it lives.
// Debug lines carry the "[DEBUG] " prefix unless that is switched off.
class LogCapture : public ILogCall
{
public:
    LogCapture()
        : m_wasEnabled(LoggerPriv::instance().callbacksEnabled())
    {
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    ~LogCapture()
    {
        removeLogCallback(m_id);
        setLogCallbacksEnabled(m_wasEnabled);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void call(const char* text) override { m_text += text; }
    const std::string& text() const { return m_text; }
    QString qtext() const { return QString::fromUtf8(m_text.c_str()); }
    void clear() { m_text.clear(); }

private:
    std::string m_text;
    bool m_wasEnabled;
    int m_id = 0;
};

}  // namespace tessaro::testing
