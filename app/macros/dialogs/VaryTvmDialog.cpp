#include "app/macros/dialogs/VaryTvmDialog.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

namespace tessaro {

namespace {

QString textOf(SettingsMap& map, const QString& key)
{
    // Asked first: a missing key must leave no error in the shared map.
    return map.contains(key) ? map.getString(key) : QString();
}

}  // namespace

VaryTvmDialog::VaryTvmDialog(const QString& commandName, const QString& title, const QStringList& descriptors)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
    , m_commandName(commandName)
{
    for (const QString& descriptor : descriptors) {
        QStringList fields = descriptor.split(QLatin1Char(';'));
        while (fields.size() < 5)
            fields << QString();
        addVariable(fields[0].trimmed(), fields[1].trimmed(), fields[2].trimmed(), fields[3].trimmed(),
                    fields[4].trimmed(), fields.mid(5).join(QLatin1Char(';')));
    }
    createButtons();
    loadCurrentSettings();
    setWindowTitle(title);
}

VaryTvmDialog::~VaryTvmDialog() = default;

int VaryTvmDialog::typeCode(const QString& type)
{
    static const QStringList types = {QStringLiteral("bool"), QStringLiteral("double"), QStringLiteral("uint"),
                                      QStringLiteral("qstring"), QStringLiteral("int"), QStringLiteral("filestring")};
    return static_cast<int>(types.indexOf(type));
}

void VaryTvmDialog::addVariable(const QString& name, const QString& key, const QString& type, const QString& unit,
                                const QString& toolTip, const QString& check)
{
    (void)check;
    m_names << name;
    m_keys << key;
    typeCodes << typeCode(type);
    m_units << unit;
    m_toolTips << toolTip;
}

QLayout* VaryTvmDialog::buildWidgets()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Value / Value list")), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Variation")), 1, 2);
    for (int i = 0; i < typeCodes.size(); ++i) {
        QString labelText = m_names[i];
        if (!m_units[i].isEmpty())
            labelText += QStringLiteral(" [") + m_units[i] + QLatin1Char(']');
        auto* label = new QLabel(labelText);
        auto* edit = new QLineEdit;
        label->setToolTip(m_toolTips[i]);
        edit->setToolTip(m_toolTips[i]);
        auto* box = new QComboBox;
        box->addItem(QStringLiteral("NONE"));
        box->addItem(QStringLiteral("VARY"));
        for (int j = 0; j < m_keys.size(); ++j)
            if (j != i)
                box->addItem(m_keys[j]);
        box->setToolTip(QStringLiteral("NONE: no variation, constant value\n"
                                       "VARY: give a comma-separated list of values.\n")
                        + labelText + QStringLiteral("corresponds to ") + m_keys[i]
                        + QStringLiteral(".\nOther Key: couple to another variable\n"
                                         "           (same number of values is needed for coupled variables)"));
        grid->addWidget(label, i + 2, 0);
        grid->addWidget(edit, i + 2, 1);
        grid->addWidget(box, i + 2, 2);
        labels << label;
        lineEdits << edit;
        variationBoxes << box;
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    auto* outer = new QGridLayout;
    outer->addWidget(scroll, 0, 0);
    return outer;
}

QString VaryTvmDialog::commandName()
{
    return m_commandName;
}

bool VaryTvmDialog::readFromMap(SettingsMap& map)
{
    for (int i = 0; i < lineEdits.size(); ++i) {
        map.push(m_keys[i]);
        const QString variation = textOf(map, QStringLiteral("Variation"));
        if (variation == QLatin1String("NONE")) {
            lineEdits[i]->setText(textOf(map, QStringLiteral("Value")));
            variationBoxes[i]->setCurrentIndex(0);
        } else {
            lineEdits[i]->setText(textOf(map, QStringLiteral("ValueList")));
            const int index = variationBoxes[i]->findText(variation, Qt::MatchExactly | Qt::MatchCaseSensitive);
            variationBoxes[i]->setCurrentIndex(index < 0 ? 0 : index);
        }
        map.pop(1);
    }
    return true;
}

bool VaryTvmDialog::writeToMap(SettingsMap& map)
{
    for (int i = 0; i < lineEdits.size(); ++i) {
        map.push(m_keys[i]);
        const QString variation = variationBoxes[i]->currentText();
        if (variation == QLatin1String("NONE"))
            map.put(QStringLiteral("Value"), lineEdits[i]->text());
        else
            map.put(QStringLiteral("ValueList"), lineEdits[i]->text());
        map.put(QStringLiteral("Variation"), variation);
        map.pop(1);
    }
    return true;
}

}  // namespace tessaro
