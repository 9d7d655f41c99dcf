#pragma once

#include <QString>

#include <memory>

namespace tessaro {

class SettingsMap;

// A deposit model: turns a voxel's deposit volume fraction and material ID
// into its flow resistivity (a Brinkman coefficient, kg/s/m^3, 0 for none)
// and into the material the tracker and the flow solver see (14 when the
// deposit clogs it). Voxel indices x, y, z; only some models use z.
// The operations are pure: they are called once per voxel by the field and
// file writers.
class ResistivityModel
{
public:
    virtual ~ResistivityModel();

    // A model by type name (case sensitive), null for an unknown one. Its
    // values come from readParameters.
    static std::unique_ptr<ResistivityModel> create(const QString& typeName);
    // The model of the block "ResistivityModel" ("Type" and the model's
    // keys); null, with a debug line, for an unknown type.
    static std::unique_ptr<ResistivityModel> fromMap(SettingsMap& map, int version);

    virtual QString name() const = 0;
    virtual void writeParameters(SettingsMap& map, int version) const = 0;
    virtual void readParameters(SettingsMap& map, int version) = 0;
    virtual double resistivity(int x, int y, int z, int material, double fraction) const = 0;
    virtual int collisionState(int x, int y, int z, int material, double fraction) const = 0;
    virtual int flowState(int x, int y, int z, int material, double fraction) const = 0;
    virtual double maxFraction(int x, int y, int z, int material) const = 0;
    virtual double minFraction(int x, int y, int z, int material) const = 0;
    virtual double rhoMaxCake() const = 0;
    virtual double rhoMinCake() const = 0;
    virtual double rhoMaxDepth() const = 0;
    virtual double rhoMinDepth() const = 0;
    virtual bool requiresBrinkman() const = 0;

    // The deposit material: a clogged voxel carries it.
    static constexpr int kDepositMaterial = 14;
};

}  // namespace tessaro
