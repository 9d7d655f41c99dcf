#include "modules/filtration/widgets/ClogAndResWidget.h"

#include "core/resources/BuiltinDefaults.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/filtration/ResistivityModel.h"

#include <QComboBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Every page's copy under GUI, with values that tell the pages apart.
const char* const kClogCopies = R"(
<GUI>
  <EmptySolid>
    RhoMax 0.5
  </EmptySolid>
  <Linear>
    RhoMin 0.05
    RhoMax 0.45
    SigmaMax 50000000
  </Linear>
  <CakeAndDepthLinear>
    RhoMinCake 0.05
    RhoMaxCake 0.45
    SigmaMaxCake 50000000
    OffsetZ 20
    RhoMinDepth 0.06
    RhoMaxDepth 0.4
    SigmaMaxDepth 200000000
  </CakeAndDepthLinear>
  <CakeAndDepthEmptySolidFS>
    RhoMaxCake 0.55
  </CakeAndDepthEmptySolidFS>
  <CakeAndDepthLinearFS>
    RhoMinCake 0
    RhoMaxCake 0.2
    SigmaMaxCake 20000000
    RhoMinDepth 0
    RhoMaxDepth 0.1
    SigmaMaxDepth 20000000
  </CakeAndDepthLinearFS>
  <CakeAndDepthLinearExtendedFS>
    RhoMinCake 0.01
    RhoMaxCake 0.3
    SigmaMaxCake 30000000
    RhoMinDepth 0.02
    RhoMaxDepth 0.15
    SigmaMaxDepth 40000000
  </CakeAndDepthLinearExtendedFS>
</GUI>
)";

SettingsMap clogMap(const QString& topLevel)
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(QString::fromLatin1(kClogCopies) + topLevel)) << map.errorText().toStdString();
    return map;
}

TEST(ClogAndResWidget, ReadingChoosesTheStoredModelAndItsTopLevelValuesWin)
{
    struct Case
    {
        const char* topLevel;
        int key;
        const char* model;
        bool brinkman;
    };
    const Case cases[] = {
        {"Type EmptySolid\nRhoMax 0.7\n", 0, "EmptySolid", false},
        {"Type Nothing\nRhoMax 0.7\n", 0, "EmptySolid", false},
        {"RhoMax 0.7\n", 0, "EmptySolid", false},
        {"Type CakeAndDepthEmptySolidFS\nRhoMaxCake 0.7\n", 3, "CakeAndDepthEmptySolidFS", true},
    };
    for (const Case& c : cases) {
        ClogAndResWidget widget(nullptr);
        QSignalSpy brinkman(&widget, &ClogAndResWidget::brinkmanNeeded);
        SettingsMap map = clogMap(c.topLevel);
        widget.readFromMap(map);
        EXPECT_EQ(widget.modelChoice()->getCurrentKey(), c.key) << c.topLevel;
        EXPECT_EQ(widget.currentModelName(), c.model) << c.topLevel;
        EXPECT_EQ(widget.needsBrinkman(), c.brinkman) << c.topLevel;
        ASSERT_EQ(brinkman.count(), 1) << c.topLevel;
        EXPECT_EQ(brinkman.last().at(0).toBool(), c.brinkman) << c.topLevel;

        // The chosen model takes 0.7 from beside "Type"; its copy said otherwise.
        SettingsMap written;
        written.push("ResistivityModel");
        widget.writeToMap(written);
        written.pop(1);
        auto model = ResistivityModel::fromMap(written, Release2017);
        ASSERT_NE(model, nullptr) << c.topLevel;
        EXPECT_EQ(model->name(), c.model);
        EXPECT_DOUBLE_EQ(model->rhoMaxCake(), 0.7) << c.topLevel;
    }
}

