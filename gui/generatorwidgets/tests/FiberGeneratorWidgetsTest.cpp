/*
 * These tests drive the fibre settings pages directly: they set inputs, switch unit, thickness
 * kind, curl mode or coupling, and then check what is shown, hidden or written. Much of the
 * checking goes through a SettingsMap, which one widget writes and a second widget of the same
 * type reads and writes again, so that equal text means nothing was lost. Stored lengths are in
 * metres and the unit factor changes just the display. Thickness can be held as a diameter or as
 * dtex, and switching between them converts with the specific weight set at that moment, so tests
 * set the weight before the switch.
 */
#include "gui/generatorwidgets/BundleInfFiberGeneratorWidget.h"
#include "gui/generatorwidgets/BundleShortFiberGeneratorWidget.h"
#include "gui/generatorwidgets/CurvedFiberGeneratorWidget.h"
#include "gui/generatorwidgets/GeneralCurvedFiberGeneratorWidget.h"
#include "gui/generatorwidgets/GeneratorWidgetFactory.h"
#include "gui/generatorwidgets/InfFiberGeneratorWidget.h"
#include "gui/generatorwidgets/ShortFiberGeneratorWidget.h"

#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"
#include "generators/distributions/widgets/CoupledDistributionWidget.h"
#include "generators/distributions/widgets/OrientationDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionInput.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/Vector3dInput.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace tessaro {
namespace {

// Writes the widget into a fresh map and returns the map as text, so two widgets can be compared
// with one string comparison and a failure can print the block.
std::string fibreBlock(GeneratorSettingsWidget& widget)
{
    SettingsMap map;
    widget.writeToMap(map);
    return map.toText(true, true).toStdString();
}

// Builds the type names from a family prefix and a profile: 8 profiles in two families give 16,
// and the bundle and curved families add 3 + 2 + 4 + 3, so 28 in total. A profile missing from a
// family's list is not tested there.
QStringList fibreTypes()
{
    QStringList types;
    for (const char* p : {"Circular", "Hollow", "Rosetta", "Elliptical", "Cellulose", "Rectangular", "Angular",
                          "Arbitrary"}) {
        types << QStringLiteral("Infinite%1FiberGenerator").arg(p) << QStringLiteral("Short%1FiberGenerator").arg(p);
    }
    for (const char* p : {"Circular", "Elliptical", "Rosetta"})
        types << QStringLiteral("BundleInfinite%1FiberGenerator").arg(p);
    for (const char* p : {"Circular", "Elliptical"})
        types << QStringLiteral("BundleShort%1FiberGenerator").arg(p);
    for (const char* p : {"Circular", "Hollow", "Rosetta", "Angular"})
        types << QStringLiteral("Curved%1FiberGenerator").arg(p);
    for (const char* p : {"Elliptical", "Cellulose", "Rectangular"})
        types << QStringLiteral("GeneralCurved%1FiberGenerator").arg(p);
    return types;
}

// Covers 28 types, 3 unit factors and 2 thickness kinds, 168 combinations. The text written first
// must come back unchanged after a second widget has read and rewritten it.
TEST(FiberGeneratorWidgetsTest, EveryFibreTypeRoundTripsInEveryUnitAndThicknessKind)
{
    for (const QString& type : fibreTypes()) {
        for (double factor : {1.0, 1000.0, 1e6}) {
            for (bool byDtex : {false, true}) {
                std::unique_ptr<GeneratorSettingsWidget> source(createGeneratorWidget(type, 2));
                ASSERT_NE(source, nullptr) << type.toStdString();
                source->setSpecificWeight(1.5);
                source->setDiameterByDtex(byDtex);
                source->setUnit(factor, "u");
                SettingsMap map;
                source->writeToMap(map);
                const std::string first = map.toText(true, true).toStdString();
                // A failed conversion would survive the round trip as the same text on both sides,
                // so "nan" is looked for separately.
                EXPECT_EQ(first.find("nan"), std::string::npos) << type.toStdString();

                // The copy gets the same weight, thickness kind and unit before it reads. The
                // weight matters because a dtex block is converted with the reading widget's own
                // weight, not with a stored one.
                std::unique_ptr<GeneratorSettingsWidget> copy(createGeneratorWidget(type, 2));
                copy->setSpecificWeight(1.5);
                copy->setDiameterByDtex(byDtex);
                copy->setUnit(factor, "u");
                copy->readFromMap(&map);
                EXPECT_EQ(fibreBlock(*copy), first) << type.toStdString() << " factor " << factor << " dtex " << byDtex;
            }
        }
    }
}

// Every fibre page leaves its orientation fields room for the longest
// summary, however narrow the page is shown.
TEST(FiberGeneratorWidgetsTest, OrientationSummariesFitTheirFields)
{
    for (const QString& type : fibreTypes()) {
        std::unique_ptr<GeneratorSettingsWidget> page(createGeneratorWidget(type, 2));
        ASSERT_NE(page, nullptr) << type.toStdString();
        page->show();
        // Layouts assign real widths once the page is shown and its pending events have run;
        // measured earlier, the width would say nothing about the laid-out page.
        QCoreApplication::processEvents();
        for (const OrientationDistributionWidget* orientation : page->findChildren<OrientationDistributionWidget*>()) {
            const QLineEdit* line = orientation->summaryLine;
            EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(QStringLiteral("<Anisotropic Orientation>")))
                << type.toStdString();
        }
    }
}

