#pragma once

#include "structure/fibres/FiberChainTAD.h"

namespace tessaro {

// A bent fibre whose cross-section may change along its length: every
// segment owns a profile of its own. The fibre's profile is the default
// cross-section (general flag on) from which read and split segments are made.
class GeneralFiberTAD : public FiberChainTAD
{
public:
    GeneralFiberTAD(int endType1, int endType2, std::unique_ptr<FiberProfile> profile);
    GeneralFiberTAD(int endType1, int endType2, const QString& profileName);
    explicit GeneralFiberTAD(const QString& profileName);

    QString typeName() const override;
    bool readFromMap(SettingsMap& map, QString& errorText) override;
    bool writeToMap(SettingsMap& map) const override;
    std::unique_ptr<BaseTAD> clone() const override;
    std::unique_ptr<BaseTAD> makeFilledObject() const override;
    // Also refused when a segment's profile does not continue into the next.
    bool canTriangulate(QString& reason) const override;

    void addSegment(const Vec3<double>& start, const Vec3<double>& end, std::unique_ptr<FiberProfile> profile);
    void prependSegment(const Vec3<double>& start, const Vec3<double>& end, std::unique_ptr<FiberProfile> profile);
    // Joins the other fibre's segments to this one's end; the other is left
    // without segments.
    void appendFibre(GeneralFiberTAD& other);
    // As the curved fibre's coarsening, also keeping pairs whose profile
    // orientation twists by maxTwist degrees or more.
    bool coarsen(double minLength, double maxAngle, double maxTwist, bool useLength, bool useAngle, bool useTwist);

protected:
    bool carriesOrientation() const override;
};

}  // namespace tessaro
