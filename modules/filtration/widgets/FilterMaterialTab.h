#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class QLineEdit;
class QRadioButton;

namespace tessaro {

class SettingsMap;

// Solid or porous, with an isotropic permeability (m^2), for each material
// ID 1 to 13 of the structure in memory. Writes "MaterialID1" to
// "MaterialID13" as three permeabilities; "0,0,0" stands for solid or absent
// material.
class FilterMaterialTab : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kFirstID = 1;
    static constexpr int kLastID = 13;

    explicit FilterMaterialTab(QWidget* parent);
    ~FilterMaterialTab() override;

    void readFromMap(SettingsMap& map);
    bool writeToMap(SettingsMap& map);
    // The first porous material without permeability fails; the message is replaced.
    bool check(QString& message);
    bool isPorous(int materialID) const;

    const std::vector<int>& materialIDs() const { return presentIDs; }
    QRadioButton* solidButton(int materialID) const { return row(materialID).solid; }
    QRadioButton* porousButton(int materialID) const { return row(materialID).porous; }
    QLineEdit* permeabilityEdit(int materialID) const { return row(materialID).permeability; }

signals:
    void SolidChanged(int matnum, bool porous);

public slots:
    void updateEnabled();

private:
    struct Row
    {
        QRadioButton* solid = nullptr;
        QRadioButton* porous = nullptr;
        QLineEdit* permeability = nullptr;
    };

    void buildPage();
    bool present(int materialID) const;
    const Row& row(int materialID) const;

    std::vector<int> presentIDs;
    std::array<Row, kLastID + 1> rows{};  // indexed by material ID
};

}  // namespace tessaro
