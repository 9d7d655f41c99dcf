#pragma once

#include <array>
#include <iosfwd>
#include <string>

namespace tessaro::Ramix {

class SettingsNode;

// Which of the 16 material IDs hold the run's fluid and which are pore.
class MaterialTable {
public:
    // Reads the deck or the "materials" node of a structure element; the
    // fatal "All materials are solid. Please set at least one material to
    // pore" when no material holds the fluid.
    explicit MaterialTable(const SettingsNode& node);

    static std::string keyPrefix(int id);

    // 33 tagged lines: "Fluid", then per ID its fluid ("Undefined" when it
    // does not hold the run's fluid) and its type.
    void write(std::ostream& out) const;

    const std::string& fluid() const { return fluid_; }
    bool holdsFluid(int id) const { return holdsFluid_.at(static_cast<std::size_t>(id)); }
    bool isPore(int id) const { return isPore_.at(static_cast<std::size_t>(id)); }

private:
    std::string fluid_;
    std::array<bool, 16> holdsFluid_{};
    std::array<bool, 16> isPore_{};
};

std::string toString(const MaterialTable& table);

}  // namespace tessaro::Ramix
