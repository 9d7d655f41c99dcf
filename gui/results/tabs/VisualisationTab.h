#pragma once

#include "core/results/ResultPage.h"
#include "core/settings/SettingsMap.h"

#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <cstdint>

namespace tessaro {

// The base of every result tab: its own copy of the result record and of the
// result map, taken once, so a later change of the file is not seen.
class VisualisationTab : public QWidget
{
public:
    explicit VisualisationTab(ResultPage page);
    ~VisualisationTab() override;

    ResultPage resultPage;
    SettingsMap resultMap;

protected:
    // resultFolder + "/" + name.
    QString resultFile(const QString& name) const;
};

// Loads one volume field; before that, makes the structure in memory the
// result's one (or deletes it, or loads a named structure file).
class LoadFieldVTabButton : public QPushButton
{
    Q_OBJECT

public:
    LoadFieldVTabButton(const QString& text, const QString& fieldFile, ResultPage page);

    void setFieldFile(const QString& file);
    void setLoadStructureFirst(bool on, const QString& file);
    void setDeleteStructureFirst(bool on);

    QString fieldFile() const { return m_fieldFile; }
    bool loadStructureFirst() const { return m_loadStructureFirst; }
    bool deleteStructureFirst() const { return m_deleteStructureFirst; }
    QString structureFile() const { return m_structureFile; }

public slots:
    void slotClicked();

private:
    void loadStructureFile(const QString& file);

    ResultPage m_page;
    QString m_fieldFile;
    bool m_deleteStructureFirst = false;
    bool m_loadStructureFirst = false;
    QString m_structureFile;
};

class LoadTstVTabButton : public QPushButton
{
    Q_OBJECT

public:
    LoadTstVTabButton(const QString& text, const QString& file, bool checkHash, std::int32_t expectedHash);

    QString file() const { return m_file; }

public slots:
    void slotClicked();

private:
    QString m_file;
    bool m_checkHash;
    std::int32_t m_expectedHash;
};

class LoadTadVTabButton : public QPushButton
{
    Q_OBJECT

public:
    LoadTadVTabButton(const QString& text, const QString& file, std::int32_t expectedHash);

    QString file() const { return m_file; }

public slots:
    void slotClicked();

private:
    QString m_file;
    std::int32_t m_expectedHash;
};

class LoadParticlesVTabButton : public QPushButton
{
    Q_OBJECT

public:
    LoadParticlesVTabButton(const QString& text, const QStringList& files, int flowDirection, int showOverlay,
                            ResultPage page);

    QStringList files() const { return m_files; }

public slots:
    void slotClicked();

private:
    // The structure or object file the result names, as a field button loads it.
    void loadResultStructure();

    ResultPage m_page;
    QStringList m_files;
    int m_flowDirection;
    int m_showOverlay;
};

LoadFieldVTabButton* makeLoadFieldButton(const QString& fieldFile, const ResultPage& page, const QString& text);
// Null unless file ends in ".tst" (".tad") and exists.
LoadTstVTabButton* makeLoadTstButton(const QString& file, bool checkHash, std::int32_t expectedHash,
                                     const QString& text);
LoadTadVTabButton* makeLoadTadButton(const QString& file, std::int32_t expectedHash, const QString& text);
LoadParticlesVTabButton* makeLoadParticlesButton(const QStringList& files, int flowDirection, int showOverlay,
                                                 const ResultPage& page, const QString& text);

// True for an existing file (not a folder).
bool isExistingFile(const QString& file);

// Brings the result window back to the front once the progress window allows.
void raiseTabWindow(QWidget* widget);

}  // namespace tessaro
