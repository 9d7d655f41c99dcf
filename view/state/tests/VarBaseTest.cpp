/*
 * Checks the contract of VarBase through TextVar, a small string variable: connection by
 * signature, the published order of slots and signals, and the defaults, copies and settings round
 * trip. A value enters through set, which stores it and reports it with both the typed and the
 * plain changed signal, and so travels from one connected variable to the next.
 */
#include "view/state/VarBase.h"

#include "view/state/tests/TextVar.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tessaro::testing {
namespace {

TEST(VarBase, TypedSlotsReachTheOverrideBySignature)
{
    TextVar source(QStringLiteral("Source"));
    TextVar target(QStringLiteral("Target"));
    EXPECT_EQ(target.name(), "Target");
    EXPECT_EQ(target.objectName(), "Target");
    // Widgets and combo boxes connect by signature, without knowing the class.
    ASSERT_TRUE(QObject::connect(&source, SIGNAL(changed(QString)), &target, SLOT(set(QString))));
    QSignalSpy targetText(&target, SIGNAL(changed(QString)));
    QSignalSpy targetAny(&target, SIGNAL(changed()));

    source.set(QStringLiteral("Velocity"));
    EXPECT_EQ(target.value, "Velocity");
    ASSERT_EQ(targetText.count(), 1);
    EXPECT_EQ(targetText.at(0).at(0).toString(), "Velocity");
    EXPECT_EQ(targetAny.count(), 1);

    // The other typed slots of the base change nothing and stay silent.
    VarBase& base = target;
    // Each literal has the exact type of one overload, such as 2.5 for double and 1.5f for float,
    // so the base slots are called one by one.
    base.set(3);
    base.set(2.5);
    base.set(1.5f);
    base.set(true);
    base.set(0, 1);
    base.set(std::vector<int>{1, 2});
    base.set(std::vector<double>{1.0});
    EXPECT_EQ(target.value, "Velocity");
    EXPECT_EQ(targetAny.count(), 1);
}

// Scripts and bindings that walk the meta-object see the slots and signals
// in this order.
TEST(VarBase, MetaObjectListsTheSetSlotsAndSignalsInTheirOrder)
{
    const QMetaObject& meta = VarBase::staticMetaObject;
    std::vector<std::string> setSlots;
    std::vector<std::string> changeSignals;
    // Starting at methodOffset skips the methods inherited from QObject.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        (method.methodType() == QMetaMethod::Signal ? changeSignals : setSlots)
            .push_back(method.methodSignature().toStdString());
    }
    // Signatures are in Qt's normalized form, without spaces after commas. Moving or inserting a
    // declaration in VarBase changes these lists.
    const std::vector<std::string> slotOrder{"set(int)",     "set(float)",          "set(double)",
                                             "set(bool)",    "set(QString)",        "set(std::vector<int>)",
                                             "set(std::vector<double>)", "set(int,int)"};
    const std::vector<std::string> signalOrder{"changed()",       "changed(int)",      "changed(float)",
                                               "changed(double)", "changed(bool)",     "changed(QString)",
                                               "changed(std::vector<int>)", "changed(std::vector<double>)",
                                               "changed(int,int)"};
    EXPECT_EQ(setSlots, slotOrder);
    EXPECT_EQ(changeSignals, signalOrder);
}

TEST(VarBase, ChecksPassWithoutOverrideAndCopiesKeepClassAndName)
{
    TextVar a(QStringLiteral("Field"));
    a.set(QStringLiteral("p"));
    QString message;
    EXPECT_TRUE(a.checkParameters(message));
    EXPECT_TRUE(a.checkPreconditions(message));
    EXPECT_TRUE(message.isEmpty());

    // clone hands over a raw pointer without a parent, so the caller owns it and has to delete it.
    std::unique_ptr<VarBase> copy(a.clone());
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->name(), "Field");
    EXPECT_EQ(static_cast<TextVar&>(*copy).value, "p");

    TextVar other(QStringLiteral("Other"));
    other.set(QStringLiteral("q"));
    // The names differ, so assign ignores the value and "p" remains.
    a.assign(other);
    EXPECT_EQ(a.value, "p");

    SettingsMap map;
    other.write(map);
    // Needs the same name as the writer, because the name is the settings key. TextVar ignores the
    // version number passed to read.
    TextVar reread(QStringLiteral("Other"));
    reread.read(map, 3);
    EXPECT_EQ(reread.value, "q");
}

}  // namespace
}  // namespace tessaro::testing
