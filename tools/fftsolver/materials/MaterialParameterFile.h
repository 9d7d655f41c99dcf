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

// Reads a ".cff" material parameter file into a tree of material blocks: a
// top element "Material" with one child "Material<n>" per material number n,
// in order of first mention, holding Type, MaterName, MaterNumber and
// MaterialParameters. Lines of other than two space-separated tokens are
// skipped. Anything else the file cannot mean (an unknown keyword, a material
// number outside 0 to 255, an unknown type word, a names line without its
// values line or with a different count) is a fatal input error naming the
// file and line, what was found and what was expected.
XmlNode readMaterialParameterFile(const std::string& path);

}  // namespace tessaro::fft
