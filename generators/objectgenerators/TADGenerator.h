#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class SettingsMap;

// An object generator: draws analytic objects of one kind from its own size,
// orientation and centre distributions. Failures leave their reason in
// errorText (operations 6, 7 and the drawing ones) or in the message of the
// size checks; nothing throws. All draws come from the global generator in the
// order each generator fixes, so a seed decides the objects.
class TADGenerator
{
public:
    virtual ~TADGenerator();

    virtual QString name() const = 0;
    // A new object owned by the caller, or null.
    virtual std::unique_ptr<BaseTAD> createObject(const Domain& domain) = 0;
    // A new position for an object of the generator's kind; its shape stays.
    virtual bool placeObject(BaseTAD& object, const Domain& domain) = 0;
    virtual bool readFromMap(SettingsMap& map, int release) = 0;
    virtual bool writeToMap(SettingsMap& map) = 0;
    virtual bool checkDistributions() = 0;
    virtual bool prepareDomain(const Domain& domain) = 0;
    virtual bool checkMinimalSize(const Domain& domain, QString& message) = 0;
    virtual bool checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message) = 0;
    virtual bool hasInnerMaterial() const = 0;

    // By the "Type" text at the map's prefix; null for an unknown name.
    static std::unique_ptr<TADGenerator> create(SettingsMap& map, int release, int variant);

    QString errorText;

protected:
    TADGenerator() = default;
};

// Side lengths: the stored ones unless the domain is given by counts. With
// planar only the two axes other than axis count (0 for another axis value).
double largestDomainLength(const Domain& domain, bool planar, int axis);
double smallestDomainLength(const Domain& domain, bool planar, int axis);
// One randomUnit draw; the last entry takes whatever the others leave. The
// list is emptied.
int drawIndexByProbability(std::vector<double>& probabilities);

namespace generator {

// sqrt(3) times the voxel length: the smallest size that surely covers a
// voxel centre.
double minimalSize(const Domain& domain);
bool isPeriodic(const Domain& domain);
// The pattern shared by the compact generators: in a periodic domain the
// largest dimension against the smallest side, otherwise the smallest
// dimension against the largest side.
bool checkMaximalDimensions(const Domain& domain, bool planar, int axis, double largest, double smallest,
                            const QString& periodicMessage, const QString& fillingMessage, QString& message);

// Reads and writes a record under its key pushed as a prefix.
template <typename Map, typename Fn>
void inBlock(Map& map, const QString& key, Fn&& fn)
{
    map.push(key);
    fn();
    map.pop(key);
}

}  // namespace generator

}  // namespace tessaro
