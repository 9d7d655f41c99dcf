#pragma once

#include "gui/dialogs/TDialog.h"

#include <QList>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tessaro {

// Edits, for every variable of a parameter macro, one value or a value list
// and how it varies: "NONE", "VARY" or coupled to another variable's key. It
// edits the block the variation command reads, so its command name is
// "Tessaro:VaryMacro:" + the macro's identifier. A descriptor is
// "Name;Key;Type;Unit;ToolTip;Check..."; the check is not applied here.
class VaryTvmDialog : public TDialog
{
    Q_OBJECT

public:
    VaryTvmDialog(const QString& commandName, const QString& title, const QStringList& descriptors);
    ~VaryTvmDialog() override;

    void addVariable(const QString& name, const QString& key, const QString& type, const QString& unit,
                     const QString& toolTip, const QString& check);

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;

    // Type codes: bool 0, double 1, uint 2, qstring 3, int 4, filestring 5.
    static int typeCode(const QString& type);

    // One per variable, in macro order; exist after construction.
    QList<QLabel*> labels;
    QList<QLineEdit*> lineEdits;
    QList<QComboBox*> variationBoxes;
    QList<int> typeCodes;

protected:
    QLayout* buildWidgets() override;

private:
    QString m_commandName;
    QStringList m_keys;
    QStringList m_names;
    QStringList m_toolTips;
    QStringList m_units;
};

}  // namespace tessaro
