/*
 * Holds a list of material laws, lets a combo box choose one and shows that one in an elastic
 * properties panel for editing. What is typed stays in the panel until SelectedChanged stores it
 * in the list or currentMechanicalProperties lays it over a copy. The combo index, the current
 * index of the list and the law in the panel have to name the same entry, which is why changes to
 * the combo made by the code are blocked and followed up by hand. Reading and writing use the same
 * path through a settings map.
 */
#include "modules/materialdb/widgets/MechanicsInputSelectorWidget.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"
#include "modules/materialdb/widgets/ElasticPropertiesInput.h"

#include <QComboBox>
#include <QGridLayout>
#include <QSignalBlocker>

#include <algorithm>

namespace tessaro {

MechanicsInputSelectorWidget::MechanicsInputSelectorWidget(InputGroup* group, const QString& key_)
    : QObject(group), key(key_)
{
    if (group)
        group->add(this);
    // One default law makes the current index valid from the start, before any material is set.
    m_properties.add(MaterialLaw());
    m_properties.setCurrentIndex(0);
    m_lawGroup = new InputGroup(this);
    m_lawGroup->setObjectName(QStringLiteral("CurrentLaw"));
    m_elastic = new ElasticPropertiesInput(m_lawGroup, QString());
    m_selector = new QComboBox;
    fillSelector();
}

MechanicsInputSelectorWidget::~MechanicsInputSelectorWidget()
{
    deleteUnplacedPart(m_selector);
}

QComboBox* MechanicsInputSelectorWidget::lawSelector() const
{
    return m_selector;
}

void MechanicsInputSelectorWidget::fillSelector()
{
    // Clearing and refilling changes the combo index, and SelectedChanged would then store the
    // panel's law in the wrong entry.
    const QSignalBlocker block(m_selector.data());
    m_selector->clear();
    for (const MaterialLaw& law : m_properties.entries())
        m_selector->addItem(MaterialLaw::typeName(law.type()));
    m_selector->setCurrentIndex(m_properties.currentIndex());
    if (m_properties.count() > 0)
        m_elastic->setLaw(m_properties.entry(m_properties.currentIndex()));
}

bool MechanicsInputSelectorWidget::holdsSameLaws(const MechanicalProperties& properties) const
{
    if (properties.count() != m_properties.count())
        return false;
    for (const MaterialLaw& law : properties.entries()) {
        if (!m_properties.contains(law))
            return false;
    }
    return true;
}

void MechanicsInputSelectorWidget::setMechanicalProperties(const MechanicalProperties& properties)
{
    if (!properties.isDefined() || properties.count() == 0)
        return;
    // Brings a stray index into range: 7 with three laws becomes 2, and a negative one becomes 0.
    const int index = std::clamp(properties.currentIndex(), 0, properties.count() - 1);
    // The same laws again (a refresh of the same material) keep the list and
    // whatever was typed; only a different selection is followed, else the
    // index the panel writes and the law shown would part.
    if (holdsSameLaws(properties)) {
        // The held list may have the laws in another order; equal laws keep
        // their position.
        const std::vector<MaterialLaw>& held = m_properties.entries();
        const MaterialLaw& wanted = properties.entry(index);
        // Finds the wanted law in the held order: with A, B held and B, A coming in, index 0 asks
        // for B and k becomes 1.
        const int k = held[std::size_t(index)] == wanted
                          ? index
                          : int(std::find(held.begin(), held.end(), wanted) - held.begin());
        if (k != m_properties.currentIndex()) {
            // The combo is connected only once it is placed, so its signal is blocked and the slot
            // called directly; it then runs exactly once either way.
            const QSignalBlocker block(m_selector.data());
            m_selector->setCurrentIndex(k);
            SelectedChanged(k);
        }
        return;
    }
    m_properties = properties;
    m_properties.setCurrentIndex(index);
    MaterialLaw& current = m_properties.entry(index);
    // A typed law is always entered as isotropic.
    if (current.state() == PropertyState::Manual)
        current.setType(MaterialLawType::Isotropic);
    fillSelector();
    m_selector->setHidden(current.state() == PropertyState::NotDefined);
}

void MechanicsInputSelectorWidget::showLawSelector()
{
    m_selector->show();
}

MechanicalProperties MechanicsInputSelectorWidget::currentMechanicalProperties() const
{
    MechanicalProperties properties = m_properties;
    if (properties.count() > 0)
        properties.entry(properties.currentIndex()) = m_elastic->currentLaw();
    return properties;
}

void MechanicsInputSelectorWidget::SelectedChanged(int index)
{
    // A combo box reports -1 when nothing is selected, which must not reach the list.
    if (index < 0 || index >= m_properties.count())
        return;
    // Keeps what was typed into the law shown so far.
    m_properties.entry(m_properties.currentIndex()) = m_elastic->currentLaw();
    // Only now may the index move, since the line above relies on it to find the entry the typed
    // values belong to.
    m_properties.setCurrentIndex(index);
    m_elastic->setLaw(m_properties.entry(index));
}

void MechanicsInputSelectorWidget::write(SettingsMap& map)
{
    MechanicalProperties properties = currentMechanicalProperties();
    properties.write(map, key);
    // The key has several levels; the prefix is restored as it was.
    const QString saved = map.currentPrefix();
    map.push(key);
    // Entry keys count from 1, so list index 0 goes under the entry key followed by "1". The key
    // is set anew each time because the selection may have changed.
    m_elastic->key = MechanicalProperties::entryKey() + QString::number(properties.currentIndex() + 1);
    m_elastic->write(map);
    map.setPrefix(saved);
}

void MechanicsInputSelectorWidget::read(SettingsMap& map)
{
    MechanicalProperties properties;
    properties.read(map, 5, key);
    setMechanicalProperties(properties);
    // An empty list has no entry the panel could read.
    if (m_properties.count() == 0)
        return;
    const QString saved = map.currentPrefix();
    map.push(key);
    m_elastic->key = MechanicalProperties::entryKey() + QString::number(m_properties.currentIndex() + 1);
    m_elastic->read(map);
    map.setPrefix(saved);
}

void MechanicsInputSelectorWidget::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(m_selector, row, column);
    m_elastic->addToLayout(grid, row, column + 1);
    // A unique connection keeps a second placing from running SelectedChanged twice per change.
    connect(m_selector.data(), qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MechanicsInputSelectorWidget::SelectedChanged, Qt::UniqueConnection);
}

void MechanicsInputSelectorWidget::setPresent(bool present)
{
    m_elastic->setPresent(present);
}

void MechanicsInputSelectorWidget::setHideAbsent(bool hide)
{
    m_elastic->setHideAbsent(hide);
}

}  // namespace tessaro
