/*
 * Edits an orientation distribution in up to five modes, two of which share one page design:
 * anisotropy parameters with Euler angles on one side and a symmetric tensor on the other. On such
 * a page the combo box decides which side is editable, and convert computes the other side from
 * it. The constructor fills the side that the distribution stores, runs the mode slot once to
 * complete the page, and only then connects the fields. clickedOk reads the texts of the checked
 * mode and hands them to the distribution.
 */
#include "generators/distributions/widgets/OrientationDistributionDialog.h"

#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "generators/distributions/DirectionTensor.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/distributions/widgets/TableReading.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace tessaro {

namespace {

// Diagonal and upper triangle in the order xx, yy, zz, xy, xz, yz.
constexpr int entryRow[6] = {0, 1, 2, 0, 0, 1};
// Used in pairs with entryRow: entry 4 is row 0, column 2, which is xz. The lower triangle is
// never addressed through these tables.
constexpr int entryColumn[6] = {0, 1, 2, 1, 2, 2};

double numberIn(const QLineEdit* edit)
{
    return tablereading::numberOrZero(edit->text());
}

QString gText(double v)
{
    // For stored values: up to six significant digits without trailing zeros.
    return QString::number(v, 'g', 6);
}

QString fText(double v)
{
    // For calculated values: four fixed decimals, so a third reads 0.3333 and 30 reads 30.0000.
    return QString::number(v, 'f', 4);
}

}  // namespace

OrientationDistributionDialog::OrientationDistributionDialog(OrientationDistribution* edited, const QString& title,
                                                             int offered)
    : DistributionDialog(title)
    , distribution(edited)
    , mask(offered)
{
    setMinimumWidth(400);
    OrientationDistribution& d = *distribution;

    // This mode has nothing to enter, hence no page.
    if (mask & 1)
        addMode(QStringLiteral("Isotropic"), 1, nullptr);

    if (mask & 2) {
        QGridLayout* grid = buildAnisotropyPage(direction, QStringLiteral("Direction Mode"), true);
        addMode(QStringLiteral("Anisotropic Direction"), 2, grid);
        // The tensor is asked for only when the distribution is stored in that form; otherwise an
        // empty list is passed and the parameters are used.
        fillAnisotropyPage(direction, d.directionMode, d.directionMode == 1 ? d.directionTensor() : std::vector<double>(),
                           d.anisotropy1, d.anisotropy2, d.phi, d.theta, d.psi);
        // Called by hand because the combo box is not connected yet. It enables the right fields
        // and computes the side that the filling left out.
        dirModeChanged(direction.modeBox->currentIndex());
        // Connected after the filling, so no conversion runs on a half-filled page. From here on
        // each edit of a parameter or angle recalculates the tensor.
        for (QLineEdit* edit : {direction.anisotropyEdits[0], direction.anisotropyEdits[1], direction.angleEdits[0],
                                direction.angleEdits[1], direction.angleEdits[2]})
            connect(edit, &QLineEdit::textChanged, this, &OrientationDistributionDialog::aiChangedDir);
        // The button is enabled only in tensor mode, so this slot then takes the tensor branch of
        // convert. The tensor fields have no connection of their own: typing there changes nothing
        // else until the button is pressed.
        connect(direction.normalizeButton, &QPushButton::clicked, this, &OrientationDistributionDialog::aiChangedDir);
        connect(direction.modeBox, &QComboBox::currentIndexChanged, this,
                &OrientationDistributionDialog::dirModeChanged);
    }

    if (mask & 4) {
        QGridLayout* grid = buildAnisotropyPage(orientation, QStringLiteral("Orientation Mode"), false);
        profileAngle = new ValueDistributionWidget(QStringLiteral("Profile Angle to XY-Plane"), 1.0, degreeSign(), 15);
        profileAngle->setToolTip(
            QStringLiteral("The profile-orientation is given with respect to the original coordinate system."));
        // Row 12 is the first one below the shared page, which ends with its button in row 11.
        grid->addWidget(profileAngle, 12, 0, 1, 4);
        addMode(QStringLiteral("Anisotropic Orientation"), 4, grid);
        fillAnisotropyPage(orientation, d.orientationMode,
                           d.orientationMode == 1 ? d.orientationTensor() : std::vector<double>(),
                           d.orientationAnisotropy1, d.orientationAnisotropy2, d.orientationPhi, d.orientationTheta,
                           d.orientationPsi);
        // As on the direction page, the mode slot runs once between filling and connecting.
        oriModeChanged(orientation.modeBox->currentIndex());
        for (QLineEdit* edit : {orientation.anisotropyEdits[0], orientation.anisotropyEdits[1],
                                orientation.angleEdits[0], orientation.angleEdits[1], orientation.angleEdits[2]})
            connect(edit, &QLineEdit::textChanged, this, &OrientationDistributionDialog::aiChangedOri);
        connect(orientation.normalizeButton, &QPushButton::clicked, this,
                &OrientationDistributionDialog::aiChangedOri);
        connect(orientation.modeBox, &QComboBox::currentIndexChanged, this,
                &OrientationDistributionDialog::oriModeChanged);
        profileAngle->setDistribution(d.angleDistribution);
    }

    // The three components are shown as stored and passed on by clickedOk without being scaled
    // here.
    if (mask & 8) {
        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel(QStringLiteral("Direction")), 1, 1, 1, 3);
        for (int i = 0; i < 3; ++i) {
            givenEdits[i] = new QLineEdit(gText(d.givenDirection[i]));
            givenEdits[i]->setValidator(new QDoubleValidator(givenEdits[i]));
            grid->addWidget(givenEdits[i], 2, i + 1);
        }
        addMode(QStringLiteral("Given Direction"), 8, grid);
    }

    if (mask & 16) {
        auto* grid = new QGridLayout;
        inPlaneAngle = new ValueDistributionWidget(QStringLiteral("Angle in XY-Plane"), 1.0, degreeSign(), 15);
        grid->addWidget(inPlaneAngle, 0, 0, 1, 4);
        addMode(QStringLiteral("In XY-Plane"), 16, grid);
        inPlaneAngle->setDistribution(d.inPlaneAngle);
    }

    // The type number is the position of the mode's bit: type 3 gives 8, the given direction. A
    // type out of range gives 0 and so the first offered option.
    selectMode(d.type >= 0 && d.type < 31 ? 1 << d.type : 0);
}