TEST(ClogAndResWidget, WritesTheChosenModelBesideTypeAndEveryPageUnderGui)
{
    ClogAndResWidget widget(nullptr);
    // The values beside "Type" are those the command ran with; the copy under
    // GUI is older.
    SettingsMap map = clogMap("Type CakeAndDepthLinear\nRhoMinCake 0.04\nRhoMaxCake 0.35\nSigmaMaxCake 6e7\n"
                              "OffsetZ 12\nRhoMinDepth 0.03\nRhoMaxDepth 0.3\nSigmaMaxDepth 3e8\n");
    widget.readFromMap(map);
    ASSERT_EQ(widget.modelChoice()->getCurrentKey(), 2);
    EXPECT_TRUE(widget.needsBrinkman());

    SettingsMap written;
    written.push("ResistivityModel");
    widget.writeToMap(written);
    EXPECT_EQ(written.getString("Type"), "CakeAndDepthLinear");
    EXPECT_EQ(written.getString("OffsetZ"), "12");
    for (const char* key :
         {"RhoMinCake", "RhoMaxCake", "SigmaMaxCake", "RhoMinDepth", "RhoMaxDepth", "SigmaMaxDepth"}) {
        EXPECT_DOUBLE_EQ(written.getDouble(key), map.getDouble(key)) << key;
        EXPECT_DOUBLE_EQ(written.getDouble(QStringLiteral("GUI:CakeAndDepthLinear:") + key), map.getDouble(key))
            << key;
    }
    EXPECT_FALSE(written.contains("RhoMin"));
    EXPECT_DOUBLE_EQ(written.getDouble("GUI:Linear:SigmaMax"), 5e7);
    EXPECT_DOUBLE_EQ(written.getDouble("GUI:CakeAndDepthEmptySolidFS:RhoMaxCake"), 0.55);
    EXPECT_DOUBLE_EQ(written.getDouble("GUI:CakeAndDepthLinearExtendedFS:SigmaMaxDepth"), 4e7);
    EXPECT_DOUBLE_EQ(written.getDouble("GUI:EmptySolid:RhoMax"), 0.5);
    written.pop(1);

    // The deposit model of the life-time commands reads what was written.
    auto model = ResistivityModel::fromMap(written, Release2017);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name(), "CakeAndDepthLinear");
    EXPECT_DOUBLE_EQ(model->rhoMaxCake(), 0.35);
    EXPECT_DOUBLE_EQ(model->rhoMinDepth(), 0.03);
    EXPECT_DOUBLE_EQ(model->rhoMaxDepth(), 0.3);
    // Cake before the border at z = 12, depth beyond it.
    EXPECT_DOUBLE_EQ(model->maxFraction(0, 0, 11, 1), 0.35);
    EXPECT_DOUBLE_EQ(model->maxFraction(0, 0, 13, 1), 0.3);
    EXPECT_TRUE(model->requiresBrinkman());
}

TEST(ClogAndResWidget, BuiltInSettingsHoldEveryPagesCopy)
{
    SettingsMap builtin;
    QString error;
    ASSERT_TRUE(BuiltinDefaults::read(builtin, error)) << error.toStdString();
    struct Case
    {
        const char* block;
        const char* key;
        double value;
    };
    const Case cases[] = {
        {"Colamer:LifeTimeSinglePass", "EmptySolid:RhoMax", 0.5},
        {"Colamer:LifeTimeSinglePass", "Linear:RhoMin", 0.05},
        {"Colamer:LifeTimeSinglePass", "Linear:SigmaMax", 5e7},
        {"Colamer:LifeTimeSinglePass", "CakeAndDepthLinear:OffsetZ", 20},
        {"Colamer:LifeTimeSinglePass", "CakeAndDepthLinear:SigmaMaxDepth", 2e8},
        {"Colamer:LifeTimeSinglePass", "CakeAndDepthEmptySolidFS:RhoMaxCake", 0.5},
        {"Colamer:LifeTimeSinglePass", "CakeAndDepthLinearFS:SigmaMaxCake", 2e7},
        {"Colamer:LifeTimeMultiPass", "Linear:RhoMax", 0.45},
        {"Colamer:LifeTimeMultiPass", "CakeAndDepthLinearFS:RhoMaxCake", 0.2},
        {"Colamer:LifeTimeMultiPass", "CakeAndDepthLinearExtendedFS:RhoMaxDepth", 0.1},
        {"Colamer:LifeTimeMultiPass", "CakeAndDepthLinearExtendedFS:SigmaMaxDepth", 2e7},
        {"Colamer-Element:LifeTimeSinglePass", "CakeAndDepthEmptySolidFS:RhoMaxCake", 0.5},
        {"Colamer-Element:LifeTimeSinglePass", "CakeAndDepthLinearFS:RhoMaxDepth", 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.block) + " " + c.key);
        ClogAndResWidget widget(nullptr);
        builtin.setPrefix(QString::fromLatin1(c.block) + QStringLiteral(":ResistivityModel"));
        widget.readFromMap(builtin);
        builtin.resetPrefix();
        SettingsMap written;
        widget.writeToMap(written);
        EXPECT_DOUBLE_EQ(written.getDouble(QStringLiteral("GUI:") + QLatin1String(c.key)), c.value);
    }
}

