#pragma once

#include "tools/fftsolver/input/Keywords.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::fft {

// False exactly for "false", "False", "FALSE" and "0".
bool textIsNotFalse(const std::string& text);

// A deck value that was read but that the key does not allow: the key, the
// value as found and what the key expects.
struct InvalidDeckValue
{
    std::string key;
    std::string found;
    std::string expected;
};

// The few parameters of the analytic-approximation build under their
// solver-side names: modulus unit, volume fractions (normalised to the sum
// 1 unless they sum to 0), analytic-object file, matrix colour, verbose
// flag, effective matrix file and thread count.
class KeywordsAF : public Keywords
{
public:
    KeywordsAF();
    explicit KeywordsAF(const ParameterFile& deck);
    ~KeywordsAF() override = default;

    void setKeyNames();
    void read(const ParameterFile& deck);
    void print(std::ostream& out) const;
    // Whether the material check demands linear, transversely isotropic laws.
    virtual bool needsVoigtReussBounds() const { return true; }

    // The required keys the deck did not hold, in reading order; each was
    // reported on standard error when it was read.
    const std::vector<std::string>& missingKeys() const { return m_missingKeys; }
    // The values read that the estimates cannot use (volume fractions that
    // are not all finite numbers of 0 or more, or that sum to 0); they are
    // converted as the table converts them all the same.
    const std::vector<InvalidDeckValue>& invalidValues() const { return m_invalidValues; }

    std::string volumeFractionsKey;
    std::vector<double> volumeFractions;
    std::string inputTadFileKey;
    std::string inputTadFile;
    std::string matrixColorKey;
    std::int32_t matrixColor = 0;

    std::string modulusUnit() const { return m_eModulUnit.value; }
    std::string effectiveMatrixFileName() const { return m_effectiveMatrixFilename.value; }
    std::int32_t threadCount() const { return m_nThreads.value; }

protected:
    std::string readRequired(const ParameterFile& deck, const std::string& key);

    std::vector<std::string> m_missingKeys;
    std::vector<InvalidDeckValue> m_invalidValues;
};

// The product deck's names of the same table plus the method list: which
// of "Voigt", "Reuss", "Mori-Tanaka" and "IDD" to compute.
class KeyWordsTessaroAF : public KeywordsAF
{
public:
    KeyWordsTessaroAF();
    explicit KeyWordsTessaroAF(const ParameterFile& deck);
    ~KeyWordsTessaroAF() override = default;

    void setKeyNames();
    void renameBaseKeys();
    void read(const ParameterFile& deck);
    void print(std::ostream& out) const;

    bool useVoigt() const { return methods[0].second; }
    bool useReuss() const { return methods[1].second; }
    bool useMoriTanaka() const { return methods[2].second; }
    bool useIDD() const { return methods[3].second; }
    bool useAnyMethod() const { return useVoigt() || useReuss() || useMoriTanaka() || useIDD(); }
    bool needsVoigtReussBounds() const override { return useVoigt() || useReuss(); }

    std::string methodListKey;
    std::vector<std::string> methodList;
    std::vector<std::pair<std::string, bool>> methods;
};

}  // namespace tessaro::fft
