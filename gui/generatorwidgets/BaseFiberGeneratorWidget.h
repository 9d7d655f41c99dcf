#pragma once

#include "generators/distributions/CoupledDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "gui/generatorwidgets/GeneratorSettingsWidget.h"

#include <QString>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tessaro {

class BoolInput;
class CenterDistributionWidget;
class ComboInput;
class CurvedFiberGenerator;
class DoubleInput;
class ValueDistributionInput;
class Vector3dInput;
class CoupledDistributionWidget;
class IntValueDistributionWidget;
class OrientationDistributionWidget;
class ValueDistributionWidget;
struct FiberProfileSettings;
struct FiberSizeSettings;

// What the fibre generator widgets share: the fibre page with the profile
// inputs, the thickness as diameter or as linear density (dtex) and its
// conversion, the coupling of thickness and length, and the bundle page.
//
// dtex = K r² with K = A w 1e10 (A the profile's area factor, w the specific
// weight in g/cm³, r half the shown thickness in metres). A conversion whose
// K is 0 or not finite, or whose result is not finite, is not made: the
// target input keeps what it shows.
class BaseFiberGeneratorWidget : public GeneratorSettingsWidget
{
    Q_OBJECT

public:
    void setDiameterByDtex(bool byDtex) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;

    // The thickness input of the current kind, as diameters.
    ValueDistribution diameterDistribution() const;
    CoupledDistribution diameterLengthDistribution() const;
    double dtexFactorK() const;
    int thicknessKind() const { return m_thicknessKind; }
    double specificWeight() const { return m_specificWeight; }

    const QString profileName;

    ValueDistributionWidget* diameter = nullptr;
    ValueDistributionWidget* dtex = nullptr;
    CoupledDistributionWidget* coupledDiameter = nullptr;
    CoupledDistributionWidget* coupledDtex = nullptr;
    QLabel* aspectLabel = nullptr;
    QLineEdit* aspectRatio = nullptr;
    QLabel* innerLabel = nullptr;
    QLineEdit* innerFraction = nullptr;
    QLabel* countLabel = nullptr;
    QSpinBox* countBox = nullptr;
    ValueDistributionWidget* length = nullptr;
    OrientationDistributionWidget* orientation = nullptr;
    ValueDistributionWidget* profileAngle = nullptr;
    CenterDistributionWidget* center = nullptr;
    QCheckBox* roundedEndings = nullptr;
    QCheckBox* couple = nullptr;
    QLabel* anglesLabel = nullptr;
    QLineEdit* profileAngles = nullptr;
    QLabel* valuesLabel = nullptr;
    QLineEdit* profileValues = nullptr;

    ValueDistributionWidget* bundleDiameter1 = nullptr;
    ValueDistributionWidget* bundleDiameter2 = nullptr;
    OrientationDistributionWidget* bundleOrientation = nullptr;
    IntValueDistributionWidget* fiberNumber = nullptr;
    CenterDistributionWidget* bundleCenter = nullptr;
    BoolInput* removeOverlap = nullptr;

    // The curl page of the curved fibres.
    ComboInput* curlMode = nullptr;
    QWidget* spiralGroup = nullptr;
    QWidget* sineGroup = nullptr;
    QWidget* randomGroup = nullptr;
    ValueDistributionInput* spiralDiameter = nullptr;
    ValueDistributionInput* spiralShift = nullptr;
    ValueDistributionInput* sineLength1 = nullptr;
    ValueDistributionInput* sineLength2 = nullptr;
    ValueDistributionInput* sineAmplitude1 = nullptr;
    ValueDistributionInput* sineAmplitude2 = nullptr;
    DoubleInput* segmentLength = nullptr;
    QCheckBox* isotropic = nullptr;
    QLabel* directionLabels[3] = {};
    QLabel* allDirectionsLabel = nullptr;
    // Local straightness, global straightness, randomness: one value for all
    // directions, or one per direction.
    DoubleInput* scalarInputs[3] = {};
    Vector3dInput* vectorInputs[3] = {};
    // The torsion page of the general curved fibres.
    ValueDistributionInput* torsionStartAngle = nullptr;
    QLineEdit* maxTorsionChange = nullptr;

public slots:
    void setSpecificWeight(double density) override;
    void coupledChanged(int state);
    void isotropicClicked(bool checked);
    void curlModeChanged();

protected:
    // "Circular" ... "Arbitrary"; any other name is taken as "Circular".
    explicit BaseFiberGeneratorWidget(const QString& profileName);

    // fibreKind "Infinite", "Finite", "InfiniteBundle", "FiniteBundle" or "Curved".
    QWidget* buildFiberPage(const QString& fibreKind, int mode);
    // kind "Infinite" or "Finite".
    QWidget* buildBundlePage(const QString& kind);
    QWidget* buildCurlPage();
    QWidget* buildTorsionPage();
    // Everything of a curved generator but the thickness, in the order in
    // which the check box signals may run.
    void showCurl(const CurvedFiberGenerator& generator);
    void takeCurl(CurvedFiberGenerator& generator) const;

    // The common end of construction: the dtex input hidden, the generator's
    // defaults shown, the single diameter input visible.
    void finishConstruction();

    // The profile inputs into and out of the generators' shared record.
    FiberProfileSettings profileSettings() const;
    void showProfile(const FiberProfileSettings& profile);

    // Thickness and length of a generator without coupling (infinite kinds).
    void showSingleThickness(bool usesDtex, const ValueDistribution& diameters, const ValueDistribution& dtexes);
    void takeSingleThickness(bool& usesDtex, ValueDistribution& diameters, ValueDistribution& dtexes,
                             double& weight) const;
    // The same with length and coupling (finite kinds); the couple check box
    // and the visibility follow the generator.
    void showSizes(const FiberSizeSettings& sizes);
    void takeSizes(FiberSizeSettings& sizes) const;

    bool m_bundlePageBuilt = false;
    bool m_curlPageBuilt = false;

private:
    bool convertToDtex(ValueDistribution& d) const;
    bool convertToDiameter(ValueDistribution& d) const;
    bool convertColumnToDtex(CoupledDistribution& d) const;
    bool convertColumnToDiameter(CoupledDistribution& d) const;
    void updateThicknessVisibility();
    QString plainProfile() const;

    int m_thicknessKind = 0;
    double m_specificWeight = 1.37;
    bool m_hasCoupling = false;
};

}  // namespace tessaro
