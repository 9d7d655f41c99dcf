/*
 * Produces objects by loading a combined object from a tad-file and giving each copy a drawn size,
 * place and frame. prepareDomain opens the file once to report a missing or unsuitable one early,
 * and createObject opens it again for each object, so the file must stay in place while objects
 * are generated. createObject also remembers the longest domain side, from which placeObject
 * derives its margin when it moves an object later.
 */
#include "generators/objectgenerators/CombinedGenerator.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"

#include <QFileInfo>

#include <algorithm>

namespace tessaro {

namespace {

constexpr int kReadMode = 1;

// The first object of the file, or null when the file cannot be opened.
std::unique_ptr<BaseTAD> readFirstObject(const QString& path, bool& opened, QString& openError)
{
    TadFile file(path);
    opened = file.open(kReadMode, PresentRelease);
    // The flag separates a file that cannot be opened from one whose first object is null or of
    // another type; openError is written only in the first case.
    if (!opened) {
        openError = file.getErrorMessage();
        return nullptr;
    }
    std::unique_ptr<BaseTAD> object = file.readObject(0);
    file.close();
    return object;
}

// Null counts as not combined, so callers need just this one test after a successful open.
bool isCombined(const BaseTAD* object)
{
    return object && object->typeName() == QLatin1String("CombinedObject");
}

}  // namespace

CombinedGenerator::CombinedGenerator(int variant) : m_variant(variant)
{
    // With factor 1 the stored object keeps its size until other settings are given.
    scale.setConstant(1.0);
}

CombinedGenerator::~CombinedGenerator() = default;

QString CombinedGenerator::name() const
{
    return QStringLiteral("CombinedGenerator");
}

void CombinedGenerator::setFileName(const QString& name)
{
    m_fileName = name;
    // The path is resolved against the working directory at the time of this call, so a later
    // change of directory does not redirect the reads. The name as given is kept for writeToMap.
    m_absolutePath = QFileInfo(name).absoluteFilePath();
}

std::unique_ptr<BaseTAD> CombinedGenerator::createObject(const Domain& domain)
{
    bool opened = false;
    QString openError;
    std::unique_ptr<BaseTAD> object = readFirstObject(m_absolutePath, opened, openError);
    if (!opened) {
        logDebug("Could not read tad-file!\n");
        return nullptr;
    }
    if (!isCombined(object.get()))
        return nullptr;
    const Vec3<double> ref = object->position();
    // Brings the position stored in the file to the origin first, so the scaling below does not
    // depend on where the object lay in the file.
    object->translate({-ref.x, -ref.y, -ref.z});

    const Vec3<double> L = domain.lengths();
    m_largestLength = std::max({L.x, L.y, L.z});
    // The margin comes from the domain, not from the object: sides 1, 2 and 4 give a margin of 8.
    center.setDomain(&domain, 2.0 * m_largestLength);
    const Vec3<double> c = center.draw();
    const Vec3<double> p = object->position();
    const double f = scale.draw();
    Vec3<double> a1, a2, a3;
    orientation.draw(a1, a2, a3);
    object->scale(f);
    object->translate({c.x - p.x, c.y - p.y, c.z - p.z});
    // Rotating last and about the object's own position turns it in place; another pivot would
    // carry it away from the drawn centre.
    object->rotate(a1, a2, a3, true, object->position());
    return object;
}

// Changes the position only; scale and frame stay as createObject left them. The centre is drawn
// before the type test, so a draw is used up even when false is returned.
bool CombinedGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    center.setDomain(&domain, 2.0 * m_largestLength);
    const Vec3<double> c = center.draw();
    if (!dynamic_cast<CombinedObjectTAD*>(&object))
        return false;
    const Vec3<double> p = object.position();
    object.translate({c.x - p.x, c.y - p.y, c.z - p.z});
    return true;
}

bool CombinedGenerator::readFromMap(SettingsMap& map, int release)
{
    generator::inBlock(map, QStringLiteral("ScaleDistribution"), [&] { scale.read(map); });
    if (release < Release2015 || m_variant == 0)
        generator::inBlock(map, keys::CenterDistribution, [&] { center.read(map, release); });
    // Older maps are not asked for an orientation block; their objects are turned isotropically,
    // whatever type was set before.
    if (release >= Release2014)
        generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.read(map, release); });
    else
        orientation.type = OrientationDistribution::Isotropic;
    // Goes through setFileName so that the absolute path always matches the name.
    setFileName(map.getString(keys::FileName));
    return true;
}

bool CombinedGenerator::writeToMap(SettingsMap& map)
{
    map.put(keys::Type, name());
    generator::inBlock(map, QStringLiteral("ScaleDistribution"), [&] { scale.write(map); });
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.write(map); });
    if (m_variant == 0)
        generator::inBlock(map, keys::CenterDistribution, [&] { center.write(map); });
    map.put(keys::FileName, m_fileName);
    return true;
}

bool CombinedGenerator::checkDistributions()
{
    return orientation.checkType(errorText);
}

// Loads the object only to test it and then discards it. A failed open and a wrong object type get
// separate messages, the first with the file's own error text.
bool CombinedGenerator::prepareDomain(const Domain& domain)
{
    if (!scale.checkPositive(QStringLiteral("Scale"), errorText))
        return false;
    if (m_variant == 0 && !center.check(QStringLiteral("Center"), errorText, domain))
        return false;
    bool opened = false;
    QString openError;
    std::unique_ptr<BaseTAD> object = readFirstObject(m_absolutePath, opened, openError);
    if (!opened) {
        errorText = QStringLiteral("Could not open .tad file '") + m_absolutePath
                    + QStringLiteral("' of CombinedObject:\n") + openError;
        return false;
    }
    if (!isCombined(object.get())) {
        errorText = QStringLiteral("The object in the tad-file must be of the type CombinedObject.");
        return false;
    }
    return true;
}

// Places no demand on the object's size, so any domain passes and the message is left untouched;
// the same holds for the maximal check.
bool CombinedGenerator::checkMinimalSize(const Domain&, QString&)
{
    return true;
}

bool CombinedGenerator::checkMaximalSize(const Domain&, bool, int, QString&)
{
    return true;
}

bool CombinedGenerator::hasInnerMaterial() const
{
    return false;
}

}  // namespace tessaro
