#pragma once

#include "core/startup/FileDialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaro::testing {

// Answers every file and folder dialog with the next prepared name (the null
// text, as for a cancel, when none is left) and keeps the key and filter of
// each question; a folder question has neither. Installed while it lives,
// then the host from before is back.
class ScriptedFileDialogs : public FileDialogHost
{
public:
    ScriptedFileDialogs()
        : m_saved(FileDialogHost::instance())
    {
        FileDialogHost::install(this);
    }
    ~ScriptedFileDialogs() override { FileDialogHost::install(m_saved); }
    ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
    ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

    QString selectFile(const QString& key, const QString& filter, int* selectedFilterIndex, QWidget*,
                       const QString& startFolder) override
    {
        startFolders << startFolder;
        if (selectedFilterIndex && !filterIndexes.isEmpty())
            *selectedFilterIndex = filterIndexes.takeFirst();
        return next(key, filter);
    }
    QString selectSaveFileName(const QString& key, const QString& filter, QWidget*, const QString& proposedName) override
    {
        proposals << proposedName;
        return next(key, filter);
    }
    QString selectFolder(QWidget*) override { return next(QString(), QString()); }
    void setRememberedFilter(const QString& key, const QString& filter) override
    {
        rememberedFilters << key + QStringLiteral("|") + filter;
    }

    // "key<separator>filter" of each question so far.
    QStringList asked(const QString& separator = QStringLiteral("|")) const
    {
        QStringList questions;
        for (qsizetype i = 0; i < keys.size(); ++i)
            questions << keys[i] + separator + filters[i];
        return questions;
    }
    void forgetQuestions()
    {
        keys.clear();
        filters.clear();
    }

    QStringList answers;
    // The filter index each open question that asks for one reports, in turn.
    QList<int> filterIndexes;
    QStringList keys;
    QStringList filters;
    // The name each save question proposed (empty for none).
    QStringList proposals;
    // The start folder each open question gave (empty for none).
    QStringList startFolders;
    // "key|filter" of each filter set ahead of a chooser.
    QStringList rememberedFilters;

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