TEST(ClogAndResWidget, ChoosingAPageTellsWhetherBrinkmanIsNeeded)
{
    ClogAndResWidget widget(nullptr);
    QSignalSpy brinkman(&widget, &ClogAndResWidget::brinkmanNeeded);
    for (int key : {1, 0, 2, 0}) {
        widget.modelChoice()->selectKey(key);
        ASSERT_FALSE(brinkman.isEmpty()) << key;
        EXPECT_EQ(brinkman.last().at(0).toBool(), key != 0) << key;
        EXPECT_EQ(widget.needsBrinkman(), key != 0) << key;
    }
}

TEST(ClogAndResWidget, ElementModeShowsTheElementPages)
{
    ClogAndResWidget widget(nullptr);
    struct Step
    {
        int select;  // -1: none
        bool element;
        int key;
        const char* model;
    };
    const Step steps[] = {
        {1, true, 4, "CakeAndDepthLinearFS"},  // a media page gives way to the element default
        {5, true, 5, "CakeAndDepthLinearExtendedFS"},  // a visible page stays chosen
        {-1, false, 0, "EmptySolid"},
        {2, false, 2, "CakeAndDepthLinear"},
    };
    for (const Step& s : steps) {
        if (s.select >= 0)
            widget.modelChoice()->selectKey(s.select);
        widget.setElementMode(s.element);
        EXPECT_EQ(widget.modelChoice()->getCurrentKey(), s.key) << s.select;
        EXPECT_EQ(widget.currentModelName(), s.model) << s.select;
        EXPECT_EQ(widget.modelChoice()->comboBox()->count(), 3);
    }
}

TEST(ClogAndResWidget, ChecksTheCurrentPageOnly)
{
    struct Case
    {
        const char* topLevel;
        bool pass;
    };
    const Case cases[] = {
        {"Type EmptySolid\nRhoMax 1\n", true},
        {"Type EmptySolid\nRhoMax 0\n", false},
        {"Type EmptySolid\nRhoMax 1.01\n", false},
        {"Type Linear\nRhoMin 0\nRhoMax 0.5\nSigmaMax 1e6\n", true},
        {"Type Linear\nRhoMin -0.1\nRhoMax 0.5\nSigmaMax 1e6\n", false},
        {"Type Linear\nRhoMin 0\nRhoMax 0.5\nSigmaMax 0\n", false},
    };
    for (const Case& c : cases) {
        ClogAndResWidget widget(nullptr);
        SettingsMap map = clogMap(c.topLevel);
        // A broken page that is not chosen is not checked.
        map.put("GUI:CakeAndDepthLinearFS:RhoMaxCake", 5.0);
        widget.readFromMap(map);
        QString message;
        EXPECT_EQ(widget.check(message), c.pass) << c.topLevel << message.toStdString();
        EXPECT_EQ(message.isEmpty(), c.pass) << c.topLevel;
    }
}

}  // namespace
}  // namespace tessaro
