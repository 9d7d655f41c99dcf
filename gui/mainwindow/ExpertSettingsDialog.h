#pragma once

#include "gui/dialogs/TDialog.h"

class QPushButton;
class QTableWidget;

namespace tessaro {

// "Expert Settings": rows of module, command, expert key and value under
// "Tessaro:SetExpertSettings". OK and Apply run the command that writes the
// expert settings file of this run; the rows offered by "Add Row" come from
// the catalogue "ExpertSettingsChoice.ini" of the settings folder.
class ExpertSettingsDialog : public TDialog
{
    Q_OBJECT

public:
    explicit ExpertSettingsDialog(QWidget* parent);

    QString commandName() override { return QStringLiteral("Tessaro:SetExpertSettings"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool applySettings() override;

    // Chooses one of the items, or a typed name; false when cancelled. Tests
    // replace it.
    using Chooser = std::function<bool(const QString& title, const QString& label, const QStringList& items,
                                       QString& chosen)>;
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }

    QTableWidget* table = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* deleteButton = nullptr;

public slots:
    void tableSizeChanged(int rows);
    void addRow();
    void deleteRow();

protected:
    QLayout* buildWidgets() override;

private:
    Chooser m_chooser;
};

}  // namespace tessaro
