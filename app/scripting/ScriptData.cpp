#include "app/scripting/ScriptData.h"

#include "app/core/TS.h"
#include "app/scripting/PyAPI.h"
#include "app/scripting/PythonValues.h"
#include "core/startup/Config.h"
#include "core/results/FileHeader.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"

#include <QSysInfo>

namespace py = pybind11;

namespace tessaro::scriptdata {

namespace {

// numpy is looked up on every call, so a missing package raises its import
// error in the script that asked for an array.
py::object arrayOver(const py::bytes& buffer, const char* code, std::int64_t nx, std::int64_t ny, std::int64_t nz)
{
    const py::object flat = py::module_::import("numpy").attr("frombuffer")(buffer, code);
    // The x-fastest values as a C-ordered [z, y, x] array; a value count that
    // is not nx * ny * nz (a corner field) fails here with numpy's error.
    flat.attr("shape") = py::make_tuple(nz, ny, nx);
    return flat.attr("transpose")();
}

py::bytes uninitialisedBytes(std::int64_t size)
{
    PyObject* bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
    if (!bytes)
        throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(bytes);
}

py::bytes local8Bit(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return py::bytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

py::object getStructure(PyAPI&)
{
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return py::none();
    const int nx = vg->nx();
    const int ny = vg->ny();
    const int nz = vg->nz();
    py::bytes buffer = uninitialisedBytes(vg->size());
    // A new bytes object may be filled until it is shared.
    auto* out = reinterpret_cast<unsigned char*>(PyBytes_AS_STRING(buffer.ptr()));
    const VGBase<unsigned char>& voxels = *vg;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                *out++ = voxels.get(x, y, z);
    return arrayOver(buffer, "B", nx, ny, nz).attr("copy")();
}

py::object getVolDimensions(PyAPI&)
{
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return py::none();
    return py::make_tuple(vg->nx(), vg->ny(), vg->nz());
}

py::object getSetVoxels(PyAPI&)
{
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return py::none();
    py::list positions;
    for (int z = 0; z < vg->nz(); ++z)
        for (int y = 0; y < vg->ny(); ++y)
            for (int x = 0; x < vg->nx(); ++x)
                if (vg->get(x, y, z) != 0)
                    positions.append(py::make_tuple(x, y, z));
    return positions;
}

py::object getVolumeField(PyAPI&, std::uint64_t index)
{
    if (index >= static_cast<std::uint64_t>(TS::VolumeFieldSlots))
        return py::none();
    const VolumeField* field = TS::getVolumeField(static_cast<int>(index));
    if (!field)
        return py::none();
    // The values are copied into an immutable bytes object instead of viewed
    // in place: the core owns each field alone and may delete or replace it
    // while the script still holds the array, which would then read freed
    // memory. An array over bytes cannot be written.
    const std::int64_t count = field->values ? field->count : 0;
    const py::bytes buffer(reinterpret_cast<const char*>(field->values.get()),
                           static_cast<std::size_t>(count) * sizeof(float));
    return arrayOver(buffer, "f", field->nx, field->ny, field->nz);
}

py::list getVolumeFieldsInfo(PyAPI&)
{
    py::list fields;
    for (int slot = 0; slot < TS::VolumeFieldSlots; ++slot) {
        const VolumeField* field = TS::getVolumeField(slot);
        if (!field)
            continue;
        const std::array<QString, 3> conditions = field->getBoundaryConditionsAsStrings();
        py::dict info;
        info["index"] = slot;
        info["dimensions"] = py::make_tuple(field->nx, field->ny, field->nz);
        info["name"] = local8Bit(field->getName());
        info["grid"] = local8Bit(field->getGridTypeAsString());
        info["boundaryConditions"] =
            py::make_tuple(local8Bit(conditions[0]), local8Bit(conditions[1]), local8Bit(conditions[2]));
        fields.append(info);
    }
    return fields;
}

py::object getSettingsFolder(PyAPI&)
{
    return toPythonText(Config::instance().settingsFolder());
}

py::object getInstallationFolder(PyAPI&)
{
    return toPythonText(tessaro::getInstallationFolder());
}

py::object getMacroFileFolder(PyAPI& api)
{
    return toPythonText(api.scriptFolder());
}

py::object getProjectFolder(PyAPI&)
{
    return toPythonText(TS::instance().getProjectFolder());
}

py::object getHostName(PyAPI&)
{
    // The same text as the macro placeholder "%HostName".
    return toPythonText(QSysInfo::machineHostName());
}

py::object getStandardFileHeader(PyAPI&)
{
    return toPythonText(FileHeader().toText());
}

}  // namespace tessaro::scriptdata