QGridLayout* OrientationDistributionDialog::buildAnisotropyPage(AnisotropyPage& page, const QString& modeLabel,
                                                                bool lowerTriangleDash)
{
    auto* grid = new QGridLayout;
    page.modeBox = new QComboBox;
    // The order matters: index 0 means parameters and index 1 the tensor in modeChanged, convert
    // and clickedOk.
    page.modeBox->addItem(QStringLiteral("Anisotropy Parameter"));
    page.modeBox->addItem(QStringLiteral("Direction Tensor"));
    grid->addWidget(new QLabel(modeLabel), 0, 0);
    grid->addWidget(page.modeBox, 0, 1, 1, 2);

    for (int k = 0; k < 2; ++k) {
        page.anisotropyLabels[k] = new QLabel(QStringLiteral("Anisotropy ") + QString::number(k + 1));
        page.anisotropyEdits[k] = new QLineEdit;
        grid->addWidget(page.anisotropyLabels[k], k + 1, 0);
        grid->addWidget(page.anisotropyEdits[k], k + 1, 1);
    }

    // Row 6 is the middle of the three angle rows 5 to 7, and the tensor label in row 9 is
    // likewise centred on rows 8 to 10.
    page.eulerLabel = new QLabel(QStringLiteral("Euler Angles"));
    grid->addWidget(page.eulerLabel, 6, 0);
    const char* names[3] = {"Phi [", "Theta [", "Psi ["};
    const char* tips[3] = {"Rotation about z-axis.", "Rotation about new x-axis.", "Rotation about new z-axis."};
    for (int k = 0; k < 3; ++k) {
        page.angleLabels[k] = new QLabel(QString::fromLatin1(names[k]) + degreeSign() + QStringLiteral("]"));
        page.angleEdits[k] = new QLineEdit;
        // The angles get a number validator, while the anisotropy fields accept free text that
        // numberIn has to interpret.
        page.angleEdits[k]->setValidator(new QDoubleValidator(page.angleEdits[k]));
        page.angleLabels[k]->setToolTip(QString::fromLatin1(tips[k]));
        page.angleEdits[k]->setToolTip(QString::fromLatin1(tips[k]));
        grid->addWidget(page.angleLabels[k], 5 + k, 1);
        grid->addWidget(page.angleEdits[k], 5 + k, 2, 1, 2);
    }

    page.tensorLabel = new QLabel(QStringLiteral("Direction Tensor"));
    grid->addWidget(page.tensorLabel, 9, 0);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The tensor is symmetric, so only the diagonal and the upper triangle carry input.
            // The fields below the diagonal keep this initial text and stay disabled, because
            // neither modeChanged nor convert reaches them.
            auto* edit = new QLineEdit(lowerTriangleDash && j < i ? QStringLiteral("-") : QStringLiteral("0.0"));
            edit->setMinimumWidth(60);
            // A first setting only: modeChanged later enables or disables the six used fields
            // together.
            edit->setEnabled(i == j);
            page.tensorEdits[i][j] = edit;
            grid->addWidget(edit, 8 + i, 1 + j);
        }
    }
    page.normalizeButton = new QPushButton(QStringLiteral("Normalize + Calculate Anisotropy Parameters"));
    grid->addWidget(page.normalizeButton, 11, 1, 1, 3);
    return grid;
}

