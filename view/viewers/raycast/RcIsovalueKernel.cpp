#include "view/viewers/raycast/RcIsovalueKernel.h"

namespace tessaro {

const QStringList& RcIsovalueKernel::clipModeTexts()
{
    static const QStringList texts = {QStringLiteral("GREATER_EQUAL"), QStringLiteral("SMALLER_EQUAL"),
                                      QStringLiteral("EQUAL")};
    return texts;
}

RcIsovalueKernel::RcIsovalueKernel(const QString& name, Vars* parent)
    : RcKernel(name, parent),
      clipMode(QStringLiteral("ClipMode"), clipModeTexts(), GREATER_EQUAL, this),
      isovalue(QStringLiteral("Isovalue"), 0.0, this)
{
}

}  // namespace tessaro
