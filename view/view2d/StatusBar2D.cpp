/*
 * Builds the status strip's switches, all on at first, and hands out copies of the group through
 * clone().
 */
#include "view/view2d/StatusBar2D.h"

namespace tessaro {

StatusBar2D::StatusBar2D(Vars* parent)
    : Vars(QStringLiteral("StatusBar"), parent),
      userInfoShown(QStringLiteral("UserInfoShown"), true, this),
      dateInfoShown(QStringLiteral("DateInfoShown"), true, this),
      directionInfoShown(QStringLiteral("DirectionInfoShown"), true, this),
      depthInfoShown(QStringLiteral("DepthInfoShown"), true, this),
      structureTitleShown(QStringLiteral("StructureTitleShown"), true, this),
      shown(QStringLiteral("Shown"), true)
{
    // This switch gets no parent above, so the connection passes its changes on as changes of the
    // whole group.
    connect(&shown, qOverload<>(&VarBase::changed), this, &Vars::forward);
}

VarBase* StatusBar2D::clone() const
{
    auto* copy = new StatusBar2D;
    copy->assign(*this);
    return copy;
}

}  // namespace tessaro
