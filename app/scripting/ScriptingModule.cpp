/*
 * Binds the Python module "__pyts__", through which scripts run commands, read settings, edit
 * voxels and build dialogs. The interpreter calls init__pyts__, which has defineModule register
 * the classes; the free functions taking a PyAPI& become methods of the script class "TS".
 * Arguments are converted from Python, the work goes to the command, settings, structure or view
 * objects, and results come back as Python values, with None for nothing to report. The settings
 * store is shared with the rest of the program, so a function that sets a prefix on it has to
 * reset it before returning.
 */
#include "app/scripting/ScriptingModule.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdError.h"
#include "app/commands/RenderingSwitch.h"
#include "app/core/TS.h"
#include "app/generalcommands/LoadTsrCmd.h"
#include "app/scripting/PyAPI.h"
#include "app/scripting/PyGraph.h"
#include "app/scripting/PyStdout.h"
#include "app/scripting/PythonValues.h"
#include "app/scripting/ScriptData.h"
#include "app/scripting/ScriptDialogHost.h"
#include "app/scripting/ScriptGraphDialog.h"
#include "app/scripting/SettingsMapToPythonDictVisitor.h"
#include "app/viewcommands/ViewHost.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/startup/Config.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <variant>

namespace py = pybind11;

namespace tessaro {

namespace {

// The text travels as UTF-8, the encoding in which pybind11 passes what() on when it raises
// RuntimeError in the script.
std::runtime_error runtimeError(const QString& text)
{
    return std::runtime_error(text.toUtf8().toStdString());
}

}  // namespace

// Runs the command in two steps, prepare and then execute. A false from either step and a
// std::exception from either step end in the same kind of error text, so callers need to look only
// at the returned bytes.
QByteArray runCmdForScripting(Cmd& cmd, QByteArray& resultFileName)
{
    // Emptied before anything can fail, so that a name from the caller's previous run is not
    // mistaken for a result.
    resultFileName.clear();
    // The mode is global: it is changed for this run only and put back below for the message boxes
    // that follow.
    const bool savedWaitMode = messageBoxWaitMode;
    messageBoxWaitMode = useWaitingTime;
    QString error;
    try {
        bool done = cmd.prepare(true);
        if (done) {
            // Drawing commands would repaint the views at every step.
            if (Config::instance().gui && isRenderingEnabled() && cmd.usesView()) {
                // Needs exactly one resume on either way out. An exception from execute is
                // therefore caught here, the views are resumed, and the outer handler turns the
                // rethrown exception into the error text.
                suspendRendering();
                try {
                    done = cmd.execute();
                } catch (...) {
                    resumeRendering();
                    throw;
                }
                resumeRendering();
            } else {
                done = cmd.execute();
            }
        }
        // Also reached when prepare refused: execute was skipped then, and the command's message
        // tells why.
        if (!done)
            error = cmd.getModuleName() + QStringLiteral(": ") + cmd.getErrorMessage();
    } catch (const std::exception& failure) {
        // A macro command asks its macro for the structure effect, which may
        // not parse, and the ExecuteMacro hand-over raises a plain runtime
        // error by design.
        error = cmd.getModuleName() + QStringLiteral(": ") + QString::fromUtf8(failure.what());
    }
    // Placed after the handler so that success, refusal and a caught exception all pass through
    // it.
    messageBoxWaitMode = savedWaitMode;
    // The separator makes the text of a failure non-empty even when the command gives no message:
    // module "Load" with an empty message still yields "Load: " and is not taken for success.
    if (!error.isEmpty())
        return error.toUtf8();
    // Only a file this run wrote is handed back; a name alone is no result.
    if (cmd.getResultFileState() == 1)
        resultFileName = cmd.getResultFileName().toLocal8Bit();
    return QByteArray();
}

namespace {

// Takes a script's call from name and dict to the finished run: create the command, give it
// release and parameters, pre-check, store the values, run. The first step that fails raises and
// the later ones do not happen. The script gets the name of the file written, or None.
py::object runCmd(PyAPI&, const std::string& cmdName, const py::dict& args, const std::string& version)
{
    const QString name = QString::fromStdString(cmdName);
    std::unique_ptr<Cmd> cmd = PyAPI::commandByName(name);
    // The binding supplies "2017" when the script names no version.
    cmd->setRelease(parseRelease(version));
    SettingsMap map;
    dictToSettingsMap(map, args);
    try {
        cmd->setQueuedParameters(map);
    } catch (const CmdError& error) {
        // CmdError keeps its text in getMessage, so it is raised anew as the error type the script
        // sees as RuntimeError.
        throw runtimeError(error.getMessage());
    }
    // Comes before the merge below, so parameters that fail the check are not merged into the
    // current settings.
    if (!cmd->preCheck(map, 1))
        throw runtimeError(QStringLiteral("Pre-check for command %1 failed: %2").arg(name, cmd->getErrorMessage()));

    // The command's dialog shows the script's values afterwards.
    SettingsMap& current = SettingsStore::instance().current;
    // The prefix steers the merge into the command's own block; it is reset straight after,
    // because other code works on the same map.
    current.setPrefix(cmd->getName());
    // The merge has to take the parameters from the top of the map, whatever prefix the calls
    // above left on it.
    map.resetPrefix();
    current.merge(&map);
    current.resetPrefix();

    QByteArray resultFile;
    // The values are already merged at this point and stay in the current settings even if the run
    // fails.
    const QByteArray error = runCmdForScripting(*cmd, resultFile);
    if (!error.isEmpty())
        throw runtimeError(QString::fromUtf8(error));
    // The command succeeded but wrote no file.
    if (resultFile.isEmpty())
        return py::none();
    // Decoded with the local 8-bit encoding that runCmdForScripting used for the name; the error
    // text above is UTF-8 instead, so the two must not be swapped.
    return toPythonText(QString::fromLocal8Bit(resultFile));
}

void msgBox(PyAPI&, const py::object& message)
{
    const QString text = fromPythonText(message);
    messageBoxInformation(nullptr, QStringLiteral("Message from python"), text, MsgOk, MsgOk);
}

// The walk first fills the visitor's tree, then the tree is evaluated. An exception from either
// step goes on to the caller, so a prefix on a shared map must be dealt with there.
py::dict toDict(const SettingsMap& map)
{
    SettingsMapToPythonDictVisitor visitor;
    map.accept(visitor);
    return visitor.toDict();
}

// Goes through a command object instead of copying the stored block: the command reads the
// defaults and writes its parameters into a fresh map, and that map is what the script gets.
py::dict getBuiltinDefaults(PyAPI&, const std::string& commandName)
{
    std::unique_ptr<Cmd> cmd = PyAPI::commandByName(QString::fromStdString(commandName));
    SettingsMap& builtin = SettingsStore::instance().builtinDefaults;
    // The prefix must stand while the command reads, or it would look at the top of the defaults
    // instead of its own block.
    builtin.setPrefix(QString::fromStdString(commandName));
    cmd->readParameters(builtin);
    builtin.resetPrefix();
    SettingsMap parameters;
    cmd->writeParameters(parameters);
    return toDict(parameters);
}

py::dict getCurrentSettings(PyAPI&, const std::string& prefix)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(QString::fromStdString(prefix));
    // The block becomes a map of its own, so the shared prefix can be reset before the conversion,
    // which may throw on a value or key it cannot express.
    std::unique_ptr<SettingsMap> block = current.makeSubMap();
    current.resetPrefix();
    return toDict(*block);
}

// Walks the shared map in place, without the separate block that getCurrentSettings makes, and
// therefore has to guard the prefix against exceptions itself.
py::dict getConstituentMaterials(PyAPI&)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(QStringLiteral("ConstituentMaterials"));
    SettingsMapToPythonDictVisitor visitor;
    try {
        current.accept(visitor);
    } catch (...) {
        // The visitor throws on a value it cannot type and on a key that is not ASCII; without
        // this reset, later users of the map would stay inside the materials block.
        current.resetPrefix();
        throw;
    }
    // Only the walk needs the prefix; the evaluation below works on the visitor's own tree.
    current.resetPrefix();
    return visitor.toDict();
}

