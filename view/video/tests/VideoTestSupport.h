#pragma once

#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/tests/ScriptedFileDialogs.h"

#include <QStringList>

namespace tessaro::testing {

// Answers every box with a prepared button (the default when none is left)
// and keeps what it was shown; interactive window mode while it lives.
class RecordedBoxes : public MessageBoxHost
{
public:
    RecordedBoxes()
        : m_saved(MessageBoxHost::instance())
    {
        MessageBoxHost::install(this);
        Config::instance().setMode(true, true);
    }
    ~RecordedBoxes() override
    {
        Config::instance().setMode(false, false);
        MessageBoxHost::install(m_saved);
    }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;

    bool canShowBox() const override { return true; }
    unsigned int showBox(int, QWidget*, const QString& title, const QString& text, unsigned int,
                         unsigned int defaultButton, bool) override
    {
        titles << title;
        texts << text;
        return answers.isEmpty() ? defaultButton : answers.takeFirst();
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}

    QList<unsigned int> answers;
    QStringList titles;
    QStringList texts;

private:
    MessageBoxHost* m_saved;
};

}  // namespace tessaro::testing
