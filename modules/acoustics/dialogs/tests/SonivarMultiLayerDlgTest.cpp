/*
 * Checks the absorption predicted for a stack of materials and air gaps. The fixture writes one
 * material that follows an exact power law and one with a single thickness, so both ways of
 * finding a layer's resistivity are covered. Changing a material or thickness box updates the
 * curve and the tube drawing, and the tests compare the curve with a direct call of
 * stackAbsorption. Boxes are numbered from the far side, so the last box is the layer on the wall.
 */
#include "modules/acoustics/dialogs/SonivarMultiLayerDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "modules/acoustics/MaterialFile.h"
#include "modules/acoustics/dialogs/KundtTubeWidget.h"
#include "modules/acoustics/dialogs/LabelSquare.h"

#include <QComboBox>
#include <QDir>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::Sonivar {
namespace {

class SonivarMultiLayerDlgTest : public tessaro::testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        const QString db = QDir::current().absoluteFilePath("stackdb");
        QDir().mkpath(db);
        SettingsStore::instance().current.put("Sonivar:ConfigDlg:DatabasePath", db);
        // Three frequencies, matching the three points that expected() computes.
        SettingsStore::instance().current.put("Sonivar:ConfigDlg:DefaultFrequencies", "200,1000,4000");
        // Resistivities of the power law k = 3e-10 phi^4.5 at 2, 4 and 8 mm.
        VliessDataList fitted;
        for (double t : {2.0, 4.0, 8.0}) {
            auto e = std::make_shared<VliessData>();
            e->kind = VliessData::FlowResistivity;
            e->thickness = t;
            // 500 / 1000 gives 0.5 mm of solid, so the porosity is 1 - 0.5 / t. At 2 mm that is
            // 0.75 and the resistivity about 224000; at 8 mm it is 0.9375 and about 82000.
            e->storedFlowResistivity = 1.84e-5 / (3e-10 * std::pow(1.0 - 0.5 / t, 4.5));
            fitted.push_back(e);
        }
        writeMaterialFile(db + "/Fibre.snv", fitted, 500, 1000);
        auto single = std::make_shared<VliessData>();
        single->kind = VliessData::FlowResistivity;
        // A single thickness cannot define a power law, so this material has to use its stored
        // resistivity.
        single->thickness = 20.0;
        single->storedFlowResistivity = 12000.0;
        writeMaterialFile(db + "/Sheet.snv", {single}, 100, 1000);
    }

    static std::vector<double> absorption(const SonivarMultiLayerDlg& dialog)
    {
        std::vector<double> values;
        for (const AbsorptionPoint& p : dialog.tableCurves.at(0)->curve)
            values.push_back(p[1]);
        return values;
    }
    // Thicknesses are in tenths of a millimetre and start at the wall; a resistivity of 0 stands
    // for air.
    static std::vector<double> expected(std::vector<double> thicknesses, std::vector<double> sigmas)
    {
        AbsorptionCurve curve{{200, 0}, {1000, 0}, {4000, 0}};
        stackAbsorption(std::move(thicknesses), std::move(sigmas), curve);
        return {curve[0][1], curve[1][1], curve[2][1]};
    }
};

TEST_F(SonivarMultiLayerDlgTest, OpensWithAirEverywhereAndAFlatCurve)
{
    SonivarMultiLayerDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Predict absorption for stacked material");
    // Air comes first, followed by the two materials, so Fibre is index 1 and Sheet index 2.
    EXPECT_EQ(dialog.materialBoxes[0]->count(), 3);
    EXPECT_EQ(dialog.materialBoxes[0]->itemText(1), "Fibre");
    ASSERT_EQ(dialog.tableCurves.size(), 1u);
    EXPECT_EQ(dialog.tableCurves[0]->name, "Absorption [%]");
    EXPECT_EQ(absorption(dialog), (std::vector<double>{0, 0, 0}));
    // Table and graph hold the same entry objects, not equal copies.
    EXPECT_EQ(dialog.graphCurves, dialog.tableCurves);
    for (const auto& layer : dialog.tube->layers())
        EXPECT_EQ(layer.first, 0.0);
    EXPECT_EQ(dialog.squares[0]->brush().style(), Qt::Dense7Pattern);
}

TEST_F(SonivarMultiLayerDlgTest, StacksFromTheWallWithTheMaterialsOwnResistivities)
{
    SonivarMultiLayerDlg dialog;
    // A sheet stored at one thickness: fixed at it, with its mean resistivity.
    dialog.materialBoxes[0]->setCurrentIndex(2);
    EXPECT_FALSE(dialog.thicknessBoxes[0]->isEnabled());
    EXPECT_EQ(dialog.thicknessBoxes[0]->value(), 20);
    EXPECT_EQ(dialog.squares[0]->brush().style(), Qt::Dense4Pattern);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(absorption(dialog)[i], expected({200}, {12000})[i], 1e-9);

    // The fibre on the wall through its power law, an air gap between.
    dialog.thicknessBoxes[3]->setValue(50);
    // Chosen after the 50 was set, so that the new range has a value to clamp.
    dialog.materialBoxes[3]->setCurrentIndex(1);
    // The range 1 .. 8 mm clamps the value to its upper end.
    EXPECT_EQ(dialog.thicknessBoxes[3]->value(), 8);
    EXPECT_TRUE(dialog.thicknessBoxes[3]->isEnabled());
    // Box 2 still holds air, which accepts 30 mm.
    dialog.thicknessBoxes[2]->setValue(30);
    const double sigma = 1.84e-5 / (3e-10 * std::pow(1.0 - 0.5 / 8.0, 4.5));
    // Box 3 gives 80, box 2 gives 300 and box 0 gives 200. Box 1 is air of zero thickness and is
    // left out.
    const std::vector<double> want = expected({80, 300, 200}, {sigma, 0, 12000});
    // The looser relative tolerance allows for the dialog fitting the power law from three points
    // instead of using its exact constants.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(absorption(dialog)[i], want[i], 1e-6 * want[i]);
    ASSERT_EQ(dialog.tube->layers().size(), 4u);
    // The tube lists the layers from the wall, in reverse of the boxes: layer 0 is box 3 and layer
    // 3 is box 0. The empty layer is kept here.
    EXPECT_EQ(dialog.tube->layers()[0].first, 8.0);
    EXPECT_EQ(dialog.tube->layers()[3].first, 20.0);
}

}  // namespace
}  // namespace tessaro::Sonivar