void OrientationDistributionDialog::fillAnisotropyPage(AnisotropyPage& page, int mode,
                                                       const std::vector<double>& tensor, double a1, double a2,
                                                       double phi, double theta, double psi)
{
    // Only mode 1 is a tensor; the distribution's check refuses any other.
    page.modeBox->setCurrentIndex(mode == 1 ? 1 : 0);
    if (mode == 1) {
        // The second condition guards against a list with fewer than six entries; fields without a
        // value keep their "0.0".
        for (int e = 0; e < 6 && e < static_cast<int>(tensor.size()); ++e)
            page.tensorEdits[entryRow[e]][entryColumn[e]]->setText(gText(tensor[e]));
    } else {
        // The tensor fields are left alone here, as convert derives them from these five values
        // when the mode slot runs.
        page.anisotropyEdits[0]->setText(gText(a1));
        page.anisotropyEdits[1]->setText(gText(a2));
        page.angleEdits[0]->setText(gText(phi));
        page.angleEdits[1]->setText(gText(theta));
        page.angleEdits[2]->setText(gText(psi));
    }
}

void OrientationDistributionDialog::dirModeChanged(int index)
{
    modeChanged(direction, index);
}

void OrientationDistributionDialog::oriModeChanged(int index)
{
    modeChanged(orientation, index);
}

void OrientationDistributionDialog::modeChanged(AnisotropyPage& page, int index)
{
    // Any index but 1 counts as parameter mode, which agrees with how fillAnisotropyPage sets the
    // box.
    const bool parameters = index != 1;
    page.tensorLabel->setEnabled(!parameters);
    page.normalizeButton->setEnabled(!parameters);
    // The tensor fields and the button are enabled exactly when the parameter fields are not, so
    // the user can edit only the side that convert reads.
    for (int e = 0; e < 6; ++e)
        page.tensorEdits[entryRow[e]][entryColumn[e]]->setEnabled(!parameters);
    for (int k = 0; k < 2; ++k) {
        page.anisotropyLabels[k]->setEnabled(parameters);
        page.anisotropyEdits[k]->setEnabled(parameters);
    }
    page.eulerLabel->setEnabled(parameters);
    for (int k = 0; k < 3; ++k) {
        page.angleLabels[k]->setEnabled(parameters);
        page.angleEdits[k]->setEnabled(parameters);
    }
    // Switching also converts. On a change to tensor mode the tensor texts, rounded to four
    // decimals by the parameter mode, become the source, so the parameters may come back slightly
    // different from what was typed.
    convert(page);
}

void OrientationDistributionDialog::aiChangedDir()
{
    convert(direction);
}

void OrientationDistributionDialog::aiChangedOri()
{
    convert(orientation);
}

