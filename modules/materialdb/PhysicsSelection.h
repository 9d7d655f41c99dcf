#pragma once

namespace tessaro {

// Which property blocks of the constituent materials an operation writes or
// compares.
struct PhysicsSelection {
    bool density = false;
    bool fluid = false;
    bool permeability = false;
    bool mechanics = false;
    bool thermal = false;
    bool electrical = false;
    bool diffusion = false;

    static PhysicsSelection all() { return {true, true, true, true, true, true, true}; }
    static PhysicsSelection none() { return {}; }
};

}  // namespace tessaro
