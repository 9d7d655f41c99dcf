#pragma once

#include "core/startup/Config.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"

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

// Answers every file dialog with the next prepared name (null when none is
// left) and keeps the keys and filters it was asked with.
class ScriptedFiles : public FileDialogHost
{
public:
    ScriptedFiles()
        : m_saved(FileDialogHost::instance())
    {
        FileDialogHost::install(this);
    }
    ~ScriptedFiles() override { FileDialogHost::install(m_saved); }
    ScriptedFiles(const ScriptedFiles&) = delete;
    ScriptedFiles& operator=(const ScriptedFiles&) = delete;

    QString selectFile(const QString& key, const QString& filter, int*, QWidget*) override { return next(key, filter); }
    QString selectSaveFileName(const QString& key, const QString& filter, QWidget*) override
    {
        return next(key, filter);
    }
    QString selectFolder(QWidget*) override { return next(QString(), QString()); }

    QStringList answers;
    QStringList keys;
    QStringList filters;

private:
    QString next(const QString& key, const QString& filter)
    {
        keys << key;
        filters << filter;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    FileDialogHost* m_saved;
};

}  // namespace tessaro::testing
