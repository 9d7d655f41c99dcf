#pragma once

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "view/vars/Vars.h"
#include "view/view2d/Renderer2D.h"

namespace tessaro::testing {

// The 2D view is one object per process, and a command with an older
// release's partial block hides groups and zeroes their values: each fixture
// that changes the view puts back the state the process started with, so a
// test sees the same view whichever tests ran before it.
inline void reset2dViewState()
{
    static const SettingsMap initial = [] {
        SettingsMap state;
        writeAllViewKeys = true;
        Renderer2D::instance().write(state);
        writeAllViewKeys = false;
        return state;
    }();
    SettingsMap state = initial;
    writeAllViewKeys = true;
    Renderer2D::instance().read(state, PresentRelease);
    writeAllViewKeys = false;
}

}  // namespace tessaro::testing
