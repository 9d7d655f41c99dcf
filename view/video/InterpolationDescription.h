#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

namespace tessaro {

// The parsed descriptor of one view property that a key-frame video may
// change: its data type, how it is interpolated, its components.
class InterpolationDescription
{
public:
    InterpolationDescription() = default;
    // std::runtime_error "Unkown InterpolationDataType: <word>" when the first
    // part of the descriptor names no data type.
    InterpolationDescription(const QString& descriptor, const QString& name);

    // The names of the components: the name alone for one, else name::i.
    QStringList componentNames() const;
    // The label of component i: its key description when the list has an
    // i-th entry, else i in decimal.
    QString componentLabel(int i) const;

    QString name;
    int interpolation = 0;  // 0 none, 1 rotation, 2 linear
    int dataType = 1;       // INT, STRING, ENUM, BOOL, DOUBLE, MAP, FILE
    int componentCount = 1;
    QStringList rotationKeys;
    QStringList keyDescriptions;
    double constraintLow = 0.0;
    double constraintSpan = 0.0;
    bool hasConstraint = false;
    bool hidden = false;
};

}  // namespace tessaro

Q_DECLARE_METATYPE(tessaro::InterpolationDescription)
