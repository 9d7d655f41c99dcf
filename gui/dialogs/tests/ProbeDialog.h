/*
 * Provides a small command dialog for the tests, with a single number input that must be positive.
 * Its hooks count their calls, and public flags make them fail or throw on demand. Settings move
 * between the map and the input through the group, under the prefix that the caller has set.
 */
#pragma once

#include "core/settings/SettingsMap.h"
#include "gui/dialogs/TDialog.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>

#include <stdexcept>
#include <utility>

namespace tessaro::testing {

// A command dialog with one checked input, whose hooks can be made to fail.
class ProbeDialog : public TDialog
{
public:
    explicit ProbeDialog(QString name = "Test:Probe")
        : TDialog(nullptr, Qt::WindowFlags(), true, false)
        , name(std::move(name))
        , group(new InputGroup(this))
    {
        // The group must exist before this call, since buildWidgets puts the input into it;
        // loading comes last because it fills that input.
        createButtons();
        loadCurrentSettings();
    }

    QLayout* buildWidgets() override
    {
        auto* grid = new QGridLayout;
        input = new DoubleInput(group, "Value", "Value", "", "", "positive");
        group->addToLayout(grid, 0, 0);
        return grid;
    }

    QString commandName() override { return name; }
    bool readFromMap(SettingsMap& map) override
    {
        // Counted before the throw, so a read that breaks off is counted too.
        ++reads;
        if (readThrows)
            throw std::runtime_error("read broke");
        group->read(map);
        readMaterial = map.contains("ConstituentMaterials:Material00:Name")
                           ? map.getString("ConstituentMaterials:Material00:Name")
                           : QString();
        if (!readResult)
            message = "no block";
        return readResult;
    }
    bool writeToMap(SettingsMap& map) override
    {
        group->write(map);
        return true;
    }
    // A fixed marker that shows whether a caller also asked for the materials.
    void writeMaterialsToMap(SettingsMap& map) override { map.put("Materials", "panel"); }
    bool checkInputs() override { return group->check(message); }
    bool applySettings() override
    {
        ++applies;
        if (!applyResult)
            message = "apply refused";
        return applyResult;
    }

    void type(const QString& text) { static_cast<QLineEdit*>(input)->setText(text); }

    QString name;
    InputGroup* group;
    DoubleInput* input = nullptr;
    // What the last read found as the first constituent material's name.
    QString readMaterial;
    int reads = 0;
    int applies = 0;
    bool readResult = true;
    bool readThrows = false;
    bool applyResult = true;
};

}  // namespace tessaro::testing
