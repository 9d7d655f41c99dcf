#pragma once

#include "core/settings/Vec3.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class GeneralFiberTAD;
class SettingsMap;

// One thread type of a weave: profile type ("Circular", "Elliptical",
// "Rectangular", "Multifil", "Rope", "Bundle"), rope construction, sizes
// (m), stiffness (0..1), filaments and their lays, material. Every thread of
// the weave model carries its own copy, which also holds the working values
// of the filament layout: they describe the current filament and the current
// straight segment and are overwritten by prepareFilament and placeSegment.
class ThreadType
{
public:
    ThreadType();

    // Reads at the map's current prefix in the form of that release, then
    // applies the derived values (rope sizes, bundle limits, one filament for
    // monofilaments). materialMode "Material" reads the material block.
    bool readFromMap(SettingsMap& map, int release, const QString& materialMode);
    bool writeToMap(SettingsMap& map, const QString& materialMode) const;
    // Sizes and stiffness; the message of the first failing check.
    bool check(QString& message) const;
    // The type and rope construction names.
    bool checkTypes(QString& message) const;

    // Regular bundle: the most filaments that fit, the number of rows the
    // filaments take, and the height of those rows.
    int maxBundleFilaments() const;
    int bundleRowCount() const;
    double bundleHeight() const;

    // Filament layout, in the order a thread calls it: per filament
    // createFilamentFiber, prepareFilament, per segment placeSegment and
    // addSegmentTo, last alignFiberEnds.
    std::unique_ptr<GeneralFiberTAD> createFilamentFiber(bool alongY) const;
    void prepareFilament(int filament, double period, double voxelLength, int arrangement, QString& messages);
    // The twist frequency of lay 0 or 1 (turns per metre), rounded so that a
    // thread of the given period stays periodic; a note when it changed.
    double layFrequency(double period, int lay, QString& messages) const;
    void placeSegment(const Vec3<double>& start, const Vec3<double>& end, int axis, int lateralAxis,
                      double broadening, double relativeStart, double relativeEnd);
    void addSegmentTo(GeneralFiberTAD& fibre) const;
    void alignFiberEnds(GeneralFiberTAD& fibre, bool& aligned) const;
    void bundleFilamentPosition(double& radius, double& angle, int filament) const;
    double deformedWidth(double broadening, double relative) const;
    double deformedHeight(double broadening, double relative) const;

    // Takes type, flags and texts of the material; the ID stays.
    void setMaterial(const ConstituentMaterial& m);
    // Truncates a fractional count.
    void setFilamentNumber(double n) { filamentNumber = static_cast<std::int32_t>(n); }

    QString name;
    QString type = QStringLiteral("Circular");
    QString ropeType = QStringLiteral("1x7");
    double width = 0.0;
    double height = 0.0;
    double stiffness = 0.0;
    double filamentDiameter = 0.0;
    std::int32_t filamentNumber = 1;
    double filamentOscillation = 0.0;
    double layLength1 = 0.0;
    double layLength2 = 0.0;
    bool layDirection1 = false;  // false "left (S)", true "right (Z)"
    bool layDirection2 = false;

    // Working values of the filament layout.
    std::vector<double> filamentRadii;
    std::vector<double> filamentAngles;
    Vec3<double> segmentStart;
    Vec3<double> segmentEnd;
    Vec3<double> segmentNormal{1.0, 0.0, 0.0};
    double startWidth = 0.0;
    double endWidth = 0.0;
    double startHeight = 0.0;
    double endHeight = 0.0;
    double primaryAngle = 0.0;
    double primaryRadius = 0.0;
    double secondaryAngle = 0.0;
    double secondaryRadius = 0.0;
    double oscillationFrequency = 0.0;
    double oscillationAmplitude = 0.0;
    double oscillationPhase = 0.0;
    double layFrequency1 = 0.0;
    double layFrequency2 = 0.0;

    ConstituentMaterial material;
    std::int32_t materialID = 1;

private:
    // Fills filamentRadii and filamentAngles with a random, overlap-free
    // arrangement of the filaments in the elliptical cross-section.
    void arrangeRandomFilaments(double voxelLength);
};

// The rope constructions by name: "1x2" ... "7x19"; 0 for other names.
const std::vector<QString>& ropeTypeNames();
int ropeFilamentCount(const QString& rope);
int ropeFilamentsPerStrand(const QString& rope);
double ropeDiameter(const QString& rope, double filamentDiameter);
int ropeStrandIndex(const QString& rope, int filament);
int ropeFilamentInStrand(const QString& rope, int filament);
double ropeStrandRadius(const QString& rope, double filamentDiameter, int strand);
double ropeStrandAngle(const QString& rope, int strand);
double ropeFilamentRadius(const QString& rope, double filamentDiameter, int position);
double ropeFilamentAngle(const QString& rope, int position);
// The smallest step of a lay frequency for a thread of this period.
double ropeLayQuantum(const QString& rope, double period, int lay);
// The unit vector in the x-y plane across the segment; zero for a vertical one.
Vec3<double> segmentNormal(const Vec3<double>& start, const Vec3<double>& end);

}  // namespace tessaro
