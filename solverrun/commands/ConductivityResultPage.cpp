/*
 * Turns a solver's result map into an HTML page: a heading with the unit, the 3 x 3 tensor, then a
 * section for each direction that has run data. Values are looked up by names built from a stem
 * and a tensor index or axis letter, and missing ones are shown as "unknown" or left out. The map
 * is only read, and the page is built front to back in one string.
 */
#include "solverrun/commands/ConductivityResultPage.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"

#include <QStringList>

namespace tessaro {

namespace {

// Opens a bold element that warningClose ends, so the two have to be used as a pair around each
// message.
const QString warningOpen = QStringLiteral("<b>!!!!!!!!!!!!!!!!!!!!!!!!! W A R N I N G  !!!!!!!!!!!!!!!!!!<br>\n");
const QString warningClose = QString(70, QLatin1Char('!')) + QStringLiteral("</b><br>\n");

}  // namespace

// Mode 0 is thermal, 1 electrical and any other value diffusivity. This is not the kind of the
// two-phase panels, where 0 is electric and 1 thermal, so the numbers can't be passed across
// unchanged.
QString conductivityResultPage(SettingsMap& results, int mode)
{
    QString page;
    if (mode == 0)
        page = QStringLiteral("<h3> Thermal Conductivity [W/mK] </h3>\n");
    else if (mode == 1)
        page = QStringLiteral("<h3> Electrical Conductivity [S/m] </h3>\n");
    else
        page = unitMarkupToHtml(QStringLiteral("<h3> Diffusivity [m%pow2/s] </h3>\n"));

    // Filled row by row, always with nine cells, since a skipped one would shift all later values
    // in the table.
    QStringList cells;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            // Row 1, column 3 gives "Conductivity13". That name wins if both are present; six
            // significant digits turn 1234567 into 1.23457e+06.
            const QString suffix = QString::number(r) + QString::number(c);
            const QString conductivity = QStringLiteral("Conductivity") + suffix;
            const QString diffusivity = QStringLiteral("Diffusivity") + suffix;
            if (results.contains(conductivity))
                cells << QString::number(results.getDouble(conductivity), 'g', 6);
            else if (results.contains(diffusivity))
                cells << QString::number(results.getDouble(diffusivity), 'g', 6);
            else
                cells << QStringLiteral("unknown");
        }
    page += makeHtmlTable(3, 3, cells, true, 1, 5);

    for (const char* axis : {"X", "Y", "Z"}) {
        const QString letter = QString::fromLatin1(axis);
        const QString iterations = QStringLiteral("Iterations") + letter;
        const QString runtime = QStringLiteral("Runtime") + letter;
        const QString stopping = QStringLiteral("StoppingCriteria") + letter;
        // A direction without any of the three run entries was not solved as far as the map tells,
        // so it gets no heading; a resistivity or formation factor alone does not bring one up.
        if (!results.contains(iterations) && !results.contains(runtime) && !results.contains(stopping))
            continue;
        page += QStringLiteral("<h3>") + letter + QStringLiteral("-direction </h3>\n");
        if (mode == 1) {
            const QString resistivity = QStringLiteral("ElectricalResistivity") + letter;
            const QString formation = QStringLiteral("FormationFactor") + letter;
            if (results.contains(resistivity))
                page += QStringLiteral("Electrical resistivity: ") + results.getString(resistivity)
                        + QStringLiteral(" &Omega;m<br>\n");
            if (results.contains(formation))
                page += QStringLiteral("Formation factor: ") + results.getString(formation)
                        + QStringLiteral(" (based on Material 0)<br>\n");
        }
        if (results.contains(iterations))
            page += QStringLiteral("---  Iterations: ") + results.getString(iterations);
        if (results.contains(runtime))
            page += QStringLiteral("  Runtime: ") + results.getString(runtime) + QStringLiteral(" s");
        // The bold element opened here is closed by the line end added below.
        if (results.contains(stopping))
            page += QStringLiteral("  Stopped for <b>") + results.getString(stopping);
        page += QStringLiteral("</b> ---<br>\n");
        // Only the exact text "tolerance" goes without the warning; another stopping reason, such
        // as a reached time limit, adds it. A missing entry adds none.
        if (results.contains(stopping) && results.getString(stopping) != QLatin1String("tolerance"))
            page += warningOpen + QStringLiteral("!!! Requested accuracy may not be reached!!!<br>\n") + warningClose;
        const QString notSaved = QStringLiteral("VolumeFieldNotSaved") + letter;
        // 0 or no entry means no warning, 2 names the disk as the reason, and 1 or anything above
        // 2 gives the general text.
        if (results.contains(notSaved) && results.getInt(notSaved) >= 1)
            page += warningOpen
                    + (results.getInt(notSaved) == 2
                           ? QStringLiteral("!!! Volume field .hht file is not written due to not enough disk !!!<br>\n")
                           : QStringLiteral("!!! Volume field .hht file is not written !!!<br>\n"))
                    + warningClose;
    }
    return page;
}

}  // namespace tessaro
