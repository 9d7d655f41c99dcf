#pragma once

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/randomstructure/TadCreateRules.h"
#include "generators/randomstructure/commands/TadCreateCmd.h"
#include "structure/objects/Domain.h"

#include <QString>

namespace tessaro::testing {

// Short straight circular fibres of one diameter and length, isotropic and
// overlapping, to a solid volume percentage of an n^3 periodic cube of 1 um
// voxels (material 1), from a fixed seed: the flow tests' and benchmarks'
// fibre structure, made by the fibre generator as the desktop runs it.
struct FibreDeck {
    int edge = 64;
    double diameter = 6e-6;
    double length = 60e-6;
    int seed = 2017;
    double maximalTime = 60.0;
    double specificWeight = 2.58;
    double solidPercent = 10.0;
};

inline SettingsMap fibreGeneratorSettings(const FibreDeck& deck)
{
    SettingsMap map;
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, deck.edge, deck.edge, deck.edge, 1e-6, {true, true, true});
    domain.write(map, Release2017, QStringLiteral("Domain"));
    map.put(QStringLiteral("MaximalTime"), deck.maximalTime);
    map.put(QStringLiteral("OverlapMode"), QStringLiteral("AllowOverlap"));
    map.put(QStringLiteral("StoppingCriterion"), QStringLiteral("SolidVolumePercentage"));
    map.put(QStringLiteral("SolidVolumePercentage"), deck.solidPercent);
    map.put(QStringLiteral("RandomSeed"), deck.seed);
    map.put(QStringLiteral("SaveStructure"), false);
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("Fibres.tsr"));
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("MaterialID"));
    map.put(QStringLiteral("NumberOfGenerators"), 1);
    map.push(QStringLiteral("Generator1"));
    map.put(QStringLiteral("MaterialID"), 1);
    map.put(QStringLiteral("Probability"), 1.0);
    map.put(QStringLiteral("SpecificWeight"), deck.specificWeight);
    map.put(QStringLiteral("Type"), QStringLiteral("ShortCircularFiberGenerator"));
    map.put(QStringLiteral("UseDTex"), false);
    map.put(QStringLiteral("DiameterLengthCoupling"), false);
    map.put(QStringLiteral("IsRounded"), false);
    map.put(QStringLiteral("CenterDistribution:Type"), 0);
    map.put(QStringLiteral("DiameterDistribution:Type"), 0);
    map.put(QStringLiteral("DiameterDistribution:Value"), deck.diameter);
    map.put(QStringLiteral("LengthDistribution:Type"), 0);
    map.put(QStringLiteral("LengthDistribution:Value"), deck.length);
    map.put(QStringLiteral("OrientationDistribution:Type"), QStringLiteral("Isotropic"));
    map.pop(QStringLiteral("Generator1"));
    return map;
}

// Generates the structure into the core, replacing its structure and
// objects; the command's message in error when it fails.
inline bool generateFibreStructure(const FibreDeck& deck, QString& error)
{
    TS::instance().deleteVG();
    TS::instance().clearTAD();
    TadCreateCmd cmd(int(TadCreateVariant::Nemavo));
    SettingsMap map = fibreGeneratorSettings(deck);
    const bool ok = cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions()
                    && cmd.adjustParameters() && cmd.run();
    error = ok ? QString() : cmd.getErrorMessage();
    if (ok && TS::instance().getVG() == nullptr) {
        error = QStringLiteral("fibre generation left no structure");
        return false;
    }
    return ok;
}

}  // namespace tessaro::testing
