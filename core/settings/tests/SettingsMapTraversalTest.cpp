#include "core/settings/SettingsMap.h"

#include "core/settings/SettingsMapVisitor.h"
#include "core/testsupport/TestDir.h"

#include <QDate>

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

using tessaro::testing::readFile;
using tessaro::testing::testDir;

QString pathOf(const char* name)
{
    return QString::fromStdString((testDir() / name).string());
}

SettingsMap orderMap()
{
    SettingsMap map;
    map.put("B:Y", "2");
    map.put("A", "1");
    map.put("B:X", "3");
    return map;
}

TEST(SettingsMapTraversal, KeysAndNamesInNameOrCreationOrder)
{
    SettingsMap map = orderMap();
    EXPECT_EQ(map.keys(true), QStringList({"A", "B:X", "B:Y"}));
    EXPECT_EQ(map.keys(false), QStringList({"B:Y", "B:X", "A"}));
    EXPECT_EQ(map.childNames(true), QStringList({"A", "B"}));
    EXPECT_EQ(map.childNames(false), QStringList({"B", "A"}));

    map.push("A");
    EXPECT_EQ(map.keys(true), QStringList({""}));
    EXPECT_EQ(map.childNames(false), QStringList({"1"}));
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("A"));
}

TEST(SettingsMapTraversal, SharedNodeIsListedOnceInCreationOrder)
{
    SettingsMap map;
    map.put("Target:K", "1");
    ASSERT_TRUE(map.assign("Alias", "Target"));
    EXPECT_EQ(map.keys(true), QStringList({"Alias:K", "Target:K"}));
    EXPECT_EQ(map.keys(false), QStringList({"Target:K"}));
    EXPECT_EQ(map.childNames(false), QStringList({"Target"}));
}

class Recorder : public SettingsMapVisitor
{
public:
    void visitValue(const QString& name, const QString& value, const QString& unit) override
    {
        calls << "value " + name + "=" + value + "[" + unit + "]";
    }
    void enterNode(const QString& name) override { calls << "enter " + name; }
    void leaveNode() override { calls << "leave"; }

    QStringList calls;
};

TEST(SettingsMapTraversal, VisitorSeesValuesAndEveryDescent)
{
    SettingsMap map;
    map.put("K", "1", "m");
    Recorder top;
    map.accept(top);
    EXPECT_EQ(top.calls, QStringList({"value K=1[m]"}));

    map.put("B:Y", "2");
    map.put("B:X", "3", "s");
    map.put("B:C:Z", "4");
    Recorder all;
    map.accept(all);
    EXPECT_EQ(all.calls, QStringList({"value K=1[m]",
                                      "enter B", "value Y=2[]", "leave",
                                      "enter B", "value X=3[s]", "leave",
                                      "enter B", "enter C", "value Z=4[]", "leave", "leave"}));

    map.push("K");
    Recorder own;
    map.accept(own);
    EXPECT_EQ(own.calls, QStringList({"value =1[m]"}));
}

QString dateLine()
{
    return "//Builtin code generated on " + QDate::currentDate().toString(Qt::TextDate) + "\n\n";
}

TEST(SettingsMapTraversal, BuiltinCodeListsEveryValueFromTheBase)
{
    SettingsMap map;
    map.put("A:X", "1");
    map.put("B", "2");
    map.push("A");
    ASSERT_TRUE(map.writeBuiltinCode(pathOf("code.cpp")));
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("A"));
    EXPECT_EQ(QString::fromStdString(readFile(testDir() / "code.cpp")),
              dateLine() + "builtinMap.put(\"A:X\",\"1\");\nbuiltinMap.put(\"B\",\"2\");\n");
}

TEST(SettingsMapTraversal, BuiltinCodeCommentsKeysDefinedByAssignment)
{
    SettingsMap map;
    map.put("Target:K", "1");
    map.put("Target:Sub:L", "%2");
    map.put("MyAlias", "2");
    map.put("V", "Alias");
    ASSERT_TRUE(map.assign("Alias", "Target"));
    ASSERT_TRUE(map.writeBuiltinCode(pathOf("code.cpp")));
    EXPECT_EQ(QString::fromStdString(readFile(testDir() / "code.cpp")),
              dateLine() + "// Alias:K defined by  Target\n"
                           "// Alias:Sub:L defined by  Target\n"
                           "builtinMap.put(\"MyAlias\",\"2\");\n"
                           "builtinMap.put(\"Target:K\",\"1\");\n"
                           "builtinMap.put(\"Target:Sub:L\",\"%2\");\n"
                           "builtinMap.put(\"V\",\"Alias\");\n");
}

TEST(SettingsMapTraversal, BuiltinCodeToAnUnwritablePathFailsQuietly)
{
    SettingsMap map = orderMap();
    map.push("B");
    EXPECT_FALSE(map.writeBuiltinCode(pathOf("missing/folder/code.cpp")));
    EXPECT_EQ(map.errorText(), QString());
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("B"));
}

}  // namespace
}  // namespace tessaro
