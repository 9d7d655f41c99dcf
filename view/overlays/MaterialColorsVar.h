#pragma once

#include "view/state/VarBase.h"

#include <memory>

namespace tessaro {

class TSColors;

// The material colours as a member of a view state, block "MaterialColors".
// Given the program's colour choice it reads into that; without one it keeps
// a copy of its own, as a detached snapshot does.
class MaterialColorsVar : public VarBase
{
    Q_OBJECT

public:
    explicit MaterialColorsVar(TSColors* shared = nullptr);
    ~MaterialColorsVar() override;

    TSColors& colors() { return *m_colors; }
    const TSColors& colors() const { return *m_colors; }

    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    // Under the user scheme every user colour channel must lie in 0..255.
    bool checkParameters(QString& message) override;
    // A variable with a copy of its own: a freshly built set assigned back
    // would clear the colours its scheme does not read.
    VarBase* clone() const override;
    void assign(const VarBase& other) override;

private:
    std::unique_ptr<TSColors> m_own;
    TSColors* m_colors;
};

}  // namespace tessaro
