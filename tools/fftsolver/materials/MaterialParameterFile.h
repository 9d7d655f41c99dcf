#pragma once

#include "tools/fftsolver/input/XmlNode.h"

#include <string>
#include <vector>

namespace tessaro::fft {

// Element names of a material block.
inline constexpr const char* kMaterialElement = "Material";
inline constexpr const char* kMaterialNameElement = "MaterName";
inline constexpr const char* kMaterialNumberElement = "MaterNumber";
inline constexpr const char* kMaterialTypeElement = "Type";
inline constexpr const char* kMaterialParametersElement = "MaterialParameters";

// A type word of a ".cff" file and the law code it stands for.
struct CffTypeWord
{
    const char* word;
    const char* code;
};

// The type words in the order they are tested; a longer word comes before
// the shorter word it contains.
const std::vector<CffTypeWord>& cffTypeWords();

}  // namespace tessaro::fft
