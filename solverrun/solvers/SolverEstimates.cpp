/*
 * Formats memory and disk estimates as small HTML tables and shows them in a message box; two
 * Reynolds number helpers stand beside them. The text functions get the available amounts as
 * arguments and report through sufficient whether the estimate fits, so they work without a
 * dialog. The show functions add the free memory of the machine, call the matching text function
 * and let its verdict choose between an information and a critical box. Available amounts enter in
 * KB and are rescaled along with the estimate they are compared to.
 */
#include "solverrun/solvers/SolverEstimates.h"

#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/SystemInfo.h"

#include <cmath>

namespace tessaro {

namespace {

// Fixed notation with two decimals: 1.5 and "GB" give "1.50 GB".
QString amount(double value, const QString& unit)
{
    return QString::number(value, 'f', 2) + QLatin1Char(' ') + unit;
}

// Total minus used, both in KB, which is the unit the text functions expect. The conversion to
// double comes before the subtraction, so the unsigned values cannot wrap around.
double physicalMemoryFreeKB()
{
    std::uint64_t used = 0;
    std::uint64_t total = 0;
    memoryStatusKB(&used, &total);
    return static_cast<double>(total) - static_cast<double>(used);
}

// "<br><br><b>Disk-Space:</b>" and its table; scales the disk pair.
QString diskPart(double& estimate, QString& unit, double& available, const QString& folder)
{
    // The estimate, its unit and the available space are references, so the caller afterwards
    // compares the same scaled numbers that the table shows.
    scaleEstimateUnit(estimate, unit, available);
    QString text = QStringLiteral("<br><br><b>Disk-Space:</b>");
    // Zero or less means the free space is unknown; the table then has only the estimate row,
    // followed by a sentence naming the folder.
    if (available > 0)
        text += htmlTable(2, 2, {QStringLiteral("Estimate"), amount(estimate, unit), QStringLiteral("Available"),
                                 amount(available, unit)});
    else
        text += htmlTable(1, 2, {QStringLiteral("Estimate"), amount(estimate, unit)})
                + QStringLiteral("The disk space in ") + folder + QStringLiteral(" cannot be determined!");
    return text;
}

void show(bool sufficient, const QString& title, const QString& text)
{
    if (sufficient)
        messageBoxInformation(nullptr, title, text, MsgOk, MsgOk, true);
    else
        messageBoxCritical(nullptr, title, text, MsgOk, MsgOk, true);
}

}  // namespace

// Returns the number first and the length second, the length being the square root of the
// permeability. With a = 2, b = 3, c = 6 and a permeability of 4, the length is 2 and the number 2
// * 2 * 3 / 6 = 2.
std::pair<double, double> reynoldsByPermeability(double a, double b, double c, double permeability)
{
    const double length = std::sqrt(permeability);
    return {length * a * b / c, length};
}

// Same formula and same order of results, but with the length given directly.
std::pair<double, double> reynoldsByLength(double a, double b, double c, double length)
{
    return {a * length * b / c, length};
}

// Fills the cells row by row. The list is taken by value because it is consumed from the front;
// missing cells stay blank and surplus ones are ignored. The first column holds labels, the others
// are right-aligned for numbers.
QString htmlTable(int rows, int columns, QStringList cells)
{
    QString text = QStringLiteral("<table style=\"text-align: left; width: 100%;\" border=\"%1\" cellpadding=\"%2\" "
                                  "cellspacing=\"0\">\n")
                       .arg(0)
                       .arg(5)
                   + QStringLiteral("<tbody>\n");
    for (int row = 0; row < rows; ++row) {
        text += QStringLiteral("<tr>\n");
        for (int column = 0; column < columns; ++column) {
            text += column == 0 ? QStringLiteral("<td>") : QStringLiteral("<td align=right>");
            if (!cells.isEmpty())
                text += cells.takeFirst();
            text += QStringLiteral("</td>\n");
        }
        text += QStringLiteral("</tr>\n");
    }
    return text + QStringLiteral("</tbody>\n</table>\n");
}

// Picks a readable unit for value and divides companion by the same factor, so the two can be
// compared and printed with one unit. An estimate of 3 MB becomes 3072 KB and then 3 MB again,
// while a companion of 8192 KB becomes 8. Call it only once per companion: a second call would
// divide the already scaled amount again.
void scaleEstimateUnit(double& value, QString& unit, double& companion)
{
    // An estimate in MB is brought to KB; the companion (free memory or
    // disk) is in KB already, so it stays as it is.
    if (unit == QLatin1String("MB")) {
        value *= 1024;
        unit = QStringLiteral("KB");
    }
    // The limits are strict and in KB: exactly 1024 stays in KB, and exactly 1048576 becomes 1024
    // MB.
    if (value > 1048576) {
        value /= 1048576;
        companion /= 1048576;
        unit = QStringLiteral("GB");
    } else if (value > 1024) {
        value /= 1024;
        companion /= 1024;
        unit = QStringLiteral("MB");
    }
}

QString memoryEstimateText(double estimate, QString unit, double availableMemoryKB, bool& sufficient)
{
    double available = availableMemoryKB;
    scaleEstimateUnit(estimate, unit, available);
    // Compared after scaling, when both are in the same unit. An amount exactly equal to the
    // estimate does not suffice.
    sufficient = available > estimate;
    return QStringLiteral("<b>Memory:</b>")
           + htmlTable(2, 2, {QStringLiteral("Estimate"), amount(estimate, unit), QStringLiteral("Available"),
                              amount(available, unit)});
}

QString memoryAndDiskEstimateText(double memoryEstimate, QString memoryUnit, double diskEstimate, QString diskUnit,
                                  double availableMemoryKB, double availableDiskKB, const QString& folder,
                                  bool& sufficient)
{
    double available = availableMemoryKB;
    scaleEstimateUnit(memoryEstimate, memoryUnit, available);
    QString text = QStringLiteral("<b>Memory:</b>")
                   + htmlTable(2, 2, {QStringLiteral("Estimate"), amount(memoryEstimate, memoryUnit),
                                      QStringLiteral("Available"), amount(available, memoryUnit)});
    // The disk pair is scaled apart from the memory pair, so one text can show memory in GB and
    // disk space in MB.
    double availableDisk = availableDiskKB;
    text += diskPart(diskEstimate, diskUnit, availableDisk, folder);
    sufficient = available > memoryEstimate || availableDisk > diskEstimate;
    return text;
}

QString solverAndPostProcessingEstimateText(double solverEstimate, QString solverUnit, double postEstimate,
                                            QString postUnit, double diskEstimate, QString diskUnit,
                                            double availableMemoryKB, double availableDiskKB, const QString& folder,
                                            bool& sufficient)
{
    double available = availableMemoryKB;
    scaleEstimateUnit(solverEstimate, solverUnit, available);
    // The post-processing estimate may end up in another unit than the solver's, so it is scaled
    // with its own copy of the free memory. Passing available again would divide it twice.
    double availableForPost = availableMemoryKB;
    scaleEstimateUnit(postEstimate, postUnit, availableForPost);
    // The available row uses the solver's unit, so the post-processing row above it can be in a
    // different one, for example 500 MB beside 2 GB.
    QString text = QStringLiteral("<b>Memory:</b>")
                   + htmlTable(3, 2, {QStringLiteral("Solver Estimate"), amount(solverEstimate, solverUnit),
                                      QStringLiteral("Post-Processing Estimate"), amount(postEstimate, postUnit),
                                      QStringLiteral("Available"), amount(available, solverUnit)});
    double availableDisk = availableDiskKB;
    text += diskPart(diskEstimate, diskUnit, availableDisk, folder);
    sufficient = available > solverEstimate || availableDisk > diskEstimate;
    return text;
}

void showMemoryEstimate(double estimate, const QString& unit)
{
    bool sufficient = false;
    // Free memory is measured at the moment of this call, so the same estimate can give another
    // verdict later.
    const QString text = memoryEstimateText(estimate, unit, physicalMemoryFreeKB(), sufficient);
    show(sufficient, QStringLiteral("Memory"), text);
}

// The free disk space comes from the caller and has to be in KB; zero makes the text say that it
// cannot be determined.
void showMemoryAndDiskEstimate(double memoryEstimate, const QString& memoryUnit, double diskEstimate,
                               const QString& diskUnit, double availableDisk, const QString& folder)
{
    bool sufficient = false;
    const QString text = memoryAndDiskEstimateText(memoryEstimate, memoryUnit, diskEstimate, diskUnit,
                                                   physicalMemoryFreeKB(), availableDisk, folder, sufficient);
    show(sufficient, QStringLiteral("Memory & Disk-Space"), text);
}

void showSolverAndPostProcessingEstimate(double solverEstimate, const QString& solverUnit, double postEstimate,
                                         const QString& postUnit, double diskEstimate, const QString& diskUnit,
                                         double availableDisk, const QString& folder)
{
    bool sufficient = false;
    const QString text =
        solverAndPostProcessingEstimateText(solverEstimate, solverUnit, postEstimate, postUnit, diskEstimate,
                                            diskUnit, physicalMemoryFreeKB(), availableDisk, folder, sufficient);
    // The box type follows the verdict set by the text function, so that call has to come first.
    show(sufficient, QStringLiteral("Memory & Disk-Space"), text);
}

}  // namespace tessaro
