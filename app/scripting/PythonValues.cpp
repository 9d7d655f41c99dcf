/*
 * Moves values between comma-separated settings texts and interpreter objects, and turns
 * interpreter exceptions into readable reports. On the way in, settingsValueToPython splits a text
 * and lets settingsScalarToPython choose a type for each part; on the way back, dictToSettingsMap
 * walks a dictionary and writes texts through fromPythonText. The literal functions take another
 * route and produce source text for the interpreter to evaluate. fromPythonText and
 * settingsValueToPython rethrow an interpreter exception as std::runtime_error with the report of
 * pythonErrorText, while toPythonText and settingsScalarToPython let it pass as it is.
 */
#include "app/scripting/PythonValues.h"

#include "core/settings/SettingsMap.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace py = pybind11;

namespace tessaro {

namespace {

const QString unknownError = QStringLiteral("Python: Unkown error.\n");

bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isInteger(const QString& text)
{
    // Only ASCII digits match, so the later toLatin1() loses nothing; "1.0" and "1e3" do not match
    // and are left to isFloat.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    return integer.match(text).hasMatch();
}

// strtod of the C locale, which the start-up sets; the whole text must be the
// number.
bool isFloat(const QString& text, double& value)
{
    // toLatin1() replaces characters it cannot hold, hence the ASCII check on the original text.
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty() || !isAscii(text))
        return false;
    char* end = nullptr;
    value = std::strtod(bytes.constData(), &end);
    // strtod stops at the first character it cannot use: "1.5mm" ends at the "m" and is refused,
    // while "0x10", "inf" and "nan" are consumed whole and count as floats.
    return end == bytes.constData() + bytes.size();
}

QString escapedTextLiteral(const QString& text)
{
    // Backslashes must be doubled first, or the ones added for quotes and line breaks would be
    // doubled too. The text it's becomes u'it\'s'.
    QString body = text;
    body.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    body.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    body.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QStringLiteral("u'") + body + QLatin1Char('\'');
}

QString strText(const py::handle& object)
{
    return QString::fromStdString(py::str(object).cast<std::string>());
}

// Base name of a source file up to its first dot: "a.b.py" gives "a".
QString frameFileName(const py::handle& code)
{
    try {
        const QString path = strText(code.attr("co_filename"));
        return QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
    } catch (const py::error_already_set&) {
        return QStringLiteral("<unknown>");
    }
}

}  // namespace

py::object toPythonText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    PyObject* decoded = PyUnicode_DecodeUTF8(bytes.constData(), bytes.size(), "strict");
    if (!decoded)
        throw py::error_already_set();
    // The decoder returns a new reference, which the object takes over; borrowing it would leak
    // the string.
    return py::reinterpret_steal<py::object>(decoded);
}

QString fromPythonText(const py::handle& object)
{
    // A null handle is what a failed interpreter call leaves behind, so the pending exception, if
    // there is one, explains it.
    if (!object) {
        if (PyErr_Occurred())
            throw std::runtime_error(pythonErrorText().toStdString());
        throw std::runtime_error(unknownError.toStdString());
    }
    try {
        return strText(object);
    } catch (py::error_already_set& error) {
        throw std::runtime_error(pythonErrorText(error).toStdString());
    }
}

py::object settingsScalarToPython(const QString& part)
{
    const QString trimmed = part.trimmed();
    if (trimmed.isEmpty())
        return py::str("");
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return py::bool_(false);
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return py::bool_(true);
    // Integers are tested before floats because strtod would accept "12" as well and make it 12.0.
    // An int grows as needed, so a twenty-digit value stays exact.
    if (isInteger(trimmed)) {
        PyObject* number = PyLong_FromString(trimmed.toLatin1().constData(), nullptr, 10);
        if (!number)
            throw py::error_already_set();
        return py::reinterpret_steal<py::object>(number);
    }
    double value = 0.0;
    if (isFloat(trimmed, value))
        return py::float_(value);
    // The untrimmed part is passed on: " 7 " becomes the number 7, but " abc " keeps its blanks.
    return toPythonText(part);
}

py::object settingsValueToPython(const QString& text)
{
    try {
        // "1,2.5,abc" gives [1, 2.5, 'abc'], and "1," gives [1, ''] because empty parts are kept.
        const QStringList parts = text.split(QLatin1Char(','));
        if (parts.size() == 1)
            return settingsScalarToPython(parts.first());
        py::list values;
        for (const QString& part : parts)
            values.append(settingsScalarToPython(part));
        return values;
    } catch (py::error_already_set& error) {
        throw std::runtime_error((QStringLiteral("Python error occured: ") + pythonErrorText(error)).toStdString());
    }
}

