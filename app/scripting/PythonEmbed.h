#pragma once

// The interpreter's headers use "slots" as a member name, which Qt defines as
// a keyword macro; every scripting source includes them through this header.
#pragma push_macro("slots")
#undef slots
#include <pybind11/embed.h>
#include <pybind11/pybind11.h>
#pragma pop_macro("slots")