// Starts from the default diameter of 1.2e-5 m, switches to dtex and back, and checks both the
// numbers and which of the two inputs is hidden.
TEST(FiberGeneratorWidgetsTest, DiameterConvertsToDtexAndBack)
{
    for (const char* type : {"InfiniteCircularFiberGenerator", "ShortCircularFiberGenerator"}) {
        std::unique_ptr<GeneratorSettingsWidget> made(createGeneratorWidget(type, 2));
        auto* widget = dynamic_cast<BaseFiberGeneratorWidget*>(made.get());
        ASSERT_NE(widget, nullptr) << type;
        widget->setSpecificWeight(1.37);
        // dtex = pi w 1e10 (d / 2)^2 for d = 1.2e-5 m and w = 1.37 g/cm³.
        const double expected = std::numbers::pi * 1.37e10 * 6e-6 * 6e-6;
        // Guards the test's own formula: pi * 1.37e10 * 3.6e-11 = pi * 0.4932, about 1.5494335.
        ASSERT_NEAR(expected, 1.5494335, 1e-7);
        widget->setDiameterByDtex(true);
        // The distribution line holds what it shows, six digits.
        EXPECT_NEAR(widget->dtex->getDistribution().value, expected, 5e-6);
        EXPECT_EQ(widget->dtex->summaryLine->text(), "1.54943");
        // The widget has not been shown, so isVisible() would be false for both inputs. isHidden()
        // reports the explicit hide and works without showing anything.
        EXPECT_FALSE(widget->dtex->isHidden());
        EXPECT_TRUE(widget->diameter->isHidden());
        widget->setDiameterByDtex(false);
        // The way back starts from the rounded 1.54943, not from 1.5494335. That is off by about
        // 2e-6 relative, and the square root halves it, well inside the 1e-5 relative tolerance
        // used here.
        EXPECT_NEAR(widget->diameter->getDistribution().value, 1.2e-5, 1.2e-10);
    }
}

