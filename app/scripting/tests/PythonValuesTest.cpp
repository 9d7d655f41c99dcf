/*
 * Checks how settings texts turn into Python values and back, and how a raised Python exception
 * turns into report text. Single texts go through settingsValueToPython, and whole maps through
 * SettingsMapToPythonDictVisitor, which gives either literal text or a dictionary object.
 * dictToSettingsMap leads back into a map, so several tests close the circle and compare both
 * ends. The fixture touches PyAPI::instance() before each test body, because the tests handle
 * Python objects directly.
 */
#include "app/scripting/PythonValues.h"

#include "app/scripting/PyAPI.h"
#include "app/scripting/SettingsMapToPythonDictVisitor.h"
#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace py = pybind11;

namespace tessaro {
namespace {

class PythonValuesTest : public ::testing::Test
{
protected:
    // pybind11 objects and py::eval need a running interpreter, so this comes before a test body
    // builds its first object.
    void SetUp() override { PyAPI::instance(); }

    // Goes through the real Python object, so a wrong type shows up as a wrong spelling: 7 against
    // '7'.
    static QString literal(const QString& value) { return pythonLiteralText(settingsValueToPython(value)); }

    static QString dictText(const SettingsMap& map)
    {
        SettingsMapToPythonDictVisitor visitor;
        map.accept(visitor);
        return visitor.toText(0);
    }
};

TEST_F(PythonValuesTest, SettingsValuesAreTypedPartByPart)
{
    // The first type that fits wins, and the original spelling is lost: "007" becomes the integer
    // 7. 3000000000 is beyond signed 32 bits and must stay an integer, while the exponent in "1e3"
    // makes a float. Blanks are ignored around a boolean but kept in a plain text. A comma makes a
    // list whose parts are typed one by one, so "a," has two elements, the second empty.
    const struct
    {
        const char* value;
        const char* literal;
    } cases[] = {
        {"007", "7"},
        {"-12", "-12"},
        {"3000000000", "3000000000"},
        {"1e3", "1000.0"},
        {"0.1", "0.1"},
        {"TRUE", "True"},
        {" true ", "True"},
        {"False", "False"},
        {"", "''"},
        {" word ", "' word '"},
        {"a\nb", "'a\\nb'"},
        {"1,2.5,x", "[1, 2.5, 'x']"},
        {"a,,b", "['a', '', 'b']"},
        {"a,", "['a', '']"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(literal(QString::fromUtf8(c.value)), QString::fromUtf8(c.literal)) << c.value;
}

TEST_F(PythonValuesTest, NonAsciiTextsGetTheUnicodeLiteral)
{
    EXPECT_EQ(literal(QString::fromUtf8("Grün")), QString::fromUtf8("u'Grün'"));
    // The input has five characters: the letter, a quote, a backslash, a line feed and z. The
    // middle three are escaped, while the letter itself stays readable.
    EXPECT_EQ(literal(QString::fromUtf8("ä'\\\nz")), QString::fromUtf8("u'ä\\'\\\\\\nz'"));
    // Unlike the value conversion, this function writes the u prefix for plain ASCII too.
    EXPECT_EQ(pythonTextLiteral("ab"), "u'ab'");
    EXPECT_EQ(pythonTextListLiteral({"a", "b"}), "[u'a', u'b']");
    // The literal reads back as the same text.
    const py::object back = py::eval(pythonTextLiteral(QString::fromUtf8("ä'\\\nz")).toStdString());
    EXPECT_EQ(fromPythonText(back), QString::fromUtf8("ä'\\\nz"));
}

TEST_F(PythonValuesTest, MapBecomesADictionaryLiteralWithOneBlockPerName)
{
    SettingsMap map;
    map.put("Nx", 100);
    map.put("Domain:Periodic", true);
    map.put("Domain:Name", QStringLiteral("box"));
    // Names keep the order in which they were put, as sorting would move 'Domain' to the front.
    // Both "Domain:" keys share one nested block, indented by two more blanks.
    EXPECT_EQ(dictText(map), "{\n  'Nx' : 100,\n  'Domain' : {\n    'Periodic' : True,\n    'Name' : 'box'\n  }\n}");
    EXPECT_EQ(dictText(SettingsMap()), "{\n}");

    // Visiting an empty map must still leave a visitor that can give a dictionary, not just text.
    SettingsMapToPythonDictVisitor empty;
    SettingsMap().accept(empty);
    EXPECT_EQ(empty.toDict().size(), 0u);

    // Converting twice gives the same text.
    EXPECT_EQ(dictText(map), dictText(map));
}

TEST_F(PythonValuesTest, NestedMapsSurviveTheRoundTripThroughADictionary)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString("Count 3\nRatio 0.25\nFlag true\nName porous\nList 1,2,3\n"
                               "<Outer>\n  Size 7\n  <Inner>\n    Word hello\n    Mixed 1,a\n  </Inner>\n</Outer>\n"));
    SettingsMapToPythonDictVisitor visitor;
    map.accept(visitor);
    const py::dict dictionary = visitor.toDict();
    const py::dict expected = py::eval("{'Count': 3, 'Ratio': 0.25, 'Flag': True, 'Name': 'porous', 'List': [1, 2, 3],"
                                       " 'Outer': {'Size': 7, 'Inner': {'Word': 'hello', 'Mixed': [1, 'a']}}}")
                                  .cast<py::dict>();
    EXPECT_TRUE(dictionary.equal(expected)) << py::repr(dictionary).cast<std::string>();

    SettingsMap back;
    // On the way back, nested dictionaries become colon-separated keys and lists become
    // comma-separated texts.
    dictToSettingsMap(back, dictionary);
    EXPECT_EQ(back.getInt("Count"), 3);
    EXPECT_DOUBLE_EQ(back.getDouble("Ratio"), 0.25);
    // The text is now Python's spelling, "True" instead of "true", and getBool must read that as
    // well.
    EXPECT_EQ(back.getString("Flag"), "True");
    EXPECT_TRUE(back.getBool("Flag"));
    EXPECT_EQ(back.getString("List"), "1,2,3");
    EXPECT_EQ(back.getInt("Outer:Size"), 7);
    EXPECT_EQ(back.getString("Outer:Inner:Word"), "hello");
    EXPECT_EQ(back.getString("Outer:Inner:Mixed"), "1,a");

    // The second trip is compared as dictionaries, because the texts of the two maps differ in the
    // spelling of Flag.
    SettingsMapToPythonDictVisitor again;
    back.accept(again);
    EXPECT_TRUE(again.toDict().equal(dictionary));
}

TEST_F(PythonValuesTest, NonFiniteNumbersEvaluateBackToFloats)
{
    // A result map holds NaN and infinities in the texts QString::number gives.
    SettingsMap map;
    map.put("Ratio", std::nan(""));
    map.put("High", QStringLiteral("inf"));
    map.put("Low", QStringLiteral("-inf"));
    map.put("Pair", QStringLiteral("1,nan"));
    SettingsMapToPythonDictVisitor visitor;
    map.accept(visitor);
    const py::dict dictionary = visitor.toDict();
    const py::module_ math = py::module_::import("math");
    // NaN is unequal to itself, so isnan has to decide here. The casts below would throw if the
    // values had stayed texts.
    EXPECT_TRUE(math.attr("isnan")(dictionary["Ratio"]).cast<bool>());
    EXPECT_EQ(dictionary["High"].cast<double>(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(dictionary["Low"].cast<double>(), -std::numeric_limits<double>::infinity());
    // List parts follow the same rule: "1,nan" gives the integer 1 and a float.
    EXPECT_TRUE(math.attr("isnan")(dictionary["Pair"].cast<py::list>()[1]).cast<bool>());

    SettingsMap back;
    dictToSettingsMap(back, dictionary);
    EXPECT_EQ(back.getString("Ratio"), "nan");
    EXPECT_EQ(back.getString("Low"), "-inf");
}

TEST_F(PythonValuesTest, DictionaryIsWrittenAtTheMapsPrefix)
{
    SettingsMap map;
    // The pushed prefix is where the dictionary lands: 'A': {'B': 1} is stored as Cmd:A:B. The
    // prefix is reset before reading, since the checks use full names.
    map.push("Cmd");
    dictToSettingsMap(map, py::eval("{'A': {'B': 1}, 'L': [1, 2], 'N': None}").cast<py::dict>());
    map.resetPrefix();
    EXPECT_EQ(map.getString("Cmd:A:B"), "1");
    EXPECT_EQ(map.getString("Cmd:L"), "1,2");
    // None has no settings counterpart and is stored as its text.
    EXPECT_EQ(map.getString("Cmd:N"), "None");
    EXPECT_FALSE(map.hasError()) << map.errorText().toStdString();

    SettingsMap other;
    // EXPECT_THROW would accept a Python error of another kind, so the error is caught and matched
    // against KeyError.
    try {
        dictToSettingsMap(other, py::eval("{1: 'x'}").cast<py::dict>());
        ADD_FAILURE() << "a key that is not a string must raise";
    } catch (const py::error_already_set& error) {
        EXPECT_TRUE(error.matches(PyExc_KeyError));
    }
}

TEST_F(PythonValuesTest, NonAsciiKeyRaisesInsteadOfEndingTheProgram)
{
    SettingsMap map;
    map.put(QString::fromUtf8("Größe"), 1);
    SettingsMapToPythonDictVisitor visitor;
    // Keys are stricter than values: a value with such letters gets a u'' literal, but a key makes
    // accept() throw.
    EXPECT_THROW(map.accept(visitor), py::error_already_set);
}

TEST_F(PythonValuesTest, ErrorReportHeadIsTheExceptionText)
{
    try {
        py::exec("raise ValueError('bad value')");
        ADD_FAILURE() << "no exception";
    } catch (const py::error_already_set& error) {
        // A blank line separates the message from what follows it, so only the start is compared.
        EXPECT_TRUE(pythonErrorText(error).startsWith("bad value\n\n")) << pythonErrorText(error).toStdString();
    }
    // A message with letters beyond ASCII is text as well and stays the head.
    try {
        // The doubled backslash leaves the escape to Python, so the source handed to exec is pure
        // ASCII.
        py::exec("raise ValueError('caf\\u00e9')");
        ADD_FAILURE() << "no exception";
    } catch (const py::error_already_set& error) {
        EXPECT_TRUE(pythonErrorText(error).startsWith(QString::fromUtf8("caf\u00e9\n\n")))
            << pythonErrorText(error).toStdString();
    }
    // A value whose str() raises leaves the unknown-error head; its own error
    // is dropped and the frames are still listed.
    try {
        py::exec("class Mute(Exception):\n    def __str__(self):\n        raise TypeError('no text')\n\n"
                 "def f():\n    raise Mute()\n\nf()\n");
        ADD_FAILURE() << "no exception";
    } catch (const py::error_already_set& error) {
        const QString report = pythonErrorText(error);
        // This head is followed by one line end, without the blank line after a readable message.
        // Frames count from the innermost: f is #1 and the module that called it is #2.
        EXPECT_TRUE(report.startsWith("Python: Unkown error.\n#1 ")) << report.toStdString();
        EXPECT_TRUE(report.contains(" in f\n#2 <string>:")) << report.toStdString();
        EXPECT_TRUE(report.endsWith(" in <module>\n")) << report.toStdString();
        // The TypeError raised inside __str__ must not stay pending, or the next Python call would
        // seem to have failed.
        EXPECT_FALSE(PyErr_Occurred());
    }
    // Without an argument the function takes the pending error and clears it. This error was set
    // from C++ and has no traceback, so no frame follows the blank line.
    PyErr_SetString(PyExc_RuntimeError, "pending");
    EXPECT_EQ(pythonErrorText(), "pending\n\n");
    EXPECT_FALSE(PyErr_Occurred());
}

}  // namespace
}  // namespace tessaro
