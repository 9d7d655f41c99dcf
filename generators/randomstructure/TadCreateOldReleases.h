#pragma once

#include <QString>

#include <memory>

namespace tessaro {

class SettingsMap;

// Makes a generation parameter set of a release before 2017 readable with the
// present keys: while the object lives, the map holds the present keys that
// the older ones stand for; the destructor gives the map back exactly as it
// was, so reading the same set twice converts it twice from the same source
// (values such as a specific weight in kg/m^3 would otherwise be divided
// again). Map errors recorded while reading stay.
//
// Generator blocks, the domain block and the remove-overlap block keep their
// own older keys: their readers convert them, given the release (sets before
// 2014 had no remove-overlap options, so their block is dropped). Only the
// material number of a generator becomes its bit ID here, and the specific
// weight of a paper fibre type becomes g/cm^3.
//
// Construct it at the map's prefix of the command block before the first key
// is read, with the release of the set and the command variant
// (TadCreateVariant).
class OlderTadCreateParameters
{
public:
    OlderTadCreateParameters(SettingsMap& map, int release, int variant);
    ~OlderTadCreateParameters();
    OlderTadCreateParameters(const OlderTadCreateParameters&) = delete;
    OlderTadCreateParameters& operator=(const OlderTadCreateParameters&) = delete;

    // False when the set cannot be read in this release; errorText says why.
    bool converted() const { return m_errorText.isEmpty(); }
    QString errorText() const { return m_errorText; }

private:
    void convert(int release, int variant);

    SettingsMap& m_map;
    std::unique_ptr<SettingsMap> m_original;
    QString m_errorText;
};

} // namespace tessaro
