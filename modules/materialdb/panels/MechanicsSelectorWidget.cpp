#include "modules/materialdb/panels/MechanicsSelectorWidget.h"

#include "core/startup/MessageBox.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/TextInput.h"
#include "modules/materialdb/panels/MechanicsWidget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QPushButton>
#include <QSignalBlocker>

namespace tessaro {

MechanicsSelectorWidget::MechanicsSelectorWidget(const QString& dataBaseFolder, QWidget* parent)
    : QWidget(parent)
{
    m_editor = new MechanicsWidget(dataBaseFolder);
    m_group = new QGroupBox(QStringLiteral("Mechanical Properties Selection"));
    m_law = new ComboInput(QStringLiteral("Edit Material Law"), QString(), QString(),
                           QStringLiteral("Chose the material law"));
    m_addLaw = new TextInput(QStringLiteral("Add Material Law"), QString(), QString());
    m_add = new QPushButton(QStringLiteral("Add"));
    m_delete = new QPushButton(QStringLiteral("Delete"));
    m_rename = new QPushButton(QStringLiteral("Rename"));

    auto* groupGrid = new QGridLayout(m_group);
    m_law->addToLayout(groupGrid, 0, 0);
    groupGrid->addWidget(m_delete, 0, 3);
    groupGrid->addWidget(m_rename, 0, 4);
    m_addLaw->addToLayout(groupGrid, 1, 0);
    groupGrid->addWidget(m_add, 1, 3, 1, 2);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_group, 0, 0);
    grid->addWidget(m_editor, 1, 0);
    grid->setRowStretch(1, 2);

    connect(m_law, &QComboBox::currentIndexChanged, this, &MechanicsSelectorWidget::SelectedChanged);
    connect(m_add, &QPushButton::clicked, this, &MechanicsSelectorWidget::add);
    connect(m_delete, &QPushButton::clicked, this, &MechanicsSelectorWidget::remove);
    connect(m_rename, &QPushButton::clicked, this, &MechanicsSelectorWidget::rename);
}

MaterialLaw& MechanicsSelectorWidget::currentLaw()
{
    if (m_properties.count() == 0) {
        m_properties.add(MaterialLaw());
        m_properties.setCurrentIndex(0);
    }
    // The stored index is not checked against the laws when read; one beyond
    // the list addresses the first law.
    if (m_properties.currentIndex() < 0 || m_properties.currentIndex() >= m_properties.count())
        m_properties.setCurrentIndex(0);
    return m_properties.entry(m_properties.currentIndex());
}

void MechanicsSelectorWidget::removeLaw(int index)
{
    if (index < 0 || index >= m_properties.count())
        return;
    MechanicalProperties kept;
    for (int i = 0; i < m_properties.count(); ++i) {
        if (i != index)
            kept.add(m_properties.entry(i));
    }
    kept.setCurrentIndex(m_properties.currentIndex());
    m_properties = kept;
}

void MechanicsSelectorWidget::setProperties(const MechanicalProperties& properties, const QString& materialType)
{
    m_materialType = materialType;
    if (!properties.isDefined()) {
        m_properties = MechanicalProperties();
        const QSignalBlocker block(m_law);
        m_law->clear();
        m_editor->hide();
        return;
    }
    m_editor->setVisible(properties.count() > 0);
    m_properties = properties;
    if (m_properties.count() > 0)
        m_editor->setLaw(currentLaw(), m_materialType);
    {
        const QSignalBlocker block(m_law);
        m_law->clear();
    }
    // The first item added stores the shown law and makes law 0 current.
    for (const MaterialLaw& law : m_properties.entries())
        m_law->addItem(law.name());
    m_law->setCurrentIndex(m_properties.currentIndex());
}

MechanicalProperties MechanicsSelectorWidget::properties()
{
    if (!m_editor->isHidden())
        currentLaw() = m_editor->law();
    return m_properties;
}

void MechanicsSelectorWidget::reset()
{
    m_properties = MechanicalProperties();
    m_editor->reset();
    m_editor->hide();
}

void MechanicsSelectorWidget::setFluidMode(bool on)
{
    m_editor->setFluidMode(on);
}

QString MechanicsSelectorWidget::inputError() const
{
    return m_editor->isHidden() ? QString() : m_editor->inputError();
}

void MechanicsSelectorWidget::SelectedChanged(int index)
{
    if (index < 0)
        return;
    currentLaw() = m_editor->law();
    m_properties.setCurrentIndex(index);
    m_editor->setLaw(currentLaw(), m_materialType);
}

void MechanicsSelectorWidget::add()
{
    const QString name = m_addLaw->text();
    m_addLaw->clear();
    if (name.isEmpty()) {
        messageBoxWarning(this, QStringLiteral("Name missing!"),
                          QStringLiteral("Please enter a name for the new mechanical properties."), MsgOk, MsgOk);
        return;
    }
    if (m_properties.count() == 0)
        m_editor->setLawName(name);
    MaterialLaw law = m_editor->law();
    law.setName(name);
    m_properties.add(law);
    m_law->addItem(name);
    m_editor->show();
    m_law->setCurrentIndex(m_law->count() - 1);
}

void MechanicsSelectorWidget::remove()
{
    const int index = m_law->currentIndex();
    {
        const QSignalBlocker block(m_law);
        m_law->setCurrentIndex(0);
        removeLaw(index);
        if (index >= 0)
            m_law->removeItem(index);
    }
    if (m_properties.count() == 0) {
        m_editor->hide();
        return;
    }
    m_properties.setCurrentIndex(0);
    m_editor->setLaw(currentLaw(), m_materialType);
}

void MechanicsSelectorWidget::rename()
{
    const QString name = QInputDialog::getText(this, QStringLiteral("Name"), QStringLiteral("New Name:"));
    if (name.isEmpty())
        return;
    if (m_law->findText(name, Qt::MatchExactly) >= 0) {
        messageBoxWarning(nullptr, QStringLiteral("Error"), QStringLiteral("Name already used!"), MsgOk, MsgOk);
        return;
    }
    m_law->setItemText(m_law->currentIndex(), name);
    currentLaw().setName(name);
    m_editor->setLawName(name);
}

}  // namespace tessaro
