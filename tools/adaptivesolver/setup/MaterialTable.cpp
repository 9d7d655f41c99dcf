#include "tools/adaptivesolver/setup/MaterialTable.h"

#include "tools/adaptivesolver/setup/InputStage.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <sstream>

namespace tessaro::Ramix {

MaterialTable::MaterialTable(const SettingsNode& node)
{
    fluid_ = node.value("Fluid", "Water");
    bool any = false;
    for (int m = 0; m < 16; ++m) {
        const std::string fluid = node.value(keyPrefix(m) + "Fluid", m == 0 ? "Water" : "");
        const std::string type = node.value(keyPrefix(m) + "MaterialType", m == 0 ? "Pore" : "Solid");
        holdsFluid_[static_cast<std::size_t>(m)] = fluid == fluid_;
        isPore_[static_cast<std::size_t>(m)] = type == "Pore";
        any = any || fluid == fluid_;
    }
    reportError(!any, "All materials are solid. Please set at least one material to pore");
}

std::string MaterialTable::keyPrefix(int id) { return "Material" + zeroPad(id, 2) + ":"; }

void MaterialTable::write(std::ostream& out) const
{
    SettingsNode node;
    node.addChild("Fluid", fluid_);
    for (int m = 0; m < 16; ++m) {
        node.addChild(keyPrefix(m) + "Fluid", holdsFluid(m) ? fluid_ : "Undefined");
        node.addChild(keyPrefix(m) + "MaterialType", isPore(m) ? "Pore" : "Solid");
    }
    node.writeTagged(out, "");
}

std::string toString(const MaterialTable& table)
{
    std::ostringstream out;
    table.write(out);
    return out.str();
}

}  // namespace tessaro::Ramix
