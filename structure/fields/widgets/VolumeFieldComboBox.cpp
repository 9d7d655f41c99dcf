/*
 * Keeps a combo box in step with the core's field slots through two maps, entry name to index and
 * index to name. A change in the core rebuilds items and maps together; a user's choice goes from
 * index to name and out as a signal, and a partner's change comes back from name to index.
 * Rebuilding and selecting by name run with signals blocked, so neither is sent on as a choice and
 * the partner's echo ends here.
 */
#include "structure/fields/widgets/VolumeFieldComboBox.h"

#include "app/core/TS.h"
#include "structure/fields/VolumeField.h"

#include <QStringList>

namespace tessaro {

VolumeFieldComboBox::VolumeFieldComboBox(bool offerOffFlag, int components, QObject* partner,
                                         bool requireDirectionFlag, bool includeSpecialFlag)
    : componentsPerEntry(components)
    , offerOff(offerOffFlag)
    , requireDirection(requireDirectionFlag)
    , includeSpecial(includeSpecialFlag)
{
    connect(&TS::instance(), qOverload<>(&TS::VolumeFieldChanged), this,
            &VolumeFieldComboBox::slotVolumeFieldsChanged);
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, &VolumeFieldComboBox::slotIndexChanged);
    slotVolumeFieldsChanged();
    // Connected after the first build, so that building does not reach the
    // partner.
    if (partner) {
        connect(this, SIGNAL(signalVolumeFieldChanged(QString)), partner, SLOT(set(QString)));
        connect(partner, SIGNAL(changed(QString)), this, SLOT(slotVolumeFieldChanged(QString)));
    }
}

void VolumeFieldComboBox::slotVolumeFieldsChanged()
{
    // clear() and the first addItem() move the current index; blocked, these moves do not reach
    // slotIndexChanged while the maps are half built.
    blockSignals(true);
    const auto current = indexToName.find(currentIndex());
    const QString previous = current == indexToName.end() ? QString() : current->second;

    clear();
    nameToIndex.clear();
    indexToName.clear();
    if (offerOff) {
        addItem(QStringLiteral("off"));
        nameToIndex[QString()] = 0;
        indexToName[0] = QString();
    }
    indexToName[-1] = QString();

    QStringList entries;
    for (int slot = 0; slot < TS::VolumeFieldSlots; ++slot) {
        const VolumeField* field = TS::getVolumeField(slot);
        if (!field)
            continue;
        const QString name = field->getName();
        if (!includeSpecial && (name == QLatin1String("Material") || name == QLatin1String("Distance")))
            continue;
        QString entry;
        if (componentsPerEntry == 1) {
            entry = name;
        } else if (componentsPerEntry == 3) {
            if (field->component < 1 || field->component > 3)
                continue;
            if (requireDirection && field->mainDirection == -1)
                continue;
            // VelocityX gives Velocity, so the three parts share one entry. chopped() must not be
            // asked for more characters than the name has, hence qMin for an empty name.
            entry = name.chopped(qMin<qsizetype>(1, name.size()));
        } else if (componentsPerEntry == 6) {
            if (field->component < 5 || field->component > 10)
                continue;
            entry = name.chopped(qMin<qsizetype>(2, name.size()));
        } else {
            continue;
        }
        if (!entries.contains(entry))
            entries.append(entry);
    }

    for (const QString& entry : entries) {
        // A single part is enough to propose an entry, so incomplete ones are dropped here: X and
        // Y without Z find two fields, not three.
        if (TS::findVolumeFields(entry, componentsPerEntry).size() != std::size_t(componentsPerEntry))
            continue;
        const int index = count();
        nameToIndex[entry] = index;
        indexToName[index] = entry;
        addItem(entry);
    }
    blockSignals(false);
    // The choice is restored by name, as its index may have shifted during the rebuild.
    slotVolumeFieldChanged(previous);
}

void VolumeFieldComboBox::slotVolumeFieldChanged(QString name)
{
    blockSignals(true);
    const auto entry = nameToIndex.find(name);
    setCurrentIndex(entry == nameToIndex.end() ? -1 : entry->second);
    blockSignals(false);
}

void VolumeFieldComboBox::slotIndexChanged(int index)
{
    emit signalVolumeFieldChanged(indexToName[index]);
}

}  // namespace tessaro