py::object getVoxelLength(PyAPI&)
{
    const double h = TS::instance().getVoxelLength();
    // Exactly 0.0 is reported as None, so that a script does not calculate with a length of zero.
    if (h == 0.0)
        return py::none();
    return py::float_(h);
}

// The position in the list is the material id, and ids without voxels keep their place with a
// count of 0. After setVoxels the counts are out of date until updateGeometry has gathered them
// again.
py::object getVoxelCounts3D(PyAPI&)
{
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return py::none();
    py::list counts;
    for (int id = 0; id < VG::MaterialCount; ++id)
        counts.append(py::int_(vg->voxelCount(id)));
    return counts;
}

// The views and the window of the program; a script in a program without them
// gets an error.
ViewHost& installedViews(const QString& function)
{
    ViewHost* views = ViewHost::instance();
    if (!views)
        throw runtimeError(function + QStringLiteral(": no views are installed in this program"));
    return *views;
}

void showTSR(PyAPI&, const py::object& fileName)
{
    // Converted before the settings are touched, so a failing conversion leaves no half-finished
    // push behind.
    const QString text = fromPythonText(fileName);
    SettingsMap& current = SettingsStore::instance().current;
    // The file name reaches the load command by way of the current settings; the command object
    // below is given no parameters.
    current.push(QStringLiteral("Tessaro:LoadTsrFile"));
    current.put(QStringLiteral("FileNames"), text, QString());
    // The pushed path has two parts, "Tessaro" and "LoadTsrFile", hence two levels to leave.
    current.pop(2);
    // As if the load dialog had been confirmed: failures are shown, not raised.
    LoadTsrCmd load;
    // In a program without views this raises, and the file name stays in the current settings.
    installedViews(QStringLiteral("showTSR()")).runAsDialog(load);
}