// The conversion belongs to the change of kind, not to the call: asking for the kind already in
// use must leave the typed value alone, and so must a new weight.
TEST(FiberGeneratorWidgetsTest, SameKindOnlyChangesVisibilityAndWeightCountsAtTheNextConversion)
{
    ShortFiberGeneratorWidget widget("Circular", 2);
    widget.setSpecificWeight(1.37);
    widget.setDiameterByDtex(true);
    widget.dtex->setDistribution([] {
        ValueDistribution d;
        d.setConstant(2.0);
        return d;
    }());
    // Dtex is already the current kind. Converting again from the old diameter of 1.2e-5 m would
    // replace 2.0 with about 1.549.
    widget.setDiameterByDtex(true);
    EXPECT_DOUBLE_EQ(widget.dtex->getDistribution().value, 2.0);
    // A new weight changes nothing shown; the way back uses it.
    widget.setSpecificWeight(2.0);
    EXPECT_DOUBLE_EQ(widget.dtex->getDistribution().value, 2.0);
    widget.setDiameterByDtex(false);
    // Inverts dtex = pi w 1e10 (d / 2)^2 with the new weight: 2 * sqrt(2 / (pi * 2e10)) is about
    // 1.128e-5 m. The earlier weight of 1.37 would give about 1.363e-5 m, so the check tells the
    // two apart.
    EXPECT_NEAR(widget.diameter->getDistribution().value, 2.0 * std::sqrt(2.0 / (std::numbers::pi * 2e10)), 1e-10);
}

// When no usable conversion factor can be formed, switching the kind must change the visible input
// but neither value, and nothing infinite or undefined may reach the written block.
TEST(FiberGeneratorWidgetsTest, ConversionWithoutAFactorKeepsTheShownValue)
{
    struct Case
    {
        const char* profile;
        const char* aspect;
        int count;
        double weight;
    };
    // Each case spoils one ingredient of the factor: an aspect ratio of zero, an aspect ratio that
    // is not a number, a weight of zero, and an Angular profile with a count of zero.
    for (const Case& c : {Case{"Elliptical", "0", 3, 1.37}, Case{"Elliptical", "x", 3, 1.37},
                          Case{"Circular", "0.5", 3, 0.0}, Case{"Angular", "0.5", 0, 1.37}}) {
        ShortFiberGeneratorWidget widget(c.profile, 2);
        widget.setSpecificWeight(c.weight);
        widget.aspectRatio->setText(c.aspect);
        widget.countBox->setValue(c.count);
        // Taken before the switch, while dtex still holds its initial value; the comparison after
        // the switch is exact because no arithmetic may touch it.
        const double before = widget.dtex->getDistribution().value;
        widget.setDiameterByDtex(true);
        EXPECT_EQ(widget.dtex->getDistribution().value, before) << c.profile << " " << c.aspect;
        const std::string block = fibreBlock(widget);
        EXPECT_EQ(block.find("nan"), std::string::npos) << block;
        EXPECT_EQ(block.find("inf"), std::string::npos) << block;
        widget.setDiameterByDtex(false);
        // Nothing was converted on the way to dtex, so nothing may be converted on the way back
        // either: the diameter is still the default.
        EXPECT_DOUBLE_EQ(widget.diameter->getDistribution().value, 1.2e-5) << c.profile;
    }
}

// Writes in dtex and reads into a widget that works in diameters. The reader must take the dtex
// value as stored, derive the diameter from it, and stay in its own thickness kind.
TEST(FiberGeneratorWidgetsTest, ADtexBlockFillsBothInputsOfADiameterWidget)
{
    ShortFiberGeneratorWidget stored("Circular", 2);
    stored.setSpecificWeight(1.37);
    stored.setDiameterByDtex(true);
    SettingsMap map;
    stored.writeToMap(map);

    ShortFiberGeneratorWidget shown("Circular", 2);
    shown.setSpecificWeight(2.74);
    shown.readFromMap(&map);
    EXPECT_NEAR(shown.dtex->getDistribution().value, 1.5494335, 5e-6);
    // Converted with the widget's own weight, twice the stored one.
    EXPECT_NEAR(shown.diameter->getDistribution().value, 1.2e-5 / std::sqrt(2.0), 1e-10);
    EXPECT_FALSE(shown.diameter->isHidden());
}

