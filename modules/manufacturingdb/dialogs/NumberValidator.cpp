#include "modules/manufacturingdb/dialogs/NumberValidator.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace tessaro {

QValidator* numberValidator()
{
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?")));
}

void setParameterValidator(QLineEdit* edit, ValueKind kind)
{
    QValidator* validator = kind == Continuous ? numberValidator() : new QIntValidator;
    validator->setParent(edit);
    edit->setValidator(validator);
}

}  // namespace tessaro
