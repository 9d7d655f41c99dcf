#include "modules/manufacturingdb/dialogs/NumberValidator.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace tessaro {

QValidator* numberValidator()
{
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?")));
}

}  // namespace tessaro
