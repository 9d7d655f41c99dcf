#pragma once

#include "gui/dialogs/TDialog.h"

#include <vector>

class QLabel;

namespace tessaro::Textavo {
class ThreadInput;
}

namespace tessaro::Textavo::NewWeave {

class BindingModel;
class BindingWidget;
class GlobalSettingsWidget;
class LayerWidget;
class MaterialColors;
class SolverWidget;

// The settings dialog of "Textavo:NewWeave": edits one layered weave model on
// four pages (global settings and layers, thread types, binding, solver) and
// stores it as the command's parameter block. Everything but the thread
// types reaches the model as it is edited.
class NewWeaveDlg : public TDialog
{
    Q_OBJECT
public:
    explicit NewWeaveDlg(QWidget* parent = nullptr);
    ~NewWeaveDlg() override;

    QString commandName() override { return QStringLiteral("Textavo:NewWeave"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override { return true; }

    BindingModel* model() const { return m_model; }
    LayerWidget* weftLayers() const { return m_weftLayers; }
    LayerWidget* warpLayers() const { return m_warpLayers; }
    BindingWidget* bindingWidget() const { return m_binding; }

public slots:
    void loadExampleData();

protected:
    QLayout* buildWidgets() override;

private:
    BindingModel* m_model;
    QLabel* m_domainX = nullptr;
    QLabel* m_domainY = nullptr;
    QLabel* m_domainZ = nullptr;
    LayerWidget* m_weftLayers = nullptr;
    LayerWidget* m_warpLayers = nullptr;
    BindingWidget* m_binding = nullptr;
    std::vector<ThreadInput*> m_weftThreads;
    std::vector<ThreadInput*> m_warpThreads;
    MaterialColors* m_weftColors = nullptr;
    MaterialColors* m_warpColors = nullptr;
};

}  // namespace tessaro::Textavo::NewWeave