void setValgrindEnabled(PyAPI&, bool) {}

// Plain writes: neither the statistics nor the views follow until
// updateGeometry.
void setVoxels(PyAPI&, const py::list& positions, int material)
{
    // Without a structure the call returns quietly, and the positions are not even looked at.
    VG* vg = TS::instance().getVG();
    if (!vg)
        return;
    // Only the low four bits count, which keeps the id within 0 to 15: 17 becomes 1, 16 becomes 0
    // and -1 becomes 15.
    const auto id = static_cast<unsigned char>(material & 0x0F);
    // The length is asked again before every element: the list may change
    // while its items are converted.
    for (std::size_t i = 0; i < py::len(positions); ++i) {
        // Holds its own reference, so the item survives if the list drops it during the
        // conversions. A position can be any indexable object with at least three items; further
        // items are ignored.
        const py::object position = positions[i];
        // A negative number does not fit the unsigned type and already fails in the cast, so the
        // test below needs only the upper bounds.
        const auto x = position[py::int_(0)].cast<std::uint32_t>();
        const auto y = position[py::int_(1)].cast<std::uint32_t>();
        const auto z = position[py::int_(2)].cast<std::uint32_t>();
        // With nx of 100, x of 99 passes and 100 raises. Voxels written for earlier positions keep
        // their new material when a later position raises.
        if (x >= static_cast<std::uint32_t>(vg->nx()) || y >= static_cast<std::uint32_t>(vg->ny())
            || z >= static_cast<std::uint32_t>(vg->nz()))
            throw runtimeError(QStringLiteral("setVoxels(): position (%1, %2, %3) lies outside the structure of "
                                              "%4 x %5 x %6 voxels")
                                   .arg(x)
                                   .arg(y)
                                   .arg(z)
                                   .arg(vg->nx())
                                   .arg(vg->ny())
                                   .arg(vg->nz()));
        // The casts back to int lose nothing, as each coordinate is now below an int size.
        vg->set(static_cast<int>(x), static_cast<int>(y), static_cast<int>(z), id);
    }
}

// Completes a series of setVoxels calls: a script can write in several steps and pay for the
// recount and the refresh once.
void updateGeometry(PyAPI&)
{
    TS& core = TS::instance();
    // Recounted before the announcement, so that views and panels refreshing
    // on the signals read the new counts.
    if (VG* vg = core.getVG())
        vg->gatherStatistics();
    // Sent even when there is no structure to recount.
    core.notifyVGModified(true);
}

