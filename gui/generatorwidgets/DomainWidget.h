#pragma once

#include "core/settings/SettingsMap.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

namespace tessaro {

class BoolInput;
class ComboInput;
class Domain;
class DoubleInput;
class MaterialChooserInput;
class MaterialIDInput;
class UintInput;

// The voxel domain of a structure about to be generated or edited: counts,
// voxel length, origin, periodicity, the matrix material with its density,
// the voxelizer's overlap handling and the material ID of hollow parts.
// Lengths are kept in metres; the inputs show them in the host's length unit.
// The host decides which optional rows show and which inputs are read-only.
// The widget never changes the structure in memory.
class DomainWidget : public QWidget
{
    Q_OBJECT

public:
    // The flags only restrict the kinds of matrix material the chooser offers.
    DomainWidget(bool offerSolid, bool offerPorous);
    ~DomainWidget() override;

    // Both always succeed; missing keys give the domain's defaults. Reading
    // drops the snapshot of useCurrentStructure.
    bool readFromMap(SettingsMap& map);
    // "MatrixDensity" at the map's prefix, then the "Domain" block.
    bool writeToMap(SettingsMap& map);
    // Appends the failure's text to message.
    bool check(QString& message);

    Domain getDomain();
    // Leaves the density and the snapshot alone.
    void setDomain(const Domain& domain);

    ConstituentMaterial getMatrixMaterial() const;
    void setMatrixMaterial(const ConstituentMaterial& material);
    void setVoxelCounts(unsigned nx, unsigned ny, unsigned nz);
    void setVoxelLength(double metres);
    void setOrigin(double x, double y, double z);
    void setPeriodic(bool x, bool y, bool z);
    void setOverlapMode(int mode);
    void setOverlapMaterialID(int id);
    void setHollowMaterialID(int id);
    double getOrigin(int axis) const;
    int getOverlapMode() const;
    int getOverlapMaterialID() const;
    int getHollowMaterialID() const;

    void setMaterialChooserVisible(bool visible);
    void setOverlapVisible(bool visible);
    void setHollowMaterialVisible(bool visible);
    void setNZVisible(bool visible);

    // true = shown read-only.
    void setInputModes(bool periodicity, bool origin, bool counts, bool voxelLength, bool material, bool overlap);
    void setPeriodicFixed(bool x, bool y, bool z);

    // use: take counts, voxel length, matrix and overlap options over from
    // the structure in memory (origin and periodicity too when it has
    // analytic objects), remembering the user's values the first time;
    // !use: give the remembered values back.
    void useCurrentStructure(bool use, bool withPeriodicity);
    // From the first take-over until it is given back or a read drops it.
    bool snapshotValid() const { return m_snapshot.valid; }

    bool materialChooserShown = false;
    bool overlapShown = false;
    bool hollowShown = false;

    // The editable voxel length; named apart from the signal voxelLength.
    DoubleInput* voxelLengthInput = nullptr;
    // Read-only copy in metres while the length unit is "Voxel".
    DoubleInput* voxelLengthShown = nullptr;
    DoubleInput* originX = nullptr;
    DoubleInput* originY = nullptr;
    DoubleInput* originZ = nullptr;
    BoolInput* periodicX = nullptr;
    BoolInput* periodicY = nullptr;
    BoolInput* periodicZ = nullptr;
    QPushButton* centerButton = nullptr;
    UintInput* nx = nullptr;
    UintInput* ny = nullptr;
    UintInput* nz = nullptr;
    DoubleInput* matrixDensity = nullptr;
    MaterialChooserInput* matrixMaterial = nullptr;
    ComboInput* overlapMode = nullptr;
    MaterialIDInput* overlapMaterialID = nullptr;
    MaterialIDInput* hollowMaterialID = nullptr;

    SettingsMap materialDataBase;
    std::array<QLabel*, 3> sizeLabels{};

    bool voxelLengthFixed = false;
    bool unitIsVoxel = false;
    bool densityShown = false;
    // Celsius; the density look-up uses it.
    double temperature = 20.0;

signals:
    void voxelLength(double metres);
    void materialChanged(tessaro::ConstituentMaterial material);

public slots:
    void setUnit(const QString& unit, double factor);
    void updateMatrixDensity(double temperature);
    void showDensity(bool shown);
    void ovModeChanged();

private slots:
    void sizeChanged();
    void centerDomain();
    void updateMatrixDensity();
    void voxelLengthChanged(double metres);

private:
    struct Snapshot
    {
        bool valid = false;
        double voxelLength = 0.0;
        std::array<unsigned, 3> counts{};
        std::array<double, 3> origin{};
        std::array<bool, 3> periodic{};
        ConstituentMaterial matrixMaterial;
        int overlapMode = 0;
        int overlapMaterialID = 0;
        int hollowMaterialID = 0;
    };

    std::array<DoubleInput*, 3> origins() const { return {originX, originY, originZ}; }
    std::array<BoolInput*, 3> periodics() const { return {periodicX, periodicY, periodicZ}; }
    std::array<UintInput*, 3> counts() const { return {nx, ny, nz}; }
    bool overlapIsGiven() const;

    Snapshot m_snapshot;
};

}  // namespace tessaro
