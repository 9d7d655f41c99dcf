#pragma once

#include "generators/distributions/widgets/DistributionDialog.h"

#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaro {

class OrientationDistribution;
class ValueDistributionWidget;

// Edits how objects are turned: isotropic, anisotropic direction or
// orientation (two parameters with Euler angles, or a direction tensor), a
// given direction or in the XY-plane. Typed parameters rewrite the tensor at
// once; a typed tensor is normalised and converted back to parameters on the
// button or on switching to tensor mode.
class OrientationDistributionDialog : public DistributionDialog
{
    Q_OBJECT

public:
    // The widgets of an anisotropy page (direction or orientation).
    struct AnisotropyPage
    {
        QComboBox* modeBox = nullptr;
        QLabel* anisotropyLabels[2] = {};
        QLineEdit* anisotropyEdits[2] = {};
        QLabel* eulerLabel = nullptr;
        // Phi, Theta, Psi.
        QLabel* angleLabels[3] = {};
        QLineEdit* angleEdits[3] = {};
        QLabel* tensorLabel = nullptr;
        // Row i, column j of the symmetric tensor; the lower triangle is never read.
        QLineEdit* tensorEdits[3][3] = {};
        QPushButton* normalizeButton = nullptr;
    };

    // distribution must outlive the dialog.
    OrientationDistributionDialog(OrientationDistribution* distribution, const QString& title, int mask);

    OrientationDistribution* distribution = nullptr;
    int mask = 0;
    AnisotropyPage direction;
    AnisotropyPage orientation;
    ValueDistributionWidget* profileAngle = nullptr;
    std::array<QLineEdit*, 3> givenEdits{};
    ValueDistributionWidget* inPlaneAngle = nullptr;

public slots:
    void clickedOk() override;
    void aiChangedDir();
    void aiChangedOri();
    void dirModeChanged(int index);
    void oriModeChanged(int index);

private:
    QGridLayout* buildAnisotropyPage(AnisotropyPage& page, const QString& modeLabel, bool lowerTriangleDash);
    void fillAnisotropyPage(AnisotropyPage& page, int mode, const std::vector<double>& tensor, double a1, double a2,
                            double phi, double theta, double psi);
    void modeChanged(AnisotropyPage& page, int index);
    void convert(AnisotropyPage& page);
};

}  // namespace tessaro
