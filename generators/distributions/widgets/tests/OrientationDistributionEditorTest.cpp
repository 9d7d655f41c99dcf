/*
 * Checks the editing of orientation distributions, from the summary widget down to the anisotropy
 * pages of its dialog. Such a page holds two anisotropies, three angles and a 3x3 tensor, and its
 * modeBox decides which side is typed and which is calculated: index 0 takes the parameters, index
 * 1 the tensor. The tests type into one side, trigger the conversion by typing, by the normalize
 * button, by a mode switch or by OK, and compare the other side as text. Stored results are read
 * from the OrientationDistribution that the dialog was given by address.
 */
#include "generators/distributions/widgets/OrientationDistributionDialog.h"
#include "generators/distributions/widgets/OrientationDistributionWidget.h"

#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "generators/distributions/widgets/tests/ModalRun.h"
#include "gui/dialogs/tests/BoxLog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace tessaro {
namespace {

using testing::BoxLog;
using testing::whileModal;
using Page = OrientationDistributionDialog::AnisotropyPage;

// Row by row, all nine cells.
QStringList tensorTexts(const Page& page)
{
    // Cell [i][j] ends up at index 3*i+j, so 0, 4 and 8 are the diagonal and 3, 6 and 7 the lower
    // triangle.
    QStringList texts;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            texts << page.tensorEdits[i][j]->text();
    return texts;
}

// Types the six independent entries in the order t_11, t_22, t_33, t_12, t_13, t_23, the same
// order the stored tensor lists use. The lower triangle is left alone because the tensor is
// symmetric and those cells are not inputs.
void typeTensor(Page& page, const std::vector<const char*>& entries)
{
    // Read the two arrays in pairs: entry 3 goes to row 0, column 1, which is t_12, and entry 5 to
    // row 1, column 2, which is t_23.
    const int rows[6] = {0, 1, 2, 0, 0, 1};
    const int columns[6] = {0, 1, 2, 1, 2, 2};
    for (int e = 0; e < 6; ++e)
        page.tensorEdits[rows[e]][columns[e]]->setText(entries[e]);
}

TEST(OrientationDistributionWidgetTest, SummaryByType)
{
    OrientationDistributionWidget widget("Orientation", 31);
    EXPECT_EQ(widget.getDistribution().type, OrientationDistribution::Isotropic);
    const QStringList summaries = {"<Isotropic>", "<Anisotropic Direction>", "<Anisotropic Orientation>",
                                   "<Given Direction>", "<In XY-Plane>"};
    // The dialog's option ids are these types as bits, 1 shifted left by the type: type 3, the
    // given direction, is option 8.
    for (int type = 0; type < 5; ++type) {
        OrientationDistribution d;
        d.type = type;
        widget.setDistribution(d);
        EXPECT_EQ(widget.summaryLine->text(), summaries[type]);
        EXPECT_TRUE(widget.summaryLine->isReadOnly());
    }
    // A type outside 0 to 4 gets the last summary, but the widget hands the number back unchanged
    // instead of replacing it.
    OrientationDistribution odd;
    odd.type = 9;
    widget.setDistribution(odd);
    EXPECT_EQ(widget.summaryLine->text(), "<In XY-Plane>");
    EXPECT_EQ(widget.getDistribution().type, 9);
}

TEST(OrientationDistributionDialogTest, TypedParametersRewriteTheTensor)
{
    OrientationDistribution d;
    OrientationDistributionDialog dialog(&d, "Orientation", 31);
    EXPECT_TRUE(dialog.isModeChecked(1));
    EXPECT_EQ(dialog.minimumWidth(), 400);
    Page& page = dialog.direction;
    EXPECT_EQ(page.modeBox->currentIndex(), 0);
    // U+00B0 is the degree sign, so the label reads "Phi" with the unit in brackets.
    EXPECT_EQ(page.angleLabels[0]->text(), QString("Phi [") + QChar(0x00B0) + "]");
    EXPECT_EQ(page.angleEdits[1]->toolTip(), "Rotation about new x-axis.");
    // Equal anisotropies: the isotropic tensor, a third on the diagonal.
    EXPECT_EQ(tensorTexts(page), QStringList({"0.3333", "0.0000", "0.0000", "-", "0.3333", "0.0000", "-", "-",
                                              "0.3333"}));
    // In parameter mode the tensor cells only display the result, so they are disabled while the
    // anisotropies can be typed.
    EXPECT_FALSE(page.tensorEdits[0][0]->isEnabled());
    EXPECT_TRUE(page.anisotropyEdits[0]->isEnabled());

    // A second anisotropy above 1 stretches y against x.
    page.anisotropyEdits[1]->setText("3");
    // Taken with all angles at 0, where the tensor's axes lie along x, y and z and t_12 is
    // therefore zero.
    const QStringList turned0 = tensorTexts(page);
    EXPECT_EQ(turned0[1], "0.0000");
    // Setting the text is enough to recalculate the tensor; no button is pressed in parameter
    // mode.
    page.angleEdits[0]->setText("90");
    const QStringList turned90 = tensorTexts(page);
    // A quarter turn about z swaps the x and y diagonal entries and keeps zz.
    EXPECT_EQ(turned90[0], turned0[4]);
    // The cells are compared as text with four decimals, so the tiny rounding errors of the
    // rotation do not show.
    EXPECT_EQ(turned90[4], turned0[0]);
    EXPECT_EQ(turned90[8], turned0[8]);
    // Guards the swap checks above: with equal x and y entries they would pass even if the angle
    // had no effect.
    EXPECT_NE(turned0[0], turned0[4]);

    // A typed tensor cell changes nothing in parameter mode.
    page.tensorEdits[0][0]->setText("5");
    EXPECT_EQ(page.anisotropyEdits[1]->text(), "3");
    // The typed 5 stays in the cell, since nothing has triggered a new calculation of the tensor
    // since then.
    EXPECT_EQ(tensorTexts(page)[0], "5");

    // The orientation page's lower triangle starts at 0.0 and is never written.
    EXPECT_EQ(tensorTexts(dialog.orientation)[3], "0.0");
    // Index 4 is t_22. The orientation page has its own edits, so it still shows the isotropic
    // third after all the typing on the direction page.
    EXPECT_EQ(tensorTexts(dialog.orientation)[4], "0.3333");
}

TEST(OrientationDistributionDialogTest, StoredTensorIsNormalisedAndConvertedOnOpening)
{
    BoxLog log;
    OrientationDistribution d;
    // The diagonal adds up to 6, so opening the dialog must turn each 2 into 2/6, shown as 0.3333,
    // and derive anisotropies of 1 from it without a message.
    d.setDirectionTensor({2, 2, 2, 0, 0, 0});
    OrientationDistributionDialog dialog(&d, "Orientation", 31);
    EXPECT_EQ(log.text(), "");
    EXPECT_TRUE(dialog.isModeChecked(2));
    const Page& page = dialog.direction;
    EXPECT_EQ(page.modeBox->currentIndex(), 1);
    EXPECT_EQ(tensorTexts(page), QStringList({"0.3333", "0.0000", "0.0000", "-", "0.3333", "0.0000", "-", "-",
                                              "0.3333"}));
    EXPECT_EQ(page.anisotropyEdits[0]->text(), "1");
    EXPECT_EQ(page.anisotropyEdits[1]->text(), "1");
    // In tensor mode the roles are reversed: the upper triangle takes input, the parameters are
    // locked and the normalize button works. Cells below the diagonal stay disabled in this mode
    // too.
    EXPECT_TRUE(page.tensorEdits[0][1]->isEnabled());
    EXPECT_FALSE(page.tensorEdits[1][0]->isEnabled());
    EXPECT_FALSE(page.anisotropyEdits[0]->isEnabled());
    EXPECT_TRUE(page.normalizeButton->isEnabled());
}

TEST(OrientationDistributionDialogTest, IllegalTensorsAreReportedAndLeftAsTyped)
{
    struct Case
    {
        std::vector<const char*> entries;
        QString message;
    };
    // The first tensor has a diagonal sum of 0, so there is nothing to divide by. The second adds
    // up to 1 and can be divided, but t_11 stays negative. In the third, the sum 2 gives diagonal
    // entries 0.5 and 0.5 and an off-diagonal 1, which exceeds sqrt(0.5*0.5) = 0.5.
    const std::vector<Case> cases = {
        {{"0", "0", "0", "1", "0", "0"}, "The given tensor cannot be normalized."},
        {{"-1", "1", "1", "0", "0", "0"},
         "The given tensor is illegal:\nThe diagonal tensor-element t_11 must be positive."},
        {{"1", "1", "0", "2", "0", "0"},
         "The given tensor is illegal:\nThe modulus of the off-diagonal tensor-element t_12 cannot be larger than "
         "sqrt(|t_11*t_22|)."},
    };
    for (const Case& c : cases) {
        BoxLog log;
        OrientationDistribution d;
        // Starts from a legal tensor, so that opening raises no box and the anisotropy read below
        // is a valid one to compare with.
        d.setOrientationTensor({1, 1, 1, 0, 0, 0}, ValueDistribution());
        OrientationDistributionDialog dialog(&d, "Orientation", 31);
        // Has to hold before the click, or the comparison of the log could not tell the button's
        // message from one raised on opening.
        ASSERT_EQ(log.text(), "");
        Page& page = dialog.orientation;
        const QString anisotropy = page.anisotropyEdits[0]->text();
        typeTensor(page, c.entries);
        page.normalizeButton->click();
        EXPECT_EQ(log.text(), BoxLog::box("Critical", "Error", c.message));
        // A refused tensor is neither rescaled nor converted: the cell keeps what was typed and
        // the anisotropy keeps its earlier text.
        EXPECT_EQ(page.tensorEdits[0][0]->text(), c.entries[0]);
        EXPECT_EQ(page.anisotropyEdits[0]->text(), anisotropy);
    }

    // A stored tensor is converted when the dialog opens, so an all-zero one is reported without
    // any click.
    BoxLog log;
    OrientationDistribution zero;
    zero.setDirectionTensor({0, 0, 0, 0, 0, 0});
    OrientationDistributionDialog dialog(&zero, "Orientation", 31);
    EXPECT_EQ(log.text(), BoxLog::box("Critical", "Error", "The given tensor cannot be normalized."));
}

TEST(OrientationDistributionDialogTest, SwitchingModesConvertsBothWays)
{
    BoxLog log;
    OrientationDistribution d;
    OrientationDistributionDialog dialog(&d, "Orientation", 31);
    Page& page = dialog.direction;
    page.modeBox->setCurrentIndex(1);
    // The diagonal adds up to 4, so normalizing gives 0.25, 0.25 and 0.5.
    typeTensor(page, {"1", "1", "2", "0", "0", "0"});
    page.normalizeButton->click();
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(page.tensorEdits[2][2]->text(), "0.5000");
    const QString a1 = page.anisotropyEdits[0]->text();
    const QString a2 = page.anisotropyEdits[1]->text();
    // Back in parameter mode the tensor comes from the written parameters again.
    typeTensor(page, {"9", "9", "9", "9", "9", "9"});
    page.modeBox->setCurrentIndex(0);
    EXPECT_EQ(page.anisotropyEdits[0]->text(), a1);
    EXPECT_EQ(page.anisotropyEdits[1]->text(), a2);
    // The tensor has gone to parameters and back, so the anisotropies as written in the edits are
    // precise enough to give the same four decimals.
    EXPECT_EQ(page.tensorEdits[0][0]->text(), "0.2500");
    EXPECT_EQ(page.tensorEdits[1][1]->text(), "0.2500");
    EXPECT_EQ(page.tensorEdits[2][2]->text(), "0.5000");
    EXPECT_EQ(page.tensorEdits[0][1]->text(), "0.0000");
}

TEST(OrientationDistributionDialogTest, OkStoresTheSelectedKind)
{
    BoxLog log;
    ValueDistribution gaussian;
    gaussian.setGaussian(10, 2, 4);
    ValueDistribution uniform;
    uniform.setUniform(-45, 45);

    // One distribution runs through all the blocks below. Each opens a new dialog on what the
    // previous one stored, so their order matters.
    OrientationDistribution d;
    d.givenDirection = Vec3<double>(1, 0, 0);
    {
        OrientationDistributionDialog dialog(&d, "o", 31);
        dialog.selectMode(2);
        dialog.direction.anisotropyEdits[0]->setText("2");
        dialog.direction.anisotropyEdits[1]->setText("0.5");
        dialog.direction.angleEdits[2]->setText("30");
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(d.type, OrientationDistribution::AnisotropicDirection);
        EXPECT_EQ(d.directionMode, 0);
        // Only the third angle was typed, so phi and theta are stored as 0 and psi as 30.
        EXPECT_EQ(std::vector<double>({d.anisotropy1, d.anisotropy2, d.phi, d.theta, d.psi}),
                  std::vector<double>({2, 0.5, 0, 0, 30}));
    }
    {
        // No option is selected here: the dialog opens on the anisotropic direction that the block
        // above stored.
        OrientationDistributionDialog dialog(&d, "o", 31);
        dialog.direction.modeBox->setCurrentIndex(1);
        typeTensor(dialog.direction, {"2", "1", "1", "0", "0", "0"});
        // OK normalizes by itself, without the button: 2, 1, 1 adds up to 4 and is stored as 0.5,
        // 0.25, 0.25.
        dialog.clickedOk();
        EXPECT_EQ(d.directionMode, 1);
        EXPECT_EQ(d.directionTensorEntries, std::vector<double>({0.5, 0.25, 0.25, 0, 0, 0}));
    }
    {
        OrientationDistributionDialog dialog(&d, "o", 31);
        dialog.selectMode(4);
        dialog.orientation.anisotropyEdits[0]->setText("4");
        dialog.profileAngle->setDistribution(gaussian);
        dialog.clickedOk();
        EXPECT_EQ(d.type, OrientationDistribution::AnisotropicOrientation);
        // The direction page was left in tensor mode by the block above, while the orientation
        // page keeps a mode of its own, still 0.
        EXPECT_EQ(d.orientationMode, 0);
        EXPECT_EQ(d.orientationAnisotropy1, 4);
        EXPECT_EQ(d.angleDistribution.type, ValueDistribution::Gaussian);
        EXPECT_EQ(d.angleDistribution.mean, 10);
    }
    {
        OrientationDistributionDialog dialog(&d, "o", 31);
        // The Gaussian stored by the previous block must be loaded back into the nested editor of
        // the new dialog.
        EXPECT_EQ(dialog.profileAngle->getDistribution().standardDeviation, 2);
        EXPECT_EQ(dialog.profileAngle->nameLabel->text(), QString("Profile Angle to XY-Plane [") + QChar(0x00B0) + "]");
        dialog.selectMode(16);
        dialog.inPlaneAngle->setDistribution(uniform);
        dialog.clickedOk();
        EXPECT_EQ(d.type, OrientationDistribution::InXYPlane);
        EXPECT_EQ(d.inPlaneAngle.upperBound, 45);
    }
    {
        OrientationDistributionDialog dialog(&d, "o", 31);
        EXPECT_EQ(dialog.inPlaneAngle->getDistribution().lowerBound, -45);
        // The isotropic kind has no parameters, so OK changes the type and nothing else.
        dialog.selectMode(1);
        dialog.clickedOk();
        EXPECT_EQ(d.type, OrientationDistribution::Isotropic);
        EXPECT_EQ(d.inPlaneAngle.upperBound, 45);  // other values stay
    }
    EXPECT_EQ(log.text(), "");
}

TEST(OrientationDistributionWidgetTest, GivenDirectionThroughTheDialogAndCancel)
{
    BoxLog log;
    OrientationDistributionWidget widget("Bundle Orientation", 31);
    OrientationDistribution start;
    widget.setDistribution(start);
    whileModal<OrientationDistributionDialog>([&] { widget.editButton->click(); },
                                              [&](OrientationDistributionDialog& dialog) {
                                                  EXPECT_EQ(dialog.windowTitle(), "Bundle Orientation");
                                                  dialog.selectMode(8);
                                                  // All three components are typed, so the expected
                                                  // result does not depend on what the start
                                                  // distribution held.
                                                  dialog.givenEdits[0]->setText("0");
                                                  dialog.givenEdits[1]->setText("0");
                                                  dialog.givenEdits[2]->setText("2");
                                                  dialog.okButton->click();
                                              });
    EXPECT_EQ(widget.summaryLine->text(), "<Given Direction>");
    OrientationDistribution d = widget.getDistribution();
    EXPECT_EQ(d.type, OrientationDistribution::GivenDirection);
    // OK stores a unit vector: (0, 0, 2) has length 2 and becomes (0, 0, 1).
    EXPECT_EQ(std::vector<double>({d.givenDirection.x, d.givenDirection.y, d.givenDirection.z}),
              std::vector<double>({0, 0, 1}));

    whileModal<OrientationDistributionDialog>([&] { widget.startDialog(); },
                                              [&](OrientationDistributionDialog& dialog) {
                                                  // The second dialog is filled from the widget's
                                                  // distribution, so it shows the normalized 1 and not
                                                  // the 2 that was typed.
                                                  EXPECT_EQ(dialog.givenEdits[2]->text(), "1");
                                                  dialog.selectMode(16);
                                                  dialog.cancelButton->click();
                                              });
    // Another option was selected before Cancel, so both the summary and the held type must still
    // be those of the given direction.
    EXPECT_EQ(widget.summaryLine->text(), "<Given Direction>");
    EXPECT_EQ(widget.getDistribution().type, OrientationDistribution::GivenDirection);
}

}  // namespace
}  // namespace tessaro
