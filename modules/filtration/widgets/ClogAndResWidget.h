#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace tessaro {

class GuiComboBox;
class InputGroup;
class ResistivityModel;
class SettingsMap;

// The choice of the deposit model of a life-time run: three pages for filter
// media and three for filter elements, each with its model's parameters.
// Writes "Type" and the chosen model's parameters at the map's current
// level and every page under GUI:<type name>; the dialog hears through
// brinkmanNeeded whether the chosen model needs the Stokes-Brinkman solver.
class ClogAndResWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ClogAndResWidget(QWidget* parent);
    ~ClogAndResWidget() override;

    void writeToMap(SettingsMap& map);
    void readFromMap(SettingsMap& map);
    // The current page only.
    bool check(QString& message);

    QString currentModelName() const;
    bool needsBrinkman() const;
    // Element pages (keys 3 to 5) or media pages (keys 0 to 2).
    void setElementMode(bool element);

    GuiComboBox* modelChoice() const { return modelCombo; }
    InputGroup* page(int key) const { return groups[std::size_t(key)]; }

signals:
    void brinkmanNeeded(bool needed);

public slots:
    void modelChoiceChanged(int key);

private:
    void buildLayout();
    int currentKey() const;

    std::vector<std::unique_ptr<ResistivityModel>> models;
    std::vector<InputGroup*> groups;
    GuiComboBox* modelCombo = nullptr;
};

}  // namespace tessaro
