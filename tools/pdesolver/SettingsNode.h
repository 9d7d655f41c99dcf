#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace tessaro::pdesolver {

// One node of a small tag text such as
//   <name>Permeability</name><delta>50</delta><group><a>1</a></group>
// An element holds either child elements or a value. The content between an
// opening tag and its matching closing tag is trimmed of blanks, tabs and line
// ends; content containing "<" is read as child elements. Elements of the
// same name may nest. Parsing stops at text that is not an element, and at an
// element without its closing tag.
class SettingsNode
{
public:
    SettingsNode() = default;
    SettingsNode(const QString& name, const QString& text);

    // Replaces the children or the value by those read from text.
    void parse(const QString& text);
    // The value of the first direct child named key (exact), else defaultValue.
    QString value(const QString& key, const QString& defaultValue) const;
    void clear();

    const QString& name() const { return m_name; }
    const QString& value() const { return m_value; }
    const std::vector<std::unique_ptr<SettingsNode>>& children() const { return m_children; }

private:
    void parseElements(const QString& text);

    QString m_name;
    QString m_value;
    std::vector<std::unique_ptr<SettingsNode>> m_children;
};

// Conversions of settings values, locale-free (the decimal point is a point).
// parseDouble and parseInt read one number from the start of the text after
// leading blanks; a text that does not start with one gives 0.
double parseDouble(const QString& text);
int parseInt(const QString& text);
// True when the first blank-separated word is exactly "true" or "1".
bool parseBool(const QString& text);
// As printf's "%g": six significant digits.
QString formatDouble(double x);

} // namespace tessaro::pdesolver
