#pragma once

#include "structure/fibres/FiberChainTAD.h"

namespace tessaro {

// A bent fibre of constant cross-section: every segment carries a copy of one
// profile. For profiles with an orientation the cross-section is carried from
// segment to segment, turning at each joint only as much as the joint turns.
class CurvedFiberTAD : public FiberChainTAD
{
public:
    // Cutting planes (-1,0,0) and (1,0,0); the profile is adopted unchanged.
    CurvedFiberTAD(int endType1, int endType2, std::unique_ptr<FiberProfile> profile);
    // The profile made by the profile factory with its general flag off;
    // cutting planes zero.
    CurvedFiberTAD(int endType1, int endType2, const QString& profileName);
    // Both ends flat, the profile as the factory makes it.
    explicit CurvedFiberTAD(const QString& profileName);

    QString typeName() const override;
    bool readFromMap(SettingsMap& map, QString& errorText) override;
    bool writeToMap(SettingsMap& map) const override;
    std::unique_ptr<BaseTAD> clone() const override;
    double radius() const override;
    std::unique_ptr<BaseTAD> makeFilledObject() const override;

    void addSegment(const Vec3<double>& start, const Vec3<double>& end);
    void addSegment(const Vec3<double>& center, const Vec3<double>& direction, double length);
    void prependSegment(const Vec3<double>& start, const Vec3<double>& end);
    void prependSegment(const Vec3<double>& center, const Vec3<double>& direction, double length);
    void setProfile(std::unique_ptr<FiberProfile> profile);
    // Merges neighbouring segments that are short or nearly collinear (angle
    // in degrees); true when at least one pair was merged.
    bool coarsen(double minLength, double maxAngle, bool useLength, bool useAngle);

protected:
    bool carriesOrientation() const override;

private:
    std::unique_ptr<CurvedFiberTAD> rebuilt(std::unique_ptr<FiberProfile> profile) const;
};

}  // namespace tessaro
