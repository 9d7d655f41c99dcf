#pragma once

#include "gui/inputs/DialogInput.h"
#include "structure/materials/MechanicalProperties.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;

namespace tessaro {

class ElasticPropertiesInput;
class InputGroup;

// The mechanics row of one material ID in the constituent-materials panel:
// a selector over the material's laws and the elastic row of the current
// law. Written as the law list under key, the current law's block
// ("MaterialLaw" + its 1-based number) from the elastic row.
class MechanicsInputSelectorWidget : public QObject, public DialogInput
{
    Q_OBJECT

public:
    MechanicsInputSelectorWidget(InputGroup* group, const QString& key);
    ~MechanicsInputSelectorWidget() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 1; }
    void setGUIMode(Mode) override {}

    // Ignores a list that is not defined or holds the same laws as the row
    // (then only a different current index is selected). Otherwise the row
    // takes the list, lists the laws by type and hides the selector while
    // the current law is not defined. An index past the last law (a
    // data-base entry with fewer laws) selects the last law.
    void setMechanicalProperties(const MechanicalProperties& properties);
    // The panel's full refresh shows the selector whatever the law.
    void showLawSelector();
    MechanicalProperties currentMechanicalProperties() const;
    void setPresent(bool present);
    // Passed on to the elastic row; the selector stays visible.
    void setHideAbsent(bool hide);

    QComboBox* lawSelector() const;
    ElasticPropertiesInput* elasticInput() const { return m_elastic; }

    const QString key;

public slots:
    void SelectedChanged(int index);

private:
    void fillSelector();
    bool holdsSameLaws(const MechanicalProperties& properties) const;

    MechanicalProperties m_properties;
    InputGroup* m_lawGroup = nullptr;
    ElasticPropertiesInput* m_elastic = nullptr;
    QPointer<QComboBox> m_selector;
};

}  // namespace tessaro
