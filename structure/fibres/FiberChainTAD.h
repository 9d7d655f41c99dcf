#pragma once

#include "structure/fibres/FiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/objects/ListBaseTAD.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace tessaro {

// What the curved and the general fibre share: a chain of straight segments
// meeting in mitred joints, with the end types and end planes of the chain,
// the chain edits and the bending energies.
class FiberChainTAD : public ListBaseTAD
{
public:
    ~FiberChainTAD() override;

    bool contains(const Vec3<double>& p) const override;
    // The fibre's own profile is scaled too, so that what is saved is the
    // scaled fibre.
    void scale(double factor) override;
    void rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                const Vec3<double>& centre) override;
    bool canTriangulate(QString& reason) const override;
    void triangulate(PolygonList& list, unsigned resolution) const override;
    bool canWriteVrml() const override;
    bool writeVrml(std::FILE* file, double red, double green, double blue, unsigned resolution,
                   double scale) const override;
    bool canWriteBeam() const override;
    bool writeBeam(unsigned fibreNumber, std::uint32_t& nextNode, std::FILE* file,
                   const QString& materialName) const override;
    bool isJointed() const override;
    double deformationEnergy(bool& ok) const override;
    bool hasVolume() const override;
    bool orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const override;
    bool providesOrientation() const override { return true; }
    bool isHollow() const override;
    bool canGrow() const override;
    void grow(double delta) override;

    // --- chain ---
    void removeFirstSegment();
    void removeLastSegment();
    int numberOfSegments() const { return static_cast<int>(objects.size()); }
    const FiniteFiberTAD& segment(int i) const { return static_cast<const FiniteFiberTAD&>(*objects[i]); }
    std::vector<Vec3<double>> getPoints() const;
    int setPoints(const std::vector<Vec3<double>>& points);
    std::vector<Vec3<double>> getDirections() const;
    std::vector<Vec3<double>> getStartPerpendiculars() const;
    std::vector<Vec3<double>> getEndPerpendiculars() const;
    void setStartPerpendiculars(const std::vector<Vec3<double>>& vectors);
    void setEndPerpendiculars(const std::vector<Vec3<double>>& vectors);
    const FiberProfile& profile() const { return *m_profile; }
    void setEndType1(int type);
    void setEndType2(int type);
    int endType1() const { return m_endType1; }
    int endType2() const { return m_endType2; }
    void setCuttingPlane1(const Vec3<double>& normal);
    void setCuttingPlane2(const Vec3<double>& normal);
    void splitSegment(int index, const Vec3<double>& point);
    void propagateOrientation();
    void updateOrientations();
    double bendingEnergy(bool& withinLimit) const;

    // --- chain editing ---
    void updateJointPlanes();
    // Moves chain point index by delta; the other points are dragged along
    // with unchanged segment lengths.
    void movePoint(int index, const Vec3<double>& delta);
    void storeRestAngles();
    void setRestAngles(const std::vector<double>& angles);
    const std::vector<double>& restAngles() const { return m_restAngles; }

    double maxBendAngle() const { return m_maxBendAngle; }
    void setMaxBendAngle(double degrees) { m_maxBendAngle = degrees; }
    double bendStiffness() const { return m_bendStiffness; }
    void setBendStiffness(double stiffness) { m_bendStiffness = stiffness; }

protected:
    FiberChainTAD(int endType1, int endType2, std::unique_ptr<FiberProfile> profile);

    // Whether the profile orientation is carried down the chain (curved
    // fibres) or every segment keeps its own (general fibres).
    virtual bool carriesOrientation() const = 0;
    FiniteFiberTAD& seg(int i) { return static_cast<FiniteFiberTAD&>(*objects[i]); }
    void appendSegment(std::unique_ptr<FiniteFiberTAD> s);
    void prependBuilt(std::unique_ptr<FiniteFiberTAD> s);
    // Reading the keys of the chain itself up to the points; false with the
    // message when one is missing.
    bool readChainKeys(SettingsMap& map, QString& errorText, int& n);
    void writeChainKeys(SettingsMap& map) const;
    // What follows when segment i has absorbed its successor: the joint
    // planes on both sides and, at the chain end, the chain's end plane or
    // end type.
    void finishMerge(int i);
    // The cross-section the beam export checks and writes.
    const FiberProfile& beamProfile() const;

    int m_endType1 = Flat;
    int m_endType2 = Flat;
    std::array<Vec3<double>, 2> m_cuttingPlanes{Vec3<double>(-1, 0, 0), Vec3<double>(1, 0, 0)};
    std::unique_ptr<FiberProfile> m_profile;
    double m_maxBendAngle = 45.0;
    // Rest bending angle of each joint, radians; index i - 1 for joint i.
    mutable std::vector<double> m_restAngles;
    double m_bendStiffness = 0.0;
};

}  // namespace tessaro
