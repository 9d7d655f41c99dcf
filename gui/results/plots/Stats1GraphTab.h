#pragma once

#include "core/results/ResultPage.h"
#include "core/settings/SettingsMap.h"
#include "gui/results/tabs/VisualisationTab.h"

#include <QWidget>

class QTabWidget;

namespace tessaro {

// Solid volume fraction per voxel layer of a statistics result, with the
// estimated profile and the profiles per material and material ID, one page
// per direction.
class Stats1GraphTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit Stats1GraphTab(ResultPage page);

    // Adds nothing when the direction's layer list is missing.
    void addDirectionPage(const QString& direction, SettingsMap resultMap, SettingsMap inputMap, double voxelLength);

    QTabWidget* pages() const { return m_pages; }

private:
    QTabWidget* m_pages = nullptr;
};

}  // namespace tessaro
