#pragma once

#include "view/state/VarBase.h"

#include <memory>

namespace tessaro {

class TSVisibility;

// The material visibility as a member of a view state, block
// "MaterialVisibility"; shared with the program's choice or a copy of its own.
class MaterialVisibilityVar : public VarBase
{
    Q_OBJECT

public:
    explicit MaterialVisibilityVar(TSVisibility* shared = nullptr);
    ~MaterialVisibilityVar() override;

    TSVisibility& visibility() { return *m_visibility; }
    const TSVisibility& visibility() const { return *m_visibility; }

    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    VarBase* clone() const override;
    void assign(const VarBase& other) override;

private:
    std::unique_ptr<TSVisibility> m_own;
    TSVisibility* m_visibility;
};

}  // namespace tessaro