py::dict get3dViewStatus(PyAPI&)
{
    SettingsMap state;
    // Written into an empty local map, so the status does not pass through the current settings.
    installedViews(QStringLiteral("get3dViewStatus()")).write3dStateWithAllKeys(state);
    return toDict(state);
}

// The mode is tested before the key, so a script run without dialogs gets None even for a key that
// would raise in interactive mode.
py::object makeDialog(PyAPI&, const std::string& key, const py::object& title)
{
    ScriptDialogHost* host = ScriptDialogHost::instance();
    if (!Config::instance().isInteractive() || !host) {
        logDebug("Could not create dialog because Tessaro is not running in interactive Mode. Returned NONE to "
                 "Python script.\nPlease run Tessaro in interactive mode to create dialogs in Python scripts.\n");
        return py::none();
    }
    // In UTF-8 the bytes of a non-ASCII character are all 0x80 or above; "é" is C3 A9. The cast
    // matters where char is signed, since C3 would be -61 there and slip through. ASCII
    // punctuation such as a colon is accepted.
    const bool special = std::any_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (key.empty() || special)
        throw std::runtime_error("makeDialog(): key must not be empty and must not contain special characters!");
    // Cast as a shared_ptr, so the Python object shares ownership of the dialog with whoever else
    // holds it.
    return py::cast(host->makeDialog(QString::fromStdString(key), fromPythonText(title)));
}

// Without a window the dialog still collects graphs; only running it is
// empty. A window that nobody sees would wait for ever, so a run that is not
// interactive gets none either.
std::shared_ptr<ScriptGraphDialog> makeGraphDialog(PyAPI&)
{
    ScriptDialogHost* host = ScriptDialogHost::instance();
    // True only with a host present, which is what allows the call through the pointer below.
    const bool shown = host && Config::instance().isInteractive();
    // A null window is the sign for ScriptGraphDialog::run to log and return.
    return std::make_shared<ScriptGraphDialog>(shown ? host->makeGraphWindow() : nullptr);
}

// Copies the UTF-8 bytes unchanged, so the name in the answer equals the key the script passed.
QByteArray keyBytes(const std::string& key)
{
    return QByteArray::fromStdString(key);
}

// None means cancelled, while an accepted dialog without inputs gives an empty dict. Both are
// false in a Python condition, so a script that has to tell them apart must test for None.
py::object runDialog(ScriptDialog& dialog)
{
    const auto entries = dialog.run();
    if (!entries)
        return py::none();
    py::dict answer;
    for (const ScriptDialogEntry& entry : *entries) {
        // A key used twice keeps its first place and the later value.
        const py::str name(entry.key.constData(), static_cast<std::size_t>(entry.key.size()));
        answer[name] = std::visit(
            [](const auto& value) -> py::object {
                using T = std::decay_t<decltype(value)>;
                // The stored type is compared exactly, so a bool stays a Python bool and is not
                // turned into an int; what remains for the last branch is double.
                if constexpr (std::is_same_v<T, QString>)
                    return toPythonText(value);
                else if constexpr (std::is_same_v<T, bool>)
                    return py::bool_(value);
                else if constexpr (std::is_same_v<T, int>)
                    return py::int_(value);
                else
                    return py::float_(value);
            },
            entry.value);
    }
    return answer;
}

