#pragma once

#include "app/scripting/PythonEmbed.h"

#include <cstdint>

namespace tessaro {

class PyAPI;

namespace scriptdata {

// What scripts read of the structure, the volume fields and their
// environment. Arrays are numpy arrays indexed [x, y, z] with the shape
// (nx, ny, nz). None of these changes application state; the structure
// functions give None without a structure.

// A C-contiguous copy of the material IDs ('B').
pybind11::object getStructure(PyAPI& api);
pybind11::object getVolDimensions(PyAPI& api);
// (x, y, z) of every voxel whose ID is not 0, x fastest.
pybind11::object getSetVoxels(PyAPI& api);
// A read-only array of 32-bit floats; None for an empty slot or an index
// beyond 255.
pybind11::object getVolumeField(PyAPI& api, std::uint64_t index);
// One dictionary per occupied slot, in slot order.
pybind11::list getVolumeFieldsInfo(PyAPI& api);

pybind11::object getSettingsFolder(PyAPI& api);
pybind11::object getInstallationFolder(PyAPI& api);
pybind11::object getMacroFileFolder(PyAPI& api);
pybind11::object getProjectFolder(PyAPI& api);
pybind11::object getHostName(PyAPI& api);
pybind11::object getStandardFileHeader(PyAPI& api);

}  // namespace scriptdata
}  // namespace tessaro
