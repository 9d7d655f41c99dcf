#include "tools/adaptivesolver/setup/SettingsText.h"

#include <cstdint>

namespace tessaro::Ramix {

std::string tagged(const std::string& name, const std::string& value)
{
    return "<" + name + ">" + value + "</" + name + ">";
}

std::string taggedList(const std::string& name, const std::vector<std::string>& items)
{
    std::string text = tagged(name + "s", std::to_string(items.size()));
    for (std::size_t k = 0; k < items.size(); ++k) {
        text += tagged(name + std::to_string(k + 1), items[k]);
    }
    return text;
}

std::string taggedSelection(const std::string& name, const std::vector<bool>& selected,
                            const std::vector<std::string>& items)
{
    std::string text;
    std::size_t count = 0;
    for (std::size_t k = 0; k < items.size() && k < selected.size(); ++k) {
        if (selected[k]) {
            ++count;
            text += tagged(name + std::to_string(count), items[k]);
        }
    }
    return text + tagged(name + "s", std::to_string(count));
}

}  // namespace tessaro::Ramix
