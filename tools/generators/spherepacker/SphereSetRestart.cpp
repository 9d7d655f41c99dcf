#include "tools/generators/spherepacker/SphereSet.h"

#include "tools/generators/spherepacker/PackerSettings.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

#include <cstdio>
#include <memory>

namespace tessaro::packer {

void restoreSphereSet(SphereSet& set, PackerSettings& s)
{
    const char* textName = s.restartTextFile.c_str();
    std::FILE* file = std::fopen(textName, "r");
    if (!file)
        logError("RozoDezovaz error: Could not open restart file %s for reading\n", textName);
    // Fields that cannot be read keep their values: the marker word is not
    // compared, and missing alphas stay 0.
    char word[256] = {};
    long seed = s.randomSeed;
    std::fscanf(file, "%255s %ld %lf %lf %lf", word, &seed, &s.step, &s.scFactor, &set.bScale);
    s.randomSeed = static_cast<int>(seed);
    logDebug("rSeed = %ld, step = %lf, scFactor = %lf, bScale = %lf\n", seed, s.step, s.scFactor, set.bScale);
    for (std::uint32_t i = 0; i < set.count; ++i) {
        if (std::fscanf(file, "%lf ", &s.alpha[i]) != 1)
            break;
    }
    std::fclose(file);

    const char* tadName = s.restartTadFile.c_str();
    TadFile tad(QString::fromLocal8Bit(tadName));
    if (!tad.open(1, Release2017)) {
        logMessage("RozoDezovaz error: Could not open restart file %s for reading tad-objects\n", tadName);
        logError("RozoDezovaz error: Could not open restart file %s for reading\n", tadName);
    }
    bool found = false;
    const auto materials = tad.constituentMaterials(found);
    s.materials.assign(materials.begin(), materials.end());
    s.materialsSet = found;
    const std::unique_ptr<Domain> domain = tad.domain();
    if (!domain)
        logError("RozoDezovaz error: restart file %s holds no domain\n", tadName);
    s.materials[0] = domain->getMatrixMaterial();
    if (tad.numberOfObjects() < static_cast<int>(set.count))
        logError("RozoDezovaz error: restart file %s holds %d objects, %u spheres expected\n", tadName,
                 tad.numberOfObjects(), set.count);

    const double scale = s.scFactor * set.bScale;
    for (std::uint32_t i = 0; i < set.count; ++i) {
        const std::unique_ptr<BaseTAD> object = tad.readObject(static_cast<int>(i));
        const auto* sphere = dynamic_cast<const SphereTAD*>(object.get());
        if (!sphere)
            logError("RozoDezovaz error: object %u of restart file %s is not a sphere\n", i + 1, tadName);
        const Vec3<double> p = sphere->position();
        set.positions[i] = Vec3<double>(p.x * scale, p.y * scale, p.z * scale);
        set.radii[i] = sphere->radius() * scale;
        const int id = tad.loadObjectBlock(static_cast<int>(i));
        if (id < 0)
            logError("RozoDezovaz error: object %u of restart file %s: %s\n", i + 1, tadName,
                     tad.getErrorMessage().toLocal8Bit().constData());
        set.materials[i] = id;
    }
    tad.close();
}

} // namespace tessaro::packer
