#pragma once

// The mode-toggle slots of the widget inputs: toggleXY(b) sets mode X when b
// is true and mode Y otherwise. Used in the inputs' .cpp files only.
#define TESSARO_DEFINE_MODE_TOGGLES(Class)                                                                            \
    void Class::toggleActiveInactive(bool b) { setGUIMode(b ? Active : Inactive); }                                  \
    void Class::toggleInactiveActive(bool b) { setGUIMode(b ? Inactive : Active); }                                  \
    void Class::toggleActiveHidden(bool b) { setGUIMode(b ? Active : Hidden); }                                      \
    void Class::toggleHiddenActive(bool b) { setGUIMode(b ? Hidden : Active); }                                      \
    void Class::toggleActiveFixed(bool b) { setGUIMode(b ? Active : Fixed); }                                        \
    void Class::toggleFixedActive(bool b) { setGUIMode(b ? Fixed : Active); }
