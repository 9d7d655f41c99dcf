#pragma once

#include <QString>
#include <QStringList>

#include <utility>

namespace tessaro {

// (Re, L) from a permeability K: L = sqrt(K), Re = L a b / c.
std::pair<double, double> reynoldsByPermeability(double a, double b, double c, double permeability);
// (Re, L) from a length: Re = a L b / c.
std::pair<double, double> reynoldsByLength(double a, double b, double c, double length);

// An HTML table of rows x columns cells, filled row by row from cells; the
// first column left-aligned, the others right-aligned.
QString htmlTable(int rows, int columns, QStringList cells);

// Brings an estimate in "KB" (or "MB") to KB, MB or GB by its size; the
// companion (what is available) follows the same unit.
void scaleEstimateUnit(double& value, QString& unit, double& companion);

// The texts of the estimate boxes for the given available memory and disk
// (KB); sufficient tells whether the box is an information box.
QString memoryEstimateText(double estimate, QString unit, double availableMemoryKB, bool& sufficient);
QString memoryAndDiskEstimateText(double memoryEstimate, QString memoryUnit, double diskEstimate, QString diskUnit,
                                  double availableMemoryKB, double availableDiskKB, const QString& folder,
                                  bool& sufficient);
QString solverAndPostProcessingEstimateText(double solverEstimate, QString solverUnit, double postEstimate,
                                            QString postUnit, double diskEstimate, QString diskUnit,
                                            double availableMemoryKB, double availableDiskKB, const QString& folder,
                                            bool& sufficient);

// The estimate boxes, with the machine's available physical memory.
void showMemoryEstimate(double estimate, const QString& unit);
void showMemoryAndDiskEstimate(double memoryEstimate, const QString& memoryUnit, double diskEstimate,
                               const QString& diskUnit, double availableDisk, const QString& folder);
void showSolverAndPostProcessingEstimate(double solverEstimate, const QString& solverUnit, double postEstimate,
                                         const QString& postUnit, double diskEstimate, const QString& diskUnit,
                                         double availableDisk, const QString& folder);

}  // namespace tessaro