QString pythonLiteralText(const py::handle& value)
{
    // Lists are written item by item instead of by one repr(), so that the text and float rules
    // below reach nested items: a list of nan and 1 gives [float('nan'), 1].
    if (py::isinstance<py::list>(value)) {
        QStringList items;
        for (const py::handle item : value)
            items << pythonLiteralText(item);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (py::isinstance<py::str>(value)) {
        const QString text = strText(value);
        // ASCII texts keep the interpreter's own literal; others are written
        // with the u prefix, which the scripts of older releases expect.
        if (!isAscii(text))
            return escapedTextLiteral(text);
    }
    if (py::isinstance<py::float_>(value)) {
        // repr() gives nan and inf, names the interpreter does not know, so
        // a dictionary holding them could not be evaluated back.
        const double number = value.cast<double>();
        if (std::isnan(number))
            return QStringLiteral("float('nan')");
        if (std::isinf(number))
            return number > 0 ? QStringLiteral("float('inf')") : QStringLiteral("-float('inf')");
    }
    return QString::fromStdString(py::repr(value).cast<std::string>());
}

QString pythonTextLiteral(const QString& text)
{
    return escapedTextLiteral(text);
}

QString pythonTextListLiteral(const QStringList& texts)
{
    QStringList items;
    for (const QString& text : texts)
        items << escapedTextLiteral(text);
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void dictToSettingsMap(SettingsMap& map, const py::dict& dictionary)
{
    // The keys are copied into a list first, since str() of a key or value may run script code
    // that changes the dictionary during the loop.
    const py::list keys = dictionary.attr("keys")();
    for (const py::handle key : keys) {
        const QString text = strText(key);
        // Looked up again by its text: a key that is not a string raises
        // KeyError here.
        const py::object entry = dictionary[toPythonText(text)];
        if (py::isinstance<py::dict>(entry)) {
            map.push(text);
            try {
                dictToSettingsMap(map, entry.cast<py::dict>());
            } catch (...) {
                // The prefix is taken back before the error travels on, so the caller's map stays
                // at its own level; entries already written remain.
                map.pop(1);
                throw;
            }
            map.pop(1);
        } else if (py::isinstance<py::list>(entry)) {
            // [1, 2.5] is stored as "1,2.5" and reads back as a list, but [1] is stored as "1" and
            // reads back as the plain number.
            QStringList items;
            for (const py::handle item : entry)
                items << fromPythonText(item);
            map.put(text, items.join(QLatin1Char(',')), QString());
        } else {
            map.put(text, fromPythonText(entry), QString());
        }
    }
}

QString pythonErrorText()
{
    // error_already_set needs a pending exception to take over, so the case without one is
    // answered first.
    if (!PyErr_Occurred())
        return unknownError;
    py::error_already_set error;
    return pythonErrorText(error);
}

QString pythonErrorText(const py::error_already_set& error)
{
    QString report;
    try {
        // Python 3 gives every message as text, non-ASCII letters included,
        // so only a str() that raises leaves the unknown-error head.
        report = strText(error.value()) + QStringLiteral("\n\n");
    } catch (const py::error_already_set&) {
        report = unknownError;
    }
    std::vector<py::object> frames;
    // An exception without a traceback gives a null object here, and the report then consists of
    // its message alone.
    for (py::object tb = error.trace(); tb && !tb.is_none(); tb = tb.attr("tb_next"))
        frames.push_back(tb);
    // The traceback runs from the outermost call inwards. Reversed, the frame that raised becomes
    // #1: if main calls load and load fails, load is #1 and main #2.
    std::reverse(frames.begin(), frames.end());
    int number = 0;
    for (const py::object& tb : frames) {
        const py::object code = tb.attr("tb_frame").attr("f_code");
        const int line = tb.attr("tb_lineno").cast<int>();
        QString function;
        try {
            function = strText(code.attr("co_name"));
        } catch (const py::error_already_set&) {
            function = QStringLiteral("<unknown>");
        }
        // One pass, so that a '%' in a file or function name stays as it is.
        report += QStringLiteral("#%1 %2:%3 in %4\n")
                      .arg(QString::number(++number), frameFileName(code), QString::number(line), function);
    }
    return report;
}

}  // namespace tessaro
