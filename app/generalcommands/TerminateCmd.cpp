/*
 * Requests the application's exit through Qt, then returns success to its caller.
 */
#include "app/generalcommands/TerminateCmd.h"

#include <QCoreApplication>

namespace tessaro {

bool TerminateCmd::run()
{
    QCoreApplication::quit();
    return true;
}

}  // namespace tessaro