// Coupling replaces the separate thickness and length inputs with one joint input and one joint
// key; unchecking it brings the length input back.
TEST(FiberGeneratorWidgetsTest, CouplingCarriesTheLength)
{
    ShortFiberGeneratorWidget widget("Rectangular", 2);
    EXPECT_EQ(widget.couple->text(), "Couple Side Length 1 / Dtex and Length");
    widget.couple->setChecked(true);
    EXPECT_TRUE(widget.length->isHidden());
    EXPECT_TRUE(widget.diameter->isHidden());
    EXPECT_FALSE(widget.coupledDiameter->isHidden());
    const std::string coupled = fibreBlock(widget);
    EXPECT_NE(coupled.find("DiameterLengthDistribution"), std::string::npos) << coupled;
    // The angle brackets are needed: the bare word is also the tail of
    // "DiameterLengthDistribution" and would be found in the coupled block.
    EXPECT_EQ(coupled.find("<LengthDistribution>"), std::string::npos) << coupled;
    widget.couple->setChecked(false);
    EXPECT_FALSE(widget.length->isHidden());
    EXPECT_NE(fibreBlock(widget).find("LengthDistribution"), std::string::npos);
}

// Each constructor fixes its layout from the family, the profile and, for short fibres, the mode
// number, so checks on fresh widgets are enough. They use isHidden() because none of these widgets
// is shown.
TEST(FiberGeneratorWidgetsTest, KindAndModeChooseTheInputsShown)
{
    InfFiberGeneratorWidget infinite("Hollow");
    EXPECT_TRUE(infinite.length->isHidden());
    EXPECT_TRUE(infinite.couple->isHidden());
    EXPECT_TRUE(infinite.coupledDiameter->isHidden());
    EXPECT_TRUE(infinite.center->isHidden());
    EXPECT_FALSE(infinite.innerFraction->isHidden());
    EXPECT_TRUE(infinite.aspectRatio->isHidden());
    // An infinite fibre has no tabs at all, whereas the bundle below has two.
    EXPECT_EQ(infinite.count(), 0);

    BundleInfFiberGeneratorWidget bundle("Rosetta");
    EXPECT_EQ(bundle.count(), 2);
    EXPECT_EQ(bundle.tabText(0), "Bundle");
    EXPECT_TRUE(bundle.center->isHidden());
    EXPECT_TRUE(bundle.bundleCenter->isHidden());
    EXPECT_TRUE(bundle.orientation->isHidden());
    EXPECT_FALSE(bundle.profileAngle->isHidden());
    EXPECT_EQ(bundle.aspectLabel->text(), "Amplitude Fraction");

    BundleShortFiberGeneratorWidget shortBundle("Elliptical", 2);
    EXPECT_TRUE(shortBundle.center->isHidden());
    EXPECT_FALSE(shortBundle.bundleCenter->isHidden());
    EXPECT_FALSE(shortBundle.roundedEndings->isHidden());

    // Mode 1 instead of 2 hides the centre of a short fibre. The coupling label also drops the "/
    // Dtex" part that mode 2 has in the Rectangular case above.
    ShortFiberGeneratorWidget piled("Elliptical", 1);
    EXPECT_TRUE(piled.center->isHidden());
    EXPECT_EQ(piled.couple->text(), "Couple Diameter 1 and Length");

    // An unknown profile is circular: "Diameter", no optional rows, A = pi.
    ShortFiberGeneratorWidget odd("Oval", 2);
    EXPECT_EQ(odd.diameter->nameLabel->text().left(8), "Diameter");
    // The element type is spelled out because the members are pointers to different widget
    // classes, from which a plain braced list could not deduce a common type.
    for (QWidget* w : std::initializer_list<QWidget*>{odd.aspectRatio, odd.innerFraction, odd.countBox,
                                                      odd.profileAngles, odd.profileValues})
        EXPECT_TRUE(w->isHidden());
    odd.setSpecificWeight(1.0);
    // The factor multiplies (d / 2)^2 and contains the weight, so a weight of 1.0 leaves the
    // profile's own area factor, pi for a circle, times 1e10.
    EXPECT_DOUBLE_EQ(odd.dtexFactorK(), std::numbers::pi * 1e10);
}

