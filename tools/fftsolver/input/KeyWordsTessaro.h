#pragma once

#include "tools/fftsolver/input/KeywordsElasticity.h"

#include <string>
#include <vector>

namespace tessaro::fft {

// The keyword table of a deck written by the desktop application: the base
// tables' settings read under the deck's own key paths ("input/StoppingTolerance"
// for "input/Solution/ConvergenceCriterion", ...), plus the output switches
// and the method list. Settings the deck does not rename keep their internal
// paths. One table per run, built on the main thread before any worker runs.
class KeyWordsTessaro : public KeywordsElasticity
{
public:
    // The internal key paths and the own keys; nothing is read.
    KeyWordsTessaro();
    // deckName names the deck in the texts of refused values.
    explicit KeyWordsTessaro(const ParameterFile& deck, const std::string& deckName = {});

    bool writeVtk() const override { return m_writeSolutionVtk.value; }
    bool writeZur() const override { return m_writeZurFile.value; }
    // The bounds are computed when asked for and "Voigt" or "Reuss" is a method.
    bool getVoigtReussBounds() const override;

    void setOwnKeys();
    // Points the renamed base settings at their deck keys.
    void setDeckKeys();
    void readParameters(const ParameterFile& deck);
    // The base values under whatever key paths are set.
    void readBaseParameters(const ParameterFile& deck);
    // The own block, then the base tables' echo.
    void printParameters(std::ostream& out) const;

    bool usesMethodVox() const { return m_vox.second; }
    bool usesMethodVoigt() const { return m_voigt.second; }
    bool usesMethodReuss() const { return m_reuss.second; }
    std::vector<std::string> getMethodList() const { return m_methodList.words; }

private:
    FlagKey m_writeZurFile;
    FlagKey m_writeSolutionVtk;
    WordListKey m_methodList;
    std::pair<std::string, bool> m_vox, m_voigt, m_reuss;
};

}  // namespace tessaro::fft
