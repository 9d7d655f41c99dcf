/*
 * Replaces the current structure by an empty one built from a domain description. The domain is
 * read and written according to the macro's release, checkPreconditions passes on the domain's own
 * verdict and text, and run hands the domain to the core.
 */
#include "app/generalcommands/MakeEmptyGeometryCmd.h"

#include "app/core/TS.h"
#include "core/startup/MessageBox.h"

namespace tessaro {

namespace {

// Selects "Domain" or, for releases before 2014, "World" by the release.
const QString automaticBlock = QStringLiteral("automatic");

}  // namespace

bool MakeEmptyGeometryCmd::readParameters(SettingsMap& map)
{
    domain.read(map, getRelease(), automaticBlock);
    return true;
}

bool MakeEmptyGeometryCmd::writeParameters(SettingsMap& map)
{
    domain.write(map, getRelease(), automaticBlock);
    return true;
}

bool MakeEmptyGeometryCmd::checkPreconditions()
{
    QString text;
    const bool ok = domain.check(text);
    if (!ok)
        m_errorMessage = text;
    return ok;
}

bool MakeEmptyGeometryCmd::run()
{
    // Without a structure there is nothing to lose, so no question is asked. Any answer but OK
    // returns before the old structure is touched.
    if (TS::instance().getVG()
        && messageBoxWarning(nullptr, QStringLiteral("Warning"), QStringLiteral("Existing Geometry will be erased!"),
                             MsgOk | MsgCancel, MsgOk)
               != MsgOk) {
        m_errorMessage += QStringLiteral("Execution cancelled");
        return false;
    }
    TS::createEmptyStructure(domain);
    return true;
}

}  // namespace tessaro