// Every shown line edit and tab of a curved fibre widget takes the click on
// it: nothing of the widget's own lies over its pages.
TEST(FiberGeneratorWidgetsTest, ClicksReachTheTabsAndLinesOfTheCurlAndTorsionPages)
{
    CurvedFiberGeneratorWidget curved("Elliptical");
    GeneralCurvedFiberGeneratorWidget general("Circular");
    for (BaseFiberGeneratorWidget* widget : std::initializer_list<BaseFiberGeneratorWidget*>{&curved, &general}) {
        widget->resize(500, 400);
        widget->show();
        for (int tab = 0; tab < widget->count(); ++tab) {
            widget->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            // childAt() takes coordinates of the outer widget and returns the visible child on top
            // at that point, so a stray input lying over the tab bar would be returned in its
            // place.
            const QPoint at = widget->tabBar()->mapTo(widget, widget->tabBar()->tabRect(tab).center());
            EXPECT_EQ(widget->childAt(at), widget->tabBar()) << widget->tabText(tab).toStdString();
            for (QLineEdit* line : widget->widget(tab)->findChildren<QLineEdit*>()) {
                // Lines in a group that the current curl mode hides have no place on the page, so
                // they are passed over.
                if (line->isVisible()) {
                    EXPECT_EQ(widget->childAt(line->mapTo(widget, line->rect().center())), line)
                        << widget->tabText(tab).toStdString();
                }
            }
        }
    }
}

// An empty entry between two commas is dropped rather than read as zero: "1,,0.5" comes back as
// "1,0.5". The single angle beside two values shows that the lists may differ in length.
TEST(FiberGeneratorWidgetsTest, ProfileListsSkipEmptyParts)
{
    InfFiberGeneratorWidget widget("Arbitrary");
    EXPECT_FALSE(widget.profileValues->isHidden());
    widget.profileValues->setText("1,,0.5");
    widget.profileAngles->setText("180");
    SettingsMap map;
    widget.writeToMap(map);
    InfFiberGeneratorWidget copy("Arbitrary");
    copy.readFromMap(&map);
    EXPECT_EQ(copy.profileValues->text(), "1,0.5");
    EXPECT_EQ(copy.profileAngles->text(), "180");
}

// Only the short fibres take the centre kind "On Current Objects" away; the
// other fibre widgets keep every centre kind they offer.
TEST(FiberGeneratorWidgetsTest, OnlyShortFibresWithdrawTheCurrentObjectsCentre)
{
    for (const QString& type : fibreTypes()) {
        std::unique_ptr<GeneratorSettingsWidget> made(createGeneratorWidget(type, 2));
        auto* widget = dynamic_cast<BaseFiberGeneratorWidget*>(made.get());
        ASSERT_NE(widget, nullptr) << type.toStdString();
        // The prefix must stand at the start: "BundleShort..." types contain "Short" too but
        // belong to those that keep the kind.
        const bool isShort = type.startsWith(QLatin1String("Short"));
        const int before = widget->center->mask;
        // Without this the check after SetOCS(true) could pass for a mask that never had the bit.
        // For example, a mask of 7 becomes 5 for a short fibre and stays 7 for the others.
        ASSERT_EQ(before & 2, 2) << type.toStdString();
        widget->SetOCS(true);
        EXPECT_EQ(widget->center->mask, isShort ? before & ~2 : before) << type.toStdString();
        widget->SetOCS(false);
        EXPECT_EQ(widget->center->mask, before) << type.toStdString();
    }
}

TEST(FiberGeneratorWidgetsTest, UnitShowsLengthsExactly)
{
    ShortFiberGeneratorWidget widget("Circular", 2);
    widget.length->setDistribution([] {
        ValueDistribution d;
        d.setConstant(2.5e-5);
        return d;
    }());
    // The three factors are applied to one widget in turn, so an error from re-reading the
    // displayed text would carry over to the next. 2.5e-5 m shows as 25, 0.025 and 2.5e-05 while
    // the distribution stays in metres. The first std::pair fixes the element type for the bare
    // braces after it.
    for (auto [factor, shown] : {std::pair{1e6, "25"}, {1000.0, "0.025"}, {1.0, "2.5e-05"}}) {
        widget.setUnit(factor, "u");
        EXPECT_EQ(widget.length->summaryLine->text(), shown) << factor;
        EXPECT_DOUBLE_EQ(widget.length->getDistribution().value, 2.5e-5);
    }
}

