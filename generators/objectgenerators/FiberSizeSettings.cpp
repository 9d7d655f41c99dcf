#include "generators/objectgenerators/FiberSizeSettings.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/objectgenerators/FiberProfileSettings.h"
#include "generators/objectgenerators/TADGenerator.h"

#include <vector>

namespace tessaro {

void FiberSizeSettings::readSizes(SettingsMap& map)
{
    useDtex = map.getBool(keys::UseDTex);
    coupled = map.getBool(QStringLiteral("DiameterLengthCoupling"));
    if (useDtex) {
        specificWeight = map.getDouble(keys::SpecificWeight);
        if (coupled) {
            generator::inBlock(map, QStringLiteral("DTexLengthDistribution"), [&] { dtexLength.read(map); });
        } else {
            generator::inBlock(map, keys::DTexDistribution, [&] { dtex.read(map); });
            generator::inBlock(map, keys::LengthDistribution, [&] { length.read(map); });
        }
    } else if (coupled) {
        generator::inBlock(map, QStringLiteral("DiameterLengthDistribution"), [&] { diameterLength.read(map); });
    } else {
        generator::inBlock(map, keys::DiameterDistribution, [&] { diameter.read(map); });
        generator::inBlock(map, keys::LengthDistribution, [&] { length.read(map); });
    }
}

void FiberSizeSettings::writeSizes(SettingsMap& map) const
{
    map.put(QStringLiteral("DiameterLengthCoupling"), coupled);
    map.put(keys::UseDTex, useDtex);
    if (useDtex) {
        map.put(keys::SpecificWeight, specificWeight);
        if (coupled) {
            generator::inBlock(map, QStringLiteral("DTexLengthDistribution"), [&] { dtexLength.write(map); });
        } else {
            generator::inBlock(map, keys::DTexDistribution, [&] { dtex.write(map); });
            generator::inBlock(map, keys::LengthDistribution, [&] { length.write(map); });
        }
    } else if (coupled) {
        generator::inBlock(map, QStringLiteral("DiameterLengthDistribution"), [&] { diameterLength.write(map); });
    } else {
        generator::inBlock(map, keys::DiameterDistribution, [&] { diameter.write(map); });
        generator::inBlock(map, keys::LengthDistribution, [&] { length.write(map); });
    }
}

bool FiberSizeSettings::checkSizes(QString& errorText) const
{
    if (useDtex && coupled)
        return dtexLength.check(QStringLiteral("DTexLength"), errorText);
    if (coupled)
        return diameterLength.check(QStringLiteral("DiameterLength"), errorText);
    if (useDtex)
        return dtex.check(QStringLiteral("DTex"), errorText) && length.check(QStringLiteral("Length"), errorText);
    return diameter.check(QStringLiteral("Diameter"), errorText) && length.check(QStringLiteral("Length"), errorText);
}

bool FiberSizeSettings::checkSizeValues(const FiberProfileSettings& profile, const QString& profileType,
                                        const Domain& domain, QString& errorText) const
{
    return checkFiberSizeValues(sizeRange(profile, profileType), true, useDtex, domain, errorText);
}

FiberSizeSettings::Size FiberSizeSettings::drawSize(const FiberProfileSettings& profile, const QString& profileType)
{
    Size s;
    if (useDtex) {
        const double k = profile.dtexFactor(profileType, specificWeight);
        if (coupled) {
            std::vector<double> row;
            dtexLength.draw(row);
            s.r = row.size() > 0 ? radiusFromDtex(row[0], k) : 0.0;
            s.L = row.size() > 1 ? row[1] : 0.0;
        } else {
            s.r = radiusFromDtex(dtex.draw(), k);
            s.L = length.draw();
        }
    } else if (coupled) {
        std::vector<double> row;
        diameterLength.draw(row);
        s.r = row.size() > 0 ? row[0] / 2.0 : 0.0;
        s.L = row.size() > 1 ? row[1] : 0.0;
    } else {
        s.r = diameter.draw() / 2.0;
        s.L = length.draw();
    }
    return s;
}

FiberSizeRange FiberSizeSettings::sizeRange(const FiberProfileSettings& profile, const QString& profileType) const
{
    return fiberSizeRange(profile.dtexFactor(profileType, specificWeight), useDtex, coupled, diameter, length, dtex,
                          diameterLength, dtexLength);
}

}  // namespace tessaro
