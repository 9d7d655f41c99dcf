#pragma once

#include "structure/materials/FluidProperties.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace tessaro {

// What the constituent-materials panel needs of the set-all-fluids dialog,
// which sits in the dialog layer above the panels: the program installs the
// dialog at start-up. Without a host "Set all Fluids to ..." does nothing.
class SetAllFluidsHost
{
public:
    virtual ~SetAllFluidsHost() = default;

    // The installed host, or none.
    static SetAllFluidsHost* instance();
    // The caller keeps ownership; none uninstalls.
    static void install(SetAllFluidsHost* host);

    // Runs the dialog modally over the fluid-name list ("Manual;" and the
    // data-base fluids), the data-base entries (type word, name) and their
    // fluid records. False when it was cancelled; else name and fluid hold
    // the choice ("Manual" with the typed values, or a data-base fluid).
    virtual bool chooseFluid(QWidget* parent, const QString& fluidNameList, const QList<QStringList>& entries,
                             const std::vector<FluidProperties>& fluids, QString& name, FluidProperties& fluid) = 0;
};

}  // namespace tessaro
