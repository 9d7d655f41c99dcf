#pragma once

#include "core/TSUtilityLib/Logger.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tessaro::testing {

// The message of the CmdError (or derived error) that call throws; fails the
// test when it throws none.
template <typename Error, typename Call>
QString errorOf(Call&& call)
{
    try {
        call();
    } catch (const Error& error) {
        return error.getMessage();
    }
    ADD_FAILURE() << "no error thrown";
    return QString();
}

// Collects what the logger hands to its listeners while it lives.
class MacroLogCapture : public ILogCall
{
public:
    MacroLogCapture()
        : m_wasEnabled(LoggerPriv::instance().callbacksEnabled())
    {
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    ~MacroLogCapture()
    {
        removeLogCallback(m_id);
        setLogCallbacksEnabled(m_wasEnabled);
    }
    MacroLogCapture(const MacroLogCapture&) = delete;
    MacroLogCapture& operator=(const MacroLogCapture&) = delete;

    void call(const char* text) override { m_text += QString::fromUtf8(text); }
    const QString& text() const { return m_text; }

private:
    QString m_text;
    bool m_wasEnabled;
    int m_id = 0;
};

}  // namespace tessaro::testing
