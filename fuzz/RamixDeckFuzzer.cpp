// The flow solver's deck and settings tree: a key/value deck or a tagged
// tree (the reader tells them apart), the material table the input stage
// builds from it, and both written forms read back. FatalError is how the
// solver refuses.
#include "fuzz/FuzzSupport.h"

#include "tools/adaptivesolver/setup/MaterialTable.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <fstream>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    using Ramix::SettingsNode;
    const std::string path = fuzz::inputFile(data, size, "pde").toStdString();
    std::ifstream file(path, std::ios::binary);
    const SettingsNode deck(file);
    try {
        const Ramix::MaterialTable materials(deck);
        (void)Ramix::toString(materials);
    } catch (const Ramix::FatalError&) {
    }
    const std::string tagged = Ramix::toString(deck);
    SettingsNode tree;
    tree.parseTagged(tagged);
    std::ostringstream keyValue;
    deck.writeKeyValue(keyValue);
    (void)SettingsNode("deck", keyValue.str());
    for (const auto& child : deck.children())
        (void)Ramix::parseBool(child->nodeValue());
    return 0;
}
