#pragma once

#include "core/startup/Config.h"
#include "core/TSUtilityLib/Logger.h"

#include <QString>

namespace tessaro::testing {

// Switches message boxes to their console form and collects what the logger
// hands to its listeners, so a test can see which boxes a dialog showed.
class BoxLog : public ILogCall
{
public:
    BoxLog()
        : m_wasEnabled(LoggerPriv::instance().callbacksEnabled())
    {
        Config::instance().setMode(false, false);
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    ~BoxLog()
    {
        removeLogCallback(m_id);
        setLogCallbacksEnabled(m_wasEnabled);
        Config::instance().setMode(true, true);
    }
    BoxLog(const BoxLog&) = delete;
    BoxLog& operator=(const BoxLog&) = delete;

    // Debug lines are not boxes.
    void call(const char* text) override
    {
        const QString line = QString::fromUtf8(text);
        if (!line.startsWith(QStringLiteral("[DEBUG] ")))
            m_text += line;
    }
    const QString& text() const { return m_text; }
    void clear() { m_text.clear(); }

    static QString box(const char* type, const QString& title, const QString& text)
    {
        return QStringLiteral("\n** ") + QString::fromLatin1(type) + QStringLiteral(" **\n ") + title
               + QStringLiteral("\n ") + text + QStringLiteral("\n\n");
    }

private:
    QString m_text;
    bool m_wasEnabled;
    int m_id = 0;
};

}  // namespace tessaro::testing
