/*
 * Gathers logger output for a test: construction registers the object as a callback, call()
 * appends each text, and take() hands the text over.
 */
#pragma once

#include "core/TSUtilityLib/Logger.h"

#include <string>

namespace tessaro::pdesolver::testing {

// Collects every text the logger hands out while it exists.
class LogCapture : public ILogCall
{
public:
    LogCapture()
    {
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    ~LogCapture()
    {
        removeLogCallback(m_id);
        setLogCallbacksEnabled(false);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void call(const char* text) override { m_text += text; }

    // The swap leaves m_text empty, so a second take() returns only what was logged after the
    // first.
    std::string take()
    {
        std::string text;
        text.swap(m_text);
        return text;
    }

private:
    int m_id = 0;
    std::string m_text;
};

} // namespace tessaro::pdesolver::testing
