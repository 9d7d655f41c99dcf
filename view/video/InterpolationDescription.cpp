/*
 * Parses a semicolon-separated descriptor into a data type, an interpolation mode and options, and
 * derives component names and labels from them. The first part must be a known type and sets the
 * default mode, which later parts may replace. The names follow the component count, the labels
 * the key descriptions.
 */
#include "view/video/InterpolationDescription.h"

#include <stdexcept>

namespace tessaro {
namespace {

// The text inside "Keyword(...)": cut by position, keyword and parenthesis
// at the front, one character at the end.
QStringList inner(const QString& part, int keywordLength)
{
    // The extra 1 skips the parenthesis: "Constraint(0,5)" with length 10 leaves "0,5)", and the
    // chop then leaves "0,5".
    QString text = part.mid(keywordLength + 1);
    text.chop(1);
    return text.split(QLatin1Char(','));
}

}  // namespace

InterpolationDescription::InterpolationDescription(const QString& descriptor, const QString& name)
    : name(name)
{
    const QStringList parts = descriptor.split(QLatin1Char(';'));
    static const char* const types[] = {"INT", "STRING", "ENUM", "BOOL", "DOUBLE", "MAP", "FILE"};
    const QString& type = parts.first();
    dataType = -1;
    for (int i = 0; i < 7; ++i)
        if (type == QLatin1String(types[i]))
            dataType = i;
    if (dataType < 0)
        throw std::runtime_error(("Unkown InterpolationDataType: " + type).toStdString());
    // INT and DOUBLE, at index 0 and 4, start with mode 2, the other types with 0.
    interpolation = (dataType == 0 || dataType == 4) ? 2 : 0;

    for (int i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.contains(QLatin1String("Constraint"))) {
            hasConstraint = true;
            const QStringList numbers = inner(part, 10);
            constraintLow = numbers.value(0).toDouble();
            constraintSpan = numbers.value(1).toDouble();
        }
        // Parts are handled in order, so the last one that sets the mode wins.
        if (part == QLatin1String("NotInterpolate"))
            interpolation = 0;
        if (part.contains(QLatin1String("RotationInterpolation"))) {
            interpolation = 1;
            rotationKeys = inner(part, 21);
        }
        if (part.contains(QLatin1String("KeyDescription")))
            keyDescriptions = inner(part, 14);
        if (part.contains(QLatin1String("HIDE")))
            hidden = true;
        // The whole part must be the number: the integer reader alone would
        // also take surrounding blanks (" 3").
        bool ok = false;
        const int count = part.toInt(&ok, 10);
        // ok comes first because an empty part, as after a trailing semicolon, has no front(). A
        // count of 0 is ignored.
        if (ok && !part.front().isSpace() && !part.back().isSpace() && count != 0)
            componentCount = count;
    }
}

QStringList InterpolationDescription::componentNames() const
{
    if (componentCount == 1)
        return {name};
    QStringList names;
    for (int i = 0; i < componentCount; ++i)
        names << name + QStringLiteral("::") + QString::number(i);
    return names;
}

QString InterpolationDescription::componentLabel(int i) const
{
    // Components beyond the given descriptions are labelled with their index.
    if (i >= 0 && i < keyDescriptions.size())
        return keyDescriptions[i];
    return QString::number(i);
}

}  // namespace tessaro