// Texts are taken as Python objects and go through fromPythonText, while keys arrive as
// std::string. No constructors are bound here, so a script cannot create these objects by calling
// the classes; it gets them from makeDialog, makeGraphDialog and addGraph.
void defineDialogClasses(py::module_& module)
{
    const py::str empty("");
    // The shared_ptr holder matches makeDialog, which casts a shared_ptr of this class.
    py::class_<ScriptDialog, std::shared_ptr<ScriptDialog>>(module, "Dialog")
        .def(
            "beginGroup", [](ScriptDialog& d, const py::object& title) { d.beginGroup(fromPythonText(title)); },
            py::arg("title") = empty)
        .def("endGroup", &ScriptDialog::endGroup)
        .def(
            "addText",
            [](ScriptDialog& d, const py::object& text, int size, bool bold) {
                d.addText(fromPythonText(text), size, bold);
            },
            py::arg("text"), py::arg("size") = 0, py::arg("bold") = false)
        .def(
            "addTextInput",
            [](ScriptDialog& d, const std::string& key, const py::object& description, const py::object& init,
               const py::object& tooltip) {
                d.addTextInput(keyBytes(key), fromPythonText(description), fromPythonText(init),
                               fromPythonText(tooltip));
            },
            py::arg("key"), py::arg("description"), py::arg("init") = empty, py::arg("tooltip") = empty)
        .def(
            "addIntegerInput",
            [](ScriptDialog& d, const std::string& key, const py::object& description, int min, int max, int init,
               const py::object& tooltip, const py::object& varchecks) {
                // Limits the script leaves out become the ends of the int range, so that they
                // exclude no int.
                d.addIntegerInput(keyBytes(key), fromPythonText(description), min, max, init,
                                  fromPythonText(tooltip), fromPythonText(varchecks));
            },
            py::arg("key"), py::arg("description"), py::arg("min") = std::numeric_limits<int>::min(),
            py::arg("max") = std::numeric_limits<int>::max(), py::arg("init") = 0, py::arg("tooltip") = empty,
            py::arg("varchecks") = empty)
        .def(
            "addFloatInput",
            [](ScriptDialog& d, const std::string& key, const py::object& description, double min, double max,
               double init, const py::object& tooltip, const py::object& varchecks) {
                // The default minimum is minus max(), because min() of double is the smallest
                // positive normal number and would shut out zero and negative values.
                d.addFloatInput(keyBytes(key), fromPythonText(description), min, max, init, fromPythonText(tooltip),
                                fromPythonText(varchecks));
            },
            py::arg("key"), py::arg("description"), py::arg("min") = -std::numeric_limits<double>::max(),
            py::arg("max") = std::numeric_limits<double>::max(), py::arg("init") = 0.0, py::arg("tooltip") = empty,
            py::arg("varchecks") = empty)
        .def(
            "addBoolInput",
            [](ScriptDialog& d, const std::string& key, const py::object& description, bool init,
               const py::object& tooltip) {
                d.addBoolInput(keyBytes(key), fromPythonText(description), init, fromPythonText(tooltip));
            },
            py::arg("key"), py::arg("description"), py::arg("init") = false, py::arg("tooltip") = empty)
        .def(
            "addFileInput",
            [](ScriptDialog& d, const std::string& key, const py::object& description, const py::object& fileTypes,
               const py::object& init, const py::object& tooltip) {
                d.addFileInput(keyBytes(key), fromPythonText(description), fromPythonText(fileTypes),
                               fromPythonText(init), fromPythonText(tooltip));
            },
            py::arg("key"), py::arg("description"), py::arg("fileTypes") = py::str("*"), py::arg("init") = empty,
            py::arg("tooltip") = empty)
        .def(
            "addFolderInput",
            [](ScriptDialog& d, const std::string& key, const py::object& description, const py::object& init,
               const py::object& tooltip) {
                d.addFolderInput(keyBytes(key), fromPythonText(description), fromPythonText(init),
                                 fromPythonText(tooltip));
            },
            py::arg("key"), py::arg("description"), py::arg("init") = empty, py::arg("tooltip") = empty)
        .def(
            "addComboInput",
            [](ScriptDialog& d, const std::string& key, const py::object& description, const py::list& choices,
               int init, const py::object& tooltip) {
                // Checked before anything is converted or created.
                if (init < 0 || static_cast<std::size_t>(init) >= py::len(choices))
                    throw std::runtime_error(
                        "addComboInput(): Initial item index (init) too large (>= number of items)!");
                // From here init is a valid index: of three choices 0 to 2 pass, and an empty list
                // has been refused because even the default 0 is too large for it.
                QStringList texts;
                for (const py::handle choice : choices)
                    texts << fromPythonText(choice);
                d.addComboInput(keyBytes(key), fromPythonText(description), texts, init, fromPythonText(tooltip));
            },
            py::arg("key"), py::arg("description"), py::arg("choices"), py::arg("init") = 0,
            py::arg("tooltip") = empty)
        .def("run", &runDialog);

    py::class_<ScriptGraphDialog, std::shared_ptr<ScriptGraphDialog>>(module, "GraphDialog")
        .def("addGraph", &ScriptGraphDialog::addGraph, py::arg("title") = empty, py::arg("xLabel") = empty,
             py::arg("yLabel") = empty)
        .def("run", &ScriptGraphDialog::run);

    // Shared as well: the graph dialog keeps its reference to a graph while the script holds
    // another.
    py::class_<PyGraph, std::shared_ptr<PyGraph>>(module, "Graph")
        .def("addData", &PyGraph::addData, py::arg("xValues"), py::arg("yValues"), py::arg("legend") = empty);
}

