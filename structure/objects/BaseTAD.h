#pragma once

#include "core/settings/Vec3.h"
#include "structure/objects/Polygon.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace tessaro {

class SettingsMap;

// The interface of every analytic object: a body given by a few parameters.
// Objects carry no material ID; their owners keep the IDs beside them.
//
// position, contains, radius, typeName and orientationAt only read and are
// called from several voxelization threads at once; everything else runs on
// one thread at a time. Operations that return a new object hand it over.
class BaseTAD
{
public:
    virtual ~BaseTAD();

    virtual QString typeName() const = 0;
    virtual Vec3<double> position() const = 0;
    // Inside test; the boundary rule is the class's own.
    virtual bool contains(const Vec3<double>& p) const = 0;
    // Reads the parameters at the map's current prefix. A missing or bad key
    // appends a message beginning with a blank to errorText and gives false.
    virtual bool readFromMap(SettingsMap& map, QString& errorText) = 0;
    // Writes "Type" and the parameters at the map's current prefix.
    virtual bool writeToMap(SettingsMap& map) const = 0;
    virtual std::unique_ptr<BaseTAD> clone() const = 0;
    // A size measure; for compact objects the radius of an enclosing sphere
    // about position.
    virtual double radius() const = 0;
    virtual bool isResizable() const;
    virtual void translate(const Vec3<double>& v);
    // Multiplies the sizes by factor about the object's own position.
    virtual void scale(double factor);
    // a1, a2, a3 are the images of the x, y and z unit vectors. With inPlace
    // the object turns about its own position, otherwise about centre.
    virtual void rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                        const Vec3<double>& centre);
    // reason is written only when the answer is false.
    virtual bool canTriangulate(QString& reason) const;
    virtual void triangulate(PolygonList& list, unsigned resolution) const;
    // The writers answer false when the stream reports a failed write.
    virtual bool canWriteVrml() const;
    virtual bool writeVrml(std::FILE* file, double red, double green, double blue, unsigned resolution,
                           double scale) const;
    virtual bool canWriteSolidModel() const;
    // Writes the records numbered first, first + 1, ...; next is the first
    // number not used.
    virtual bool writeSolidModel(unsigned long body, unsigned long first, unsigned long& next,
                                 std::FILE* file) const;
    virtual bool canWriteBeam() const;
    virtual bool writeBeam(unsigned fibreNumber, std::uint32_t& nextNode, std::FILE* file,
                           const QString& materialName) const;
    virtual bool isJointed() const;
    virtual double deformationEnergy(bool& ok) const;
    virtual bool hasVolume() const;
    // z-x-z Euler angles of the object's local axes at p when p is inside;
    // otherwise all three are 0 and the answer is false.
    virtual bool orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const;
    // Whether the type has local axes that orientationAt can report.
    virtual bool providesOrientation() const { return false; }
    virtual bool isHollow() const;
    // The body that fills a hollow object's outer surface; null otherwise.
    virtual std::unique_ptr<BaseTAD> makeFilledObject() const;
    virtual bool canGrow() const;
    // Enlarges the object by the thickness d.
    virtual void grow(double d);

    // Process-wide: objects write their sizes under the diameter keys (twice
    // the radius) instead of the radius keys. On at start-up, as in the
    // built-in defaults; the analytic-object file's setting is this flag.
    static bool useDiameter();
    static void setUseDiameter(bool on);

protected:
    BaseTAD() = default;
    BaseTAD(const BaseTAD&) = default;
    BaseTAD& operator=(const BaseTAD&) = default;
};

}  // namespace tessaro
