#pragma once

#include <QGroupBox>

#include <functional>
#include <map>
#include <memory>

class QPushButton;

namespace tessaro {

class Cmd;
class ComputationBox;
class GuiComboBox;

// What the statistics and fibre panels share: an entry chooser whose pages
// hold "Options" and "Edit...", a Run/Record box, and the chosen entry kept
// in the current settings under "<module>:GUI:Mode". Each entry names its
// dialog (none for an entry without options) and its command.
class StatisticsPanel : public QGroupBox
{
    Q_OBJECT

public:
    struct Entry
    {
        int key;
        QString text;
        std::function<void()> openDialog;  // empty: no "Edit..." page
        std::function<std::unique_ptr<Cmd>()> createCommand;
        bool editable = true;              // false: "Edit..." shown but disabled
    };

    ~StatisticsPanel() override;

    GuiComboBox* entryChooser() const { return m_choice; }
    ComputationBox* computationBox() const { return m_runBox; }
    // The "Edit..." button of an entry, or null.
    QPushButton* editButton(int key) const;
    std::unique_ptr<Cmd> createCommand(int key) const;

public slots:
    void makeDialog();
    void compute(bool run);
    void modeChanged(int key);

protected:
    StatisticsPanel(const QString& module, std::vector<Entry> entries, const QString& toolTip, QWidget* parent);

private:
    const Entry* entry(int key) const;

    QString m_module;
    std::vector<Entry> m_entries;
    GuiComboBox* m_choice = nullptr;
    ComputationBox* m_runBox = nullptr;
    std::map<int, QPushButton*> m_editButtons;
};

}  // namespace tessaro