// Checks the initial state first, then how values move between the scalar and the vector inputs
// when "isotropic" is toggled, and last the switch to the spiral inputs.
TEST(FiberGeneratorWidgetsTest, CurvedFibreStartsOnARandomIsotropicCurl)
{
    CurvedFiberGeneratorWidget widget("Rosetta");
    EXPECT_EQ(widget.tabText(1), "Curl");
    EXPECT_EQ(widget.curlMode->currentText(), "Random");
    EXPECT_FALSE(widget.randomGroup->isHidden());
    EXPECT_TRUE(widget.spiralGroup->isHidden());
    EXPECT_TRUE(widget.isotropic->isChecked());
    EXPECT_FALSE(widget.allDirectionsLabel->isHidden());
    EXPECT_TRUE(widget.directionLabels[0]->isHidden());
    EXPECT_FALSE(widget.center->isHidden());
    EXPECT_EQ(widget.couple->text(), "Couple Diameter / Dtex and Length");

    widget.scalarInputs[0]->setValue(0.3);
    widget.scalarInputs[1]->setValue(0.0);
    widget.scalarInputs[2]->setValue(0.1);
    // Leaving isotropic copies each scalar into the three components of its vector, so 0.3 becomes
    // (0.3, 0.3, 0.3) and the fibre described stays the same.
    widget.isotropic->setChecked(false);
    EXPECT_EQ(widget.vectorInputs[0]->getValue(), (Vec3<double>{0.3, 0.3, 0.3}));
    EXPECT_EQ(widget.vectorInputs[1]->getValue(), (Vec3<double>{0, 0, 0}));
    EXPECT_EQ(widget.vectorInputs[2]->getValue(), (Vec3<double>{0.1, 0.1, 0.1}));
    widget.vectorInputs[0]->setValue({0.4, 0.2, 0.1});
    SettingsMap map;
    widget.writeToMap(map);
    EXPECT_EQ(map.getVec3("Curl:LocalStraightness"), (Vec3<double>{0.4, 0.2, 0.1}));
    // Three different components have to collapse into one number: the scalar takes 0.4, the x
    // component here, and not the mean of about 0.233.
    widget.isotropic->setChecked(true);
    EXPECT_DOUBLE_EQ(widget.scalarInputs[0]->getValue(), 0.4);

    widget.curlMode->setCurrentIndex(0);
    EXPECT_FALSE(widget.spiralGroup->isHidden());
    EXPECT_TRUE(widget.randomGroup->isHidden());
    widget.setUnit(1e6, "um");
    EXPECT_EQ(widget.spiralDiameter->summaryLine->text(), "25");
}

// Covers two fallbacks: torsion text that is no number is written as 0, and a mode name the widget
// does not know selects "Random".
TEST(FiberGeneratorWidgetsTest, UnknownCurlModeReadsAsRandomAndBadTorsionTextAsZero)
{
    GeneralCurvedFiberGeneratorWidget widget("Elliptical");
    EXPECT_EQ(widget.count(), 3);
    widget.curlMode->setCurrentIndex(1);
    widget.maxTorsionChange->setText("-");
    SettingsMap map;
    widget.writeToMap(map);
    // The fallback of -1.0 separates a key that is missing from one that was written as zero.
    EXPECT_EQ(map.getDouble("TorsionMaxChange", -1.0), 0.0);
    const std::string block = map.toText(true, true).toStdString();
    EXPECT_NE(block.find("Sine"), std::string::npos) << block;

    GeneralCurvedFiberGeneratorWidget copy("Elliptical");
    copy.readFromMap(&map);
    EXPECT_EQ(copy.curlMode->currentText(), "Sine");
    EXPECT_FALSE(copy.sineGroup->isHidden());
    // The copy stands on "Sine" at this point, so ending on "Random" proves that an unknown name
    // resets the mode instead of leaving the previous one.
    map.put("Curl:CurlMode", "Wavy");
    copy.readFromMap(&map);
    EXPECT_EQ(copy.curlMode->currentText(), "Random");
}

}  // namespace
}  // namespace tessaro
