#pragma once

#include "core/numerics/CubicSpline.h"
#include "generators/weaves/ThreadPointEdits.h"
#include "generators/weaves/ThreadType.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace tessaro {

class GeneralFiberTAD;

// One point of a thread (m), with what crosses it there.
struct ThreadPoint
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    std::int32_t level = 0;
    bool hasBelow = false;
    bool hasAbove = false;
    double aboveWidth = 0.0;
    double aboveHeight = 0.0;
    double belowWidth = 0.0;
    double belowHeight = 0.0;
    bool isControl = false;

    double& coordinate(unsigned axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
    double coordinate(unsigned axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }
};

// One warp or weft thread of a weave model. From one control point per
// crossing it builds its curve points (arcs about the crossing threads, by
// its stiffness), applies the user's point edits and fits two periodic cubic
// curves over the coordinate along the thread: the height z and the cross
// coordinate (y for a weft, x for a warp). A plain value; main thread only.
class WeaveThread
{
public:
    // "weft" runs along x; any other name along y.
    void setName(const std::string& name);
    const std::string& getName() const { return name; }
    unsigned getAxis() const { return axis; }
    unsigned getCrossAxis() const { return crossAxis; }

    const ThreadType& getThreadType() const { return threadType; }
    ThreadType& getThreadType() { return threadType; }
    void setThreadType(const ThreadType& t) { threadType = t; }
    double getBroadening() const { return broadening; }
    void setBroadening(double b) { broadening = b; }
    double getPeriod() const { return period; }
    void setPeriod(double p) { period = p; }
    const std::vector<ThreadPoint>& getControlPoints() const { return controlPoints; }
    void setControlPoints(std::vector<ThreadPoint> points) { controlPoints = std::move(points); }
    const std::vector<ThreadPoint>& getCurvePoints() const { return curvePoints; }
    const ThreadPointEdits& getPointEdits() const { return pointEdits; }
    void setPointEdits(ThreadPointEdits edits) { pointEdits = std::move(edits); }

    // Drops control flags where no crossing thread holds the thread, then
    // arcCrossings.
    void prepareCurvePoints();
    void arcCrossings();
    // Fits both curves; false, with a warning, when the edits leave no point
    // (the curves stay as they were).
    bool calculate();
    // The curve points the edits leave (shifted, without the deleted ones)
    // followed by the added points, in that order.
    std::vector<ThreadPoint> editedPoints() const;
    // What the edits do to the height knots: 0 nothing wrong, 1 no control
    // point left, 2 knots spread over one period or more.
    int editProblem() const;

    double heightAt(double s) const { return heightCurve.value(s); }
    double lateralAt(double s) const { return lateralCurve.value(s); }
    // Where s lies between its two enclosing control points, 0 to 1.
    double parameterAt(double s) const;
    // Lowest and highest z of the thread's surface; returns minZ.
    double zRange(double& minZ, double& maxZ) const;
    void neighbourControlPoints(std::size_t i, ThreadPoint& prev, ThreadPoint& cur, ThreadPoint& next) const;
    static double bendAngle(double dz, double ds);
    void removePoint(std::size_t index);

    // One fibre per filament along the centre line, made of straight pieces
    // of about segmentLength. ok is false when a fibre's ends could not be
    // aligned for periodicity; message holds the thread type's lay note.
    std::vector<std::unique_ptr<GeneralFiberTAD>> createObjects(double segmentLength, double voxelLength,
                                                               QString& message, bool& ok);

private:
    CubicSpline heightCurve;
    CubicSpline lateralCurve;
    std::string name;
    unsigned axis = 0;
    unsigned crossAxis = 0;
    ThreadType threadType;
    double broadening = 0.0;
    double period = 0.0;
    std::vector<ThreadPoint> controlPoints;
    std::vector<ThreadPoint> curvePoints;
    ThreadPointEdits pointEdits;
};

}  // namespace tessaro
