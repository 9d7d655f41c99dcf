/*
 * Chooses the post-processing widget for a stored result by the name of the command that produced
 * it. Names are compared whole and with regard to case, first one by one and then against two
 * lists of commands that share a widget. A result without a match gets no widget.
 */
#include "gui/results/postprocessing/CapillaryPressureWidget.h"
#include "gui/results/postprocessing/ChordLengthWidget.h"
#include "gui/results/postprocessing/FlowWidget.h"
#include "gui/results/postprocessing/KestraneAFWidget.h"
#include "gui/results/postprocessing/KestraneLDWidget.h"
#include "gui/results/postprocessing/KestraneVOXWidget.h"
#include "gui/results/postprocessing/PoreSizeWidget.h"
#include "gui/results/postprocessing/PostProcessingWidget.h"
#include "gui/results/postprocessing/RelativePropWidget.h"
#include "gui/results/postprocessing/VolumeHistogramPostWidget.h"

#include <QStringList>

namespace tessaro {

// The caller receives a new widget without a parent and has to take ownership of it. It must also
// be ready for a null pointer.
PostProcessingWidget* createPostProcessingWidget(ResultPage page)
{
    // This refers into page, which is why page is passed on as a copy below. Moving it out earlier
    // would spoil the later comparisons.
    const QString& name = page.commandName;
    if (name == QLatin1String("Lacuvar:WaterShed"))
        return new WaterShedPostWidget(page);
    if (name == QLatin1String("Substrel:ComponentAnalysis"))
        return new ComponentPostWidget(page);
    // Both pore-size commands lead to the same widget, which gets the command name along with the
    // page.
    if (name == QLatin1String("Lacuvar:GeometricPSD") || name == QLatin1String("Lacuvar:PorosimetryPSD"))
        return new PoreSizeWidget(page);
    if (name == QLatin1String("Lacuvar:ChordLengthDistribution"))
        return new ChordLengthWidget(page);
    // Without object volumes nothing later matches either.
    if (name == QLatin1String("Substrel:AnalyzeObjects") && page.resultMap.contains(QStringLiteral("ObjectVolume")))
        return new AnalyzeObPostWidget(page);
    if (name == QLatin1String("Tensivar:SolveKestraneVOX"))
        return new KestraneVOXWidget(page);
    if (name == QLatin1String("Tensivar:SolveKestraneLD"))
        return new KestraneLDWidget(page);
    if (name == QLatin1String("Tensivar:SolveKestraneAF"))
        return new KestraneAFWidget(page);
    if (name == QLatin1String("Imbuvar:CapillaryPressure"))
        return new CapillaryPressureWidget(page);
    // Built on the first call that gets this far and kept for later ones.
    static const QStringList relativeProperties = {
        "Imbuvar:RelativePermeability",
        "Imbuvar:RelativeConductivity",
        "Imbuvar:RelativeElectricConductivity",
        "Imbuvar:RelativeDiffusivity",
    };
    if (relativeProperties.contains(name))
        return new RelativePropWidget(page);
    // Every solver variant needs its own entry, since the list is searched for the whole name.
    // Hydrelo:SolveRamixStokes alone would not cover Hydrelo:SolveRamixStokesBrinkman.
    static const QStringList flowCommands = {
        "Hydrelo:SolveDORizize",
        "Hydrelo:SolveDORizizeBrinkman",
        "Hydrelo:SolveDurozoZUVStokes",
        "Hydrelo:SolveDurozoZUVStokesBrinkman",
        "Hydrelo:SolveDurozoZUVNavierStokes",
        "Hydrelo:SolveDurozoZUVNavierStokesBrinkman",
        "Hydrelo:SolveRamixStokes",
        "Hydrelo:SolveRamixStokesBrinkman",
        "Hydrelo:SolveRamixNavierStokes",
        "Hydrelo:SolveRamixNavierStokesBrinkman",
    };
    if (flowCommands.contains(name))
        return new FlowWidget(page);
    // Reached for unknown commands and also for Substrel:AnalyzeObjects when the result map has no
    // ObjectVolume.
    return nullptr;
}

}  // namespace tessaro
