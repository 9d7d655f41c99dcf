#pragma once

#include "app/scripting/ScriptDialogHost.h"
#include "gui/dialogs/TSDialog.h"

class QVBoxLayout;

namespace tessaro {

// The window of a script's graph dialog: the graphs one below the other in a
// scroll area, OK as the only button. It keeps no settings.
class PyGraphDialog : public TSDialog, public ScriptGraphWindow
{
    Q_OBJECT

public:
    explicit PyGraphDialog(QWidget* parent);
    ~PyGraphDialog() override;

    // Each run adds its labels and charts below those of earlier runs.
    void run(const std::vector<std::shared_ptr<PyGraph>>& graphs) override;

    QVBoxLayout* graphLayout() const { return m_graphLayout; }

public slots:
    void clickedOk() override;

protected:
    QLayout* buildWidgets() override;

private:
    QVBoxLayout* m_graphLayout = nullptr;
};

}  // namespace tessaro
