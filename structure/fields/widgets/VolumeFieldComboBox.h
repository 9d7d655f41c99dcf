#pragma once

#include <QComboBox>
#include <QString>

#include <map>

namespace tessaro {

// The loaded fields of the core as a choice: one entry per scalar field,
// vector (three components X, Y, Z) or tensor (six components XX to XY). A
// partner view-state variable follows the chosen entry and the box follows
// the partner.
class VolumeFieldComboBox : public QComboBox
{
    Q_OBJECT

public:
    // partner: any object with the slot set(QString) and the signal
    // changed(QString), or null.
    VolumeFieldComboBox(bool offerOff, int componentsPerEntry, QObject* partner, bool requireDirection,
                        bool includeSpecial);

public slots:
    // Selects the entry of that name, or none; emits nothing.
    void slotVolumeFieldChanged(QString name);
    // Rebuilds the entries from the core's fields and keeps the choice.
    void slotVolumeFieldsChanged();

signals:
    void signalVolumeFieldChanged(QString name);

private slots:
    void slotIndexChanged(int index);

private:
    int componentsPerEntry;
    bool offerOff;
    std::map<QString, int> nameToIndex;
    std::map<int, QString> indexToName;
    bool requireDirection;
    bool includeSpecial;
};

}  // namespace tessaro
