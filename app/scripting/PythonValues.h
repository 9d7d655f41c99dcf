#pragma once

#include "app/scripting/PythonEmbed.h"

#include <QString>
#include <QStringList>

namespace tessaro {

class SettingsMap;

// Conversions between the application's texts and settings values and the
// interpreter's objects. All of them need the interpreter to be running and
// are called on the main thread only.

// The text's UTF-8 bytes decoded strictly into a str object.
pybind11::object toPythonText(const QString& text);
// str() of the object read back as text. Throws std::runtime_error with the
// error report when the conversion raises or the object is missing.
QString fromPythonText(const pybind11::handle& object);

// One part of a settings value typed: empty text, bool, int, float or str.
pybind11::object settingsScalarToPython(const QString& part);
// A settings value: the parts between commas typed one by one; one part gives
// the value itself, several a list. Throws std::runtime_error
// "Python error occured: " and the report when the interpreter raises.
pybind11::object settingsValueToPython(const QString& text);

// The literal of a value as the interpreter reads it back.
QString pythonLiteralText(const pybind11::handle& value);
// Always of the form u'...'.
QString pythonTextLiteral(const QString& text);
// [u'a', u'b'].
QString pythonTextListLiteral(const QStringList& texts);

// Writes the dictionary into the map at the map's current prefix: nested
// dictionaries become blocks, lists comma-joined values, anything else its
// text. Raises the interpreter's error (as pybind11::error_already_set).
void dictToSettingsMap(SettingsMap& map, const pybind11::dict& dictionary);

// The report of the pending exception of the interpreter, which it clears.
QString pythonErrorText();
// The report of an exception already taken from the interpreter.
QString pythonErrorText(const pybind11::error_already_set& error);

}  // namespace tessaro
