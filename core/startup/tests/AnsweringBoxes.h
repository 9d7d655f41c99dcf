/*
 * A message box host for tests that takes the place of the installed one for as long as the object
 * lives. The constructor also switches the shared Config to the mode in which boxes reach a host,
 * and the destructor puts the earlier host back. Each box is recorded in asked, in call order.
 */
#pragma once

#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"

#include <QString>
#include <QStringList>

namespace tessaro::testing {

// Answers every message box with one button, as a user at the window would,
// and keeps what was asked as "title/text/buttons/default".
class AnsweringBoxes : public MessageBoxHost
{
public:
    explicit AnsweringBoxes(unsigned int answer = MsgCancel)
        : m_answer(answer)
        , m_saved(MessageBoxHost::instance())
    {
        // The initializer list has already read the earlier host into m_saved; read after this
        // line, it would be this object.
        MessageBoxHost::install(this);
        Config::instance().setMode(true, true);
    }
    ~AnsweringBoxes() override
    {
        Config::instance().setMode(false, false);
        MessageBoxHost::install(m_saved);
    }
    AnsweringBoxes(const AnsweringBoxes&) = delete;
    AnsweringBoxes& operator=(const AnsweringBoxes&) = delete;

    bool canShowBox() const override { return true; }
    unsigned int showBox(int, QWidget*, const QString& title, const QString& text, unsigned int buttons,
                         unsigned int defaultButton, bool) override
    {
        // The button values are written in decimal: Yes and No with default Yes ends in
        // "/81920/16384".
        asked << title + "/" + text + "/" + QString::number(buttons) + "/" + QString::number(defaultButton);
        // The answer is given even when it is not among the buttons offered.
        return m_answer;
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}

    QStringList asked;

private:
    unsigned int m_answer;
    MessageBoxHost* m_saved;
};

}  // namespace tessaro::testing
