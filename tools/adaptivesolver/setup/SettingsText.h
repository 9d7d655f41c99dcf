#pragma once

#include <string>
#include <vector>

namespace tessaro::Ramix {

// "<name>value</name>".
std::string tagged(const std::string& name, const std::string& value);
// The count element (name + "s") first, then name1, name2, ...
std::string taggedList(const std::string& name, const std::vector<std::string>& items);
// The selected items numbered name1, name2, ... in list order, then the count element.
std::string taggedSelection(const std::string& name, const std::vector<bool>& selected,
                            const std::vector<std::string>& items);

}  // namespace tessaro::Ramix
