#pragma once

#include "tools/fftsolver/input/XmlNode.h"

#include <string>

namespace tessaro::fft {

// The parsed parameter file as the keyword tables see it: its top node.
using ParameterFile = XmlNode;

// Reads the deck: an ".xml" file gives the element named rootTag (or, when
// there is none, the document node); a ".pde" key/value text gives a tree
// below a node "kestrane", one node per ':'-separated key name and the value
// as its text (lines holding '#' are comments; the first of repeated keys
// wins on reading). Fatal input errors: a deck of another extension, a
// ".pde" that cannot be opened ("<path> can not be opened"), an XML file the
// reader refuses (exit code 255), a ".pde" key of more than kMaxNestingDepth
// names. A ".pde" may also come in a settings map's block form: lines "<name>"
// and "</name>" around key lines, which then read as "name:key".
ParameterFile openParameterFile(const std::string& path, const std::string& rootTag);
// The tree of a key/value text, as openParameterFile builds it from a file;
// refusals name the source.
ParameterFile parseKeyValueDeck(const std::string& text, const std::string& sourceName = "the deck");

// The text of the parameter at the '/'-separated path below the root. A
// missing element gives the default when optional is set; otherwise
// "Problem reading the parameter <path>" goes to standard error and the text
// is empty (reading goes on). An element with children gives the first text
// of the last child named exactly valueName or valuesName that has one (empty
// when none has); an element without children its first text.
std::string readParameter(const ParameterFile& root, const std::string& path, bool optional,
                          const std::string& defaultText, const std::string& valueName,
                          const std::string& valuesName);

}  // namespace tessaro::fft
