/*
 * Declares a straight fibre that owns its cross-section profile and stores, for each end, a type
 * and a cutting plane. It can be built from two end points or from a centre, a direction and a
 * length. Members exist for both forms, so a change to one has to reach the other. The general
 * fibre in this document builds its chain from these segments and edits them in place: it
 * stretches one with setEndPoint() and turns ends into CuttingPlane where two segments meet.
 */
#pragma once

#include "structure/fibres/FiberProfile.h"
#include "structure/objects/FiberBaseTAD.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace tessaro {

// How a straight fibre or fibre chain ends.
enum FiberEndType : int
{
    // The end types travel as plain int through constructors, setters and members, so the compiler
    // does not stop a number outside 0 to 2.
    Flat = 0,
    CuttingPlane = 1,
    Rounded = 2
};

// "CuttingPlane" or "1" and "Rounded" or "2"; every other text is Flat.
int fiberEndTypeFromText(const QString& text);
QString fiberEndTypeName(int type);

// A straight fibre segment between two end points, each end flat, cut by a
// plane or rounded. Also the segment of the polyline fibres.
class FiniteFiberTAD : public FiberBaseTAD
{
public:
    // Takes over the profile; the caller's pointer is empty afterwards.
    FiniteFiberTAD(const Vec3<double>& point1, const Vec3<double>& point2, int endType1, int endType2,
                   std::unique_ptr<FiberProfile> profile);
    FiniteFiberTAD(const Vec3<double>& center, const Vec3<double>& direction, double length, int endType1,
                   int endType2, std::unique_ptr<FiberProfile> profile);
    FiniteFiberTAD(const QString& profileName, bool general);
    ~FiniteFiberTAD() override;

    QString typeName() const override;
    Vec3<double> position() const override;
    bool contains(const Vec3<double>& p) const override;
    bool readFromMap(SettingsMap& map, QString& errorText) override;
    bool writeToMap(SettingsMap& map) const override;
    std::unique_ptr<BaseTAD> clone() const override;
    double radius() const override;
    bool isResizable() const override;
    void translate(const Vec3<double>& v) override;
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
    // Circular and rectangular constant profiles as solid-model records.
    bool canWriteSolidModel() const override;
    bool writeSolidModel(unsigned long body, unsigned long first, unsigned long& next,
                         std::FILE* file) const override;
    bool hasVolume() const override;
    bool orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const override;
    // Answers without asking the profile or a point; whether a given point has an orientation is
    // told by the return value of orientationAt().
    bool providesOrientation() const override { return true; }
    bool isHollow() const override;
    std::unique_ptr<BaseTAD> makeFilledObject() const override;
    bool canGrow() const override;
    void grow(double d) override;
    Vec3<double> direction() const override;
    // Length plus what the end caps reach beyond the end points.
    double axialExtent() const override;
    void setPosition(const Vec3<double>& p) override;

    // Returned by value, so changing the result does not move the fibre; use setStartPoint() for
    // that.
    Vec3<double> getStartPoint() const { return m_point1; }
    Vec3<double> getEndPoint() const { return m_point2; }
    Vec3<double> getCuttingPlane1() const { return m_cuttingPlanes[0]; }
    Vec3<double> getCuttingPlane2() const { return m_cuttingPlanes[1]; }
    void setStartPoint(const Vec3<double>& p);
    void setEndPoint(const Vec3<double>& p);
    // Stored as given, not normalised.
    void setCuttingPlane1(const Vec3<double>& n);
    void setCuttingPlane2(const Vec3<double>& n);
    // Stores the number and nothing else. A caller that turns an end into CuttingPlane has to
    // provide the plane as well, as appendFibre() does by calling updateJointPlanes() after its
    // changes.
    void setEndType1(int type) { m_endType1 = type; }
    void setEndType2(int type) { m_endType2 = type; }
    int endType1() const { return m_endType1; }
    int endType2() const { return m_endType2; }
    double length() const { return m_length; }
    void setProfile(std::unique_ptr<FiberProfile> profile);
    // The reference belongs to the fibre. Do not keep it across setProfile(), which hands the
    // fibre a new profile.
    const FiberProfile& profile() const { return *m_profile; }
    FiberProfile& profile() { return *m_profile; }
    // Makes the cutting-plane normals point away from the fibre.
    void orientCuttingPlanes();

private:
    void deriveFromEndPoints();
    void endPointsFromCenter();

    Vec3<double> m_point1;
    Vec3<double> m_point2;
    int m_endType1 = Flat;
    int m_endType2 = Flat;
    // Index 0 belongs to end 1 and index 1 to end 2. The defaults point away from a fibre lying
    // along the default axis (1, 0, 0).
    std::array<Vec3<double>, 2> m_cuttingPlanes{Vec3<double>(-1, 0, 0), Vec3<double>(1, 0, 0)};
    double m_length = 0.0;
    Vec3<double> m_axis{1, 0, 0};
    Vec3<double> m_center;
    // Sole owner, which rules out the implicit copy constructor; duplicates are made with clone().
    std::unique_ptr<FiberProfile> m_profile;
    double m_capCosine1 = 0.0;
    double m_capCosine2 = 0.0;
};

}  // namespace tessaro