void OrientationDistributionDialog::convert(AnisotropyPage& page)
{
    // In parameter mode the tensor is simply recalculated. Its fields are not connected to any
    // slot, so writing them starts no further conversion.
    if (page.modeBox->currentIndex() == 0) {
        const std::vector<double> tensor =
            directionTensorFromAnisotropy(numberIn(page.anisotropyEdits[0]), numberIn(page.anisotropyEdits[1]),
                                 numberIn(page.angleEdits[0]), numberIn(page.angleEdits[1]),
                                 numberIn(page.angleEdits[2]));
        for (int e = 0; e < 6 && e < static_cast<int>(tensor.size()); ++e)
            page.tensorEdits[entryRow[e]][entryColumn[e]]->setText(fText(tensor[e]));
        return;
    }

    // In tensor mode three steps can fail: normalizing, the legality check and the search for
    // parameters. Each failure returns before a field is written, so the page keeps its texts and
    // the user can correct the tensor.
    std::vector<double> tensor(6);
    for (int e = 0; e < 6; ++e)
        tensor[e] = numberIn(page.tensorEdits[entryRow[e]][entryColumn[e]]);
    if (!normalizeByTrace(tensor)) {
        messageBoxCritical(this, QStringLiteral("Error"), QStringLiteral("The given tensor cannot be normalized."));
        return;
    }
    QString reason;
    // The check runs on the normalized values, not on the typed ones, so it has to follow
    // normalizeByTrace.
    if (!checkDirectionTensor(tensor, reason)) {
        messageBoxCritical(this, QStringLiteral("Error"), QStringLiteral("The given tensor is illegal:\n") + reason);
        return;
    }
    double a1 = 0.0, a2 = 0.0, phi = 0.0, theta = 0.0, psi = 0.0;
    if (!anisotropyFromDirectionTensor(a1, a2, phi, theta, psi, tensor, 0.00001, 0.0001)) {
        messageBoxCritical(this, QStringLiteral("Error"),
                           QStringLiteral("No corresponding anisotropy parameters found.\nThe given tensor is "
                                          "probably illegal!"));
        return;
    }
    // The normalized tensor replaces what was typed, rounded to four decimals: entries of one
    // third are shown as 0.3333.
    for (int e = 0; e < 6; ++e)
        page.tensorEdits[entryRow[e]][entryColumn[e]]->setText(fText(tensor[e]));
    const double parameters[2] = {a1, a2};
    for (int k = 0; k < 2; ++k) {
        // These fields are connected to the slots that call convert. Without the blocker each text
        // set here would start another conversion while the remaining parameters are still the old
        // ones. The blocker ends with the loop pass, so later typing is noticed again.
        const QSignalBlocker blocker(page.anisotropyEdits[k]);
        page.anisotropyEdits[k]->setText(QString::number(parameters[k], 'g', 4));
    }
    const double angles[3] = {phi, theta, psi};
    for (int k = 0; k < 3; ++k) {
        // Blocked for the same reason as the anisotropy fields.
        const QSignalBlocker blocker(page.angleEdits[k]);
        page.angleEdits[k]->setText(fText(angles[k]));
    }
}

void OrientationDistributionDialog::clickedOk()
{
    OrientationDistribution& d = *distribution;
    // Collects the six entries in the order xx, yy, zz, xy, xz, yz that the tables define. The
    // values are the field texts as they stand, with their rounding; convert is not run again on
    // OK.
    const auto readTensor = [](const AnisotropyPage& page) {
        std::vector<double> tensor(6);
        for (int e = 0; e < 6; ++e)
            tensor[e] = numberIn(page.tensorEdits[entryRow[e]][entryColumn[e]]);
        return tensor;
    };
    // The order is Phi, Theta, Psi, the same as on the page.
    const auto readAngles = [](const AnisotropyPage& page) {
        return Vec3<double>(numberIn(page.angleEdits[0]), numberIn(page.angleEdits[1]), numberIn(page.angleEdits[2]));
    };

    if (isModeChecked(1)) {
        // Without inputs there is only the type to set; the other modes go through setters of the
        // distribution.
        d.type = OrientationDistribution::Isotropic;
    } else if (isModeChecked(2)) {
        // Only the editable side is passed on. The calculated side is rounded for display and is
        // not stored.
        if (direction.modeBox->currentIndex() == 1)
            d.setDirectionTensor(readTensor(direction));
        else
            d.setAnisotropicDirection(numberIn(direction.anisotropyEdits[0]), numberIn(direction.anisotropyEdits[1]),
                                      readAngles(direction));
    } else if (isModeChecked(4)) {
        // The profile angle belongs to both forms of this mode, so it is read before they part.
        // The widget exists only if the mode was offered, which the checked button proves.
        const ValueDistribution angle = profileAngle->getDistribution();
        if (orientation.modeBox->currentIndex() == 1)
            d.setOrientationTensor(readTensor(orientation), angle);
        else
            d.setAnisotropicOrientation(numberIn(orientation.anisotropyEdits[0]),
                                        numberIn(orientation.anisotropyEdits[1]), angle, readAngles(orientation));
    } else if (isModeChecked(8)) {
        d.setGivenDirection(Vec3<double>(numberIn(givenEdits[0]), numberIn(givenEdits[1]), numberIn(givenEdits[2])));
    } else if (isModeChecked(16)) {
        d.setInXYPlane(inPlaneAngle->getDistribution());
    }
    // Reached from each branch, and also when no option is checked; the distribution is then left
    // as it was.
    accept();
}

}  // namespace tessaro