void defineModule(py::module_& module)
{
    // Done before "TS" is bound, so that the signature of makeGraphDialog can show the Python name
    // of the class it returns.
    defineDialogClasses(module);
    // With nodelete, the end of the Python object does not destroy the PyAPI behind it; its
    // lifetime is left to the C++ side.
    py::class_<PyAPI, std::unique_ptr<PyAPI, py::nodelete>>(module, "TS")
        .def("msgBox", &msgBox)
        .def("runCmd", &runCmd, py::arg("cmdName"), py::arg("args"), py::arg("version") = "2017")
        .def("getVolDimensions", &scriptdata::getVolDimensions)
        .def("getVoxelLength", &getVoxelLength)
        .def("getVoxelCounts3D", &getVoxelCounts3D)
        .def("makeDialog", &makeDialog, py::arg("key"), py::arg("title") = py::str(""))
        .def("makeGraphDialog", &makeGraphDialog)
        .def("showTSR", &showTSR)
        .def("getStandardFileHeader", &scriptdata::getStandardFileHeader)
        .def("setValgrindEnabled", &setValgrindEnabled)
        .def("getSetVoxels", &scriptdata::getSetVoxels)
        .def("setVoxels", &setVoxels)
        .def("updateGeometry", &updateGeometry)
        .def("get3dViewStatus", &get3dViewStatus)
        .def("getBuiltinDefaults", &getBuiltinDefaults)
        .def("getCurrentSettings", &getCurrentSettings)
        .def("getVolumeFieldsInfo", &scriptdata::getVolumeFieldsInfo)
        .def("getVolumeField", &scriptdata::getVolumeField)
        .def("getStructure", &scriptdata::getStructure)
        .def("getConstituentMaterials", &getConstituentMaterials)
        .def("getSettingsFolder", &scriptdata::getSettingsFolder)
        .def("getInstallationFolder", &scriptdata::getInstallationFolder)
        .def("getMacroFileFolder", &scriptdata::getMacroFileFolder)
        .def("getProjectFolder", &scriptdata::getProjectFolder)
        .def("getHostName", &scriptdata::getHostName);

    // The file-like methods Python code expects of an object standing in for sys.stdout or
    // sys.stderr.
    py::class_<PyStdout, std::shared_ptr<PyStdout>>(module, "Stdout")
        .def("write", &PyStdout::write)
        .def("flush", &PyStdout::flush)
        .def("fileno", &PyStdout::fileno);
}

}  // namespace

void PyStdout::write(const py::object& text)
{
    const QByteArray bytes = fromPythonText(text).toUtf8();
    // The text goes in as an argument and not as the format, so a percent sign printed by a script
    // is not read as a conversion.
    logMessage("%s", bytes.constData());
}

// The cast needs the registered "Stdout" class, so the module must have been initialised before
// this is called.
py::object makeScriptOutput()
{
    return py::cast(std::make_shared<PyStdout>());
}

}  // namespace tessaro

// No C++ exception may pass into the interpreter's C code, so failures leave as a null pointer
// with a Python error set.
extern "C" PyObject* init__pyts__()
{
    // Static because Python keeps using the definition for as long as the module exists.
    static PyModuleDef definition{};
    try {
        auto module = py::module_::create_extension_module("__pyts__", nullptr, &definition);
        tessaro::defineModule(module);
        // Gives the reference to the interpreter; without release the local object would drop it
        // on return.
        return module.release().ptr();
    } catch (py::error_already_set& error) {
        // Puts the caught Python error back as the pending one, so the import fails with its
        // original type and text.
        error.restore();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_ImportError, error.what());
    }
    return nullptr;
}
