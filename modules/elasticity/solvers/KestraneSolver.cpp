/*
 * Runs one mechanical computation with the external FFT solver: the settings become a material
 * file (.cff) and a deck (.pde), the dispatcher is started as a separate process, and its result
 * files and logs are read back. solve() drives this in a fixed order, building and checking the
 * text files before writing them, then adding the structure and orientation files or, for the AF
 * variant, the object file. It makes the project folder current and leaves it so; the readers open
 * names relative to the current folder and therefore belong after it. The same loadType,
 * deformationType, experiment and timeStepMode must hold for writing and reading, since they
 * decide both the shape of the load table and which result files are opened. Failures are reported
 * by throwing CmdError.
 */
#include "modules/elasticity/solvers/KestraneSolver.h"

#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/SettingsMapVisitor.h"
#include "core/startup/SettingsStore.h"
#include "modules/elasticity/solvers/CurrentLaw.h"
#include "modules/elasticity/solvers/ObjectOrientationFile.h"
#include "modules/elasticity/solvers/UmatFiles.h"
#include "solverrun/process/ScriptManager.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <bitset>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tessaro {

namespace {

// Both names are relative, so they refer to the folder that is current when they are used. The
// deck passes effectiveMatrixFile to the solver and the readers open the same constant, which
// keeps the two sides in step.
const QString machineFileName = QStringLiteral("machines.txt");
const QString effectiveMatrixFile = QStringLiteral("effectiveMatrix.krf");

QString g6(double value)
{
    return QString::number(value, 'g', 6);
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The i-th flag selects the i-th name, so both arrays need at least count entries; nothing here
// checks it. Flags at 1 and 6 of the tensor names give "Y,Mises", and no set flag gives an empty
// string.
QString joinNames(const bool* flags, const char* const* names, int count)
{
    QStringList set;
    for (int i = 0; i < count; ++i) {
        if (flags[i])
            set << QLatin1String(names[i]);
    }
    return set.join(QLatin1Char(','));
}

// The position in these tables is the index that setOutputFlag() takes, so reordering a table
// would silently request other components.
const char* const tensorComponentNames[7] = {"X", "Y", "Z", "YZ", "XZ", "XY", "Mises"};
const char* const displacementNames[4] = {"X", "Y", "Z", "L"};

// Values of an effective-matrix row, split at "," with empty fields kept.
QStringList fields(SettingsMap& map, const QString& key)
{
    // An absent key does not give an empty list: splitting an empty string with empty fields kept
    // returns one empty field, so the size is 1.
    return map.getString(key, QString()).split(QLatin1Char(','));
}

// Text that is not a number, an empty field included, counts as 0 instead of raising an error.
double number(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// Only lengthens: missing entries become 0 and a vector that is already long enough comes back
// unchanged, so surplus entries are not cut off.
std::vector<double> padded(std::vector<double> values, std::size_t size)
{
    if (values.size() < size)
        values.resize(size, 0.0);
    return values;
}

SettingsMap readResultFile(const QString& fileName)
{
    SettingsMap map;
    if (!map.readFile(fileName, false))
        throw CmdError(map.errorText());
    return map;
}

// The deck's compiler of user materials: the settings' command (a bundled
// compiler folder is not part of a Linux installation), absolute.
QString fortranCompiler()
{
    // This is the shared settings object, not a copy, and a prefix left by an earlier user would
    // send the lookup to another node, so it is reset first.
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    startup.resetPrefix();
    QString command = startup.contains(QStringLiteral("FortranCompiler"))
                          ? startup.getString(QStringLiteral("FortranCompiler"))
                          : QString();
    if (command.isEmpty())
        command = QStringLiteral("gfortran");
    // An absolute command has to be an executable file itself, while a bare name is looked up on
    // the search path. Both failures end as an empty string and share the error below.
    const QString found = QFileInfo(command).isAbsolute()
                              ? (QFileInfo(command).isExecutable() ? command : QString())
                              : QStandardPaths::findExecutable(command);
    if (found.isEmpty())
        throw CmdError(QStringLiteral("The Fortran compiler '") + command
                       + QStringLiteral("' for the user materials was not found."));
    return found;
}

// Walks a settings map and keeps the first value that the solver could not read. The names of the
// open nodes are collected in m_path, so the stored key is the full one, such as
// "input:MaxRunTime". An empty m_key after the walk means that nothing was found.
class UnreadableValueFinder : public SettingsMapVisitor
{
public:
    explicit UnreadableValueFinder(bool blanks)
        : m_blanks(blanks)
    {
    }

    void visitValue(const QString& name, const QString& value, const QString&) override
    {
        // The walk cannot be stopped from here, so later values are passed over to keep the first
        // finding.
        if (!m_key.isEmpty())
            return;
        QString reason;
        // The order of the tests decides which reason is named when a value has several; blanks
        // come last and count only if the caller asked for them.
        if (value.contains(QLatin1Char('#')))
            reason = QStringLiteral("a '#'");
        else if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
            reason = QStringLiteral("a line break");
        else if (m_blanks && (value.contains(QLatin1Char(' ')) || value.contains(QLatin1Char('\t'))))
            reason = QStringLiteral("a blank");
        if (reason.isEmpty())
            return;
        m_key = (m_path + QStringList{name}).join(QLatin1Char(':'));
        m_value = value;
        m_reason = reason;
    }
    void enterNode(const QString& name) override { m_path << name; }
    void leaveNode() override
    {
        if (!m_path.isEmpty())
            m_path.removeLast();
    }

    QString m_key;
    QString m_value;
    QString m_reason;

private:
    bool m_blanks;
    QStringList m_path;
};

// The material ID at the end of a material-file key ("UMATFile3").
QString trailingNumber(const QString& key)
{
    // Steps back from the end while it sees digits, so "UMATFile12" gives "12". A key without
    // final digits gives an empty string, which the caller takes as no material ID.
    qsizetype i = key.size();
    while (i > 0 && key[i - 1].isDigit())
        --i;
    return key.mid(i);
}

}  // namespace

// Common starting point of the material map and the decks, so that the quoting rule is set in one
// place and before the first value is put.
SettingsMap solverFileMap()
{
    SettingsMap map;
    map.quoteValues = false;
    return map;
}

// Writes the map as one "key value" line per entry, with the key filled up to 30 characters plus
// one blank. "Materials" has 9 characters, so 22 blanks stand between it and its value "16". A
// longer key is not cut and still gets its one blank.
void writeFlatFile(SettingsMap& map, const QString& fileName)
{
    map.resetPrefix();
    QString text;
    for (const QString& line : map.toText(false, false).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Only the first blank separates key and value; later ones stay in the value. A line
        // without a blank is a key with an empty value and is still written.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString key = blank < 0 ? line : line.left(blank);
        const QString value = blank < 0 ? QString() : line.mid(blank + 1);
        text += key.leftJustified(30) + QLatin1Char(' ') + value + QLatin1Char('\n');
    }
    // Beside the target and renamed over it, so a failure keeps the old file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw CmdError(QStringLiteral("Could not save file '") + fileName + QStringLiteral("' :") + file.errorString());
    const QByteArray bytes = text.toUtf8();
    // commit() is part of the test because a write can fail as late as there, and the target is
    // replaced only when it succeeds.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw CmdError(QStringLiteral("Error while writing file '") + fileName + QStringLiteral("'."));
}

// Lets the map write its own nested text, in contrast to the flat lines of the material file, and
// turns a failed write into an exception.
void writeDeckFile(SettingsMap& map, const QString& fileName)
{
    if (!map.writeFile(fileName, true, false))
        throw CmdError(map.errorText());
}

// Returns a copy in which magnitudes below 1e-12 are exactly 0: -3e-15 becomes 0, while 1e-12
// itself stays because the comparison is strict. A NaN also stays, since it compares false.
std::vector<double> cleanSmallValues(const std::vector<double>& values)
{
    std::vector<double> out = values;
    for (double& v : out) {
        if (std::fabs(v) < 1e-12)
            v = 0.0;
    }
    return out;
}

// Throws for the first value that would be misread, and returns quietly if there is none. The
// blanks argument does two things: it forbids blanks and tabs, and it marks the map as a material
// file, whose keys end in a material ID that the message can name.
void refuseUnreadableValues(const SettingsMap& map, const QString& what, bool blanks)
{
    UnreadableValueFinder finder(blanks);
    map.accept(finder);
    if (finder.m_key.isEmpty())
        return;
    QString owner = what;
    if (blanks) {
        // For the key "UMATFile3" the message speaks of the "material parameter file of material
        // 3"; a key such as "Materials" has no number and leaves the owner as it is.
        const QString id = trailingNumber(finder.m_key);
        if (!id.isEmpty())
            owner += QStringLiteral(" of material ") + id;
    }
    throw CmdError(QStringLiteral("The value '") + finder.m_value + QStringLiteral("' of key '") + finder.m_key
                   + QStringLiteral("' in the ") + owner + QStringLiteral(" holds ") + finder.m_reason
                   + QStringLiteral(", which the solver cannot read."));
}

// Returns false only if the file cannot be opened. A log without a complete LogMap block still
// returns true and contributes empty content, so true does not mean that values were found. The
// block goes below "Computation" in map and, if own is given, without that prefix into own.
bool readLogMapFile(const QString& fileName, SettingsMap& map, SettingsMap* own)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    const QString open = QStringLiteral("<LogMap>");
    const QString close = QStringLiteral("</LogMap>");
    const qsizetype start = text.indexOf(open);
    // The search starts behind the opening tag, so an earlier closing tag cannot be paired with it
    // and the length below cannot become negative.
    const qsizetype end = start < 0 ? -1 : text.indexOf(close, start + open.size());
    // The opening tag has 8 characters: found at 100 with the closing tag at 250, the content
    // starts at 108 and is 142 characters long.
    const QString content = start < 0 || end < 0 ? QString() : text.mid(start + open.size(), end - start - open.size());
    map.resetPrefix();
    map.push(QStringLiteral("Computation"));
    map.readString(content, false);
    map.resetPrefix();
    // readLog() relies on this copy having its keys at the root, as "Runtime:" and not
    // "Computation:Runtime:".
    if (own != nullptr)
        own->readString(content, false);
    return true;
}

KestraneSolver::KestraneSolver()
{
    // The defaults are set by reset() alone, so a new object and a reused one start from the same
    // settings.
    reset();
}

KestraneSolver::~KestraneSolver() = default;

// Restores the run settings. The structure, the orientation objects and domain, the analytic
// object writer and the deformed geometry file name are not touched here and keep what the caller
// gave them.
void KestraneSolver::reset()
{
    variant = VOX;
    mechanicalProperties = MechanicalPropertiesTable();
    maxIterations = 100;
    displacementFlags = {};
    stressFlags = {};
    strainFlags = {};
    stateVariables = false;
    loadCaseList.clear();
    tolerance = 0.001;
    maxRunTime = 1.0;
    // In percent, like the strains: writeLoadBlock() divides by 100, so this default reaches the
    // deck as 0.00005.
    strainIncrement = 0.005;
    stressIncrement = 0.0;
    parallel = ParallelData();
    writeSolutionVtk = false;
    iterativeMethod = QStringLiteral("NeumannSeries");
    loadType = QStringLiteral("Strain");
    deformationType = QStringLiteral("Small");
    scheme = QStringLiteral("Basic");
    resampling = QStringLiteral("Mass");
    estimateMemory = false;
    methodList = QStringLiteral("VOX");
    timeStepMode = QStringLiteral("OneStep");
    experiment = QStringLiteral("ComplexLoad");
    tangentialBC = QStringLiteral("Confined");
    loadDirection = QStringLiteral("Z");
    loadPlane = QStringLiteral("ZX");
    loadAngle = 0.0;
    fluidColour = 0;
    checkIntervalLength = 2;
    analyticApproximationAllowed = false;
    deformPeriodic = false;
    downSampling = false;
    writeVolumeInformation = false;
    times.clear();
    timePoints.clear();
    strains.clear();
    stresses.clear();
    writeDeformedGeometry = false;
    writeDeformedFields = false;
    structureName = QStringLiteral("dummy");
    tikhonovRegularization = 1;
    tikhonovAlpha = 0.005;
    thermalExpansion = 0;
    temperatureIncrement = 0.0;
    // One entry of 0 means no temperature change; a OneStep run reads only the first entry.
    temperatureIncrements = {0.0};
    useOrientationFile = false;
    orientationFileName.clear();
}

// --- setters ---

void KestraneSolver::setStoppingCriteria(double tolerance_, int maxIterations_, int maxRunTime_)
{
    // The limit arrives as a whole number, while the field is a double and can hold a fraction
    // when it is set directly.
    tolerance = tolerance_;
    maxIterations = maxIterations_;
    maxRunTime = double(maxRunTime_);
}

// The texts are compared literally later on. In the load block a direction other than "X" or "Y"
// is handled as Z, and boundary conditions other than "Free" and "Confined" get no uniaxial
// treatment.
void KestraneSolver::setUniaxialLoad(const QString& experiment_, const QString& tangentialBC_,
                                     const QString& direction, const QString& plane, double angle)
{
    experiment = experiment_;
    tangentialBC = tangentialBC_;
    loadDirection = direction;
    loadPlane = plane;
    loadAngle = angle;
}

// The two time lists serve different ends: times gives the rows of the load table, whereas
// timePoints is written as SolverTimeSteps and sets how many result files the readers expect.
void KestraneSolver::setLoadSequence(const QString& timeStepMode_, std::vector<double> times_,
                                     std::vector<double> timePoints_)
{
    timeStepMode = timeStepMode_;
    times = std::move(times_);
    timePoints = std::move(timePoints_);
}

// One inner vector per time step. Strains are in percent and are used for the load type "Path";
// other load types take the stresses, which are written unscaled. For large deformation a step
// holds up to nine values in the stored order listed in writeLoadBlock().
void KestraneSolver::setLoads(std::vector<std::vector<double>> strains_, std::vector<std::vector<double>> stresses_)
{
    strains = std::move(strains_);
    stresses = std::move(stresses_);
}

void KestraneSolver::setIncrements(double strain, double stress)
{
    strainIncrement = strain;
    stressIncrement = stress;
}

void KestraneSolver::setDeformedOutput(bool geometry, const QString& fileName, bool fields)
{
    writeDeformedGeometry = geometry;
    deformedGeometryFileName = fileName;
    writeDeformedFields = fields;
}

void KestraneSolver::setTikhonovRegularization(bool on, double alpha)
{
    // Held as a number because it goes into the deck as it is, without flag().
    tikhonovRegularization = on ? 1 : 0;
    tikhonovAlpha = alpha;
}

void KestraneSolver::setTofFile(bool use, const QString& fileName)
{
    useOrientationFile = use;
    orientationFileName = fileName;
}

void KestraneSolver::setOutputFlag(OutputGroup group, int index, bool value)
{
    // A negative index is refused before the cast, which would turn it into a huge unsigned
    // number. An index past the end of a group is caught by at(), which throws the same exception
    // type.
    if (index < 0)
        throw std::out_of_range("output flag index below 0");
    const auto i = std::size_t(index);
    switch (group) {
    case DisplacementOutput:
        displacementFlags.at(i) = value;
        break;
    case StressOutput:
        stressFlags.at(i) = value;
        break;
    case StrainOutput:
        strainFlags.at(i) = value;
        break;
    }
}

// --- deck values ---

QString KestraneSolver::displacementComponents() const
{
    return joinNames(displacementFlags.data(), displacementNames, 4);
}

QString KestraneSolver::stressComponents() const
{
    return joinNames(stressFlags.data(), tensorComponentNames, 7);
}

QString KestraneSolver::strainComponents() const
{
    return joinNames(strainFlags.data(), tensorComponentNames, 7);
}

// A single requested component, or the state variables, is enough to make the solver write its
// field file; deckMap() turns the answer into WriteZurFile.
bool KestraneSolver::writesFieldFile() const
{
    auto any = [](const auto& flags) {
        for (bool f : flags) {
            if (f)
                return true;
        }
        return false;
    };
    return any(displacementFlags) || any(stressFlags) || any(strainFlags) || stateVariables;
}

// Returns a 3x3 rotation, row by row, that turns the load direction within the load plane by
// loadAngle degrees. For direction Z, plane ZX and 30 degrees, first is 2 and second is 0, which
// gives "0.866025,0,-0.5,0,1,0,0.5,0,0.866025".
QString KestraneSolver::coordinateSystem() const
{
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // An angle of 0 keeps the exact identity; going through the rotation would put a negative zero
    // into one of the entries.
    if (loadAngle != 0.0 || std::isnan(loadAngle)) {
        // The factor is pi/180, from degrees to radians.
        const double a = loadAngle * 0.017453292519943295;
        const double c = std::cos(a);
        const double s = std::sin(a);
        // first is the axis of the load and second the other axis of the plane. A plane name that
        // does not fit falls back to Z as second axis for the directions X and Y, and to Y for Z.
        int first = 2;
        int second = 1;
        if (loadDirection == QLatin1String("X")) {
            first = 0;
            second = loadPlane == QLatin1String("XY") ? 1 : 2;
        } else if (loadDirection == QLatin1String("Y")) {
            first = 1;
            second = loadPlane == QLatin1String("YX") ? 0 : 2;
        } else {
            second = loadPlane == QLatin1String("ZX") ? 0 : 1;
        }
        r[first][first] = c;
        r[second][second] = c;
        r[first][second] = s;
        r[second][first] = -s;
    }
    QStringList numbers;
    for (const auto& row : r) {
        for (double v : row)
            numbers << g6(v);
    }
    return numbers.join(QLatin1Char(','));
}

// Share of each material ID in the voxels, so 250 of 1000 voxels give 0.25. Without a grid, or
// with an empty one, there are still 16 entries, all 0, which also avoids a division by zero.
std::vector<double> KestraneSolver::materialVolumeFractions() const
{
    std::vector<double> fractions(16, 0.0);
    const VG* grid = structure;
    if (grid == nullptr || grid->size() == 0)
        return fractions;
    for (int m = 0; m < 16; ++m)
        fractions[std::size_t(m)] = double(grid->voxelCount(m)) / double(grid->size());
    return fractions;
}

bool KestraneSolver::orientationNeeded() const
{
    const VG* grid = structure;
    for (int m = 0; m < 16; ++m) {
        // A material without voxels cannot influence the result, so its law does not force an
        // orientation file. Without a grid each material is skipped and the answer is false.
        if (grid == nullptr || grid->voxelCount(m) == 0)
            continue;
        if (currentLaw(mechanicalProperties[m]).isAnisotropic())
            return true;
    }
    return false;
}

// --- files ---

SettingsMap KestraneSolver::materialFileMap() const
{
    SettingsMap map = solverFileMap();
    // The count matches the loop below: IDs 0 to 15 are written whether or not the structure uses
    // them, so an ID is also the position of its entry.
    map.put(QStringLiteral("Materials"), QStringLiteral("16"));
    for (int i = 0; i < 16; ++i)
        currentLaw(mechanicalProperties[i]).writeSolverKeys(map, i);
    // Blanks are refused here because the flat file separates key and value by blanks, so a blank
    // inside a value could not be told from the separator.
    refuseUnreadableValues(map, QStringLiteral("material parameter file"), true);
    return map;
}

void KestraneSolver::writeMaterialFile() const
{
    SettingsMap map = materialFileMap();
    writeFlatFile(map, baseName + QStringLiteral(".cff"));
}

// Puts the load keys below the prefix that the caller has pushed. First lists[k] is filled with
// the values of component k over the time steps, then the kind of evolution is chosen, and last
// the table is written as text. loaded reports whether a load is prescribed, which decides in
// deckMap() if an effective matrix can be requested.
void KestraneSolver::writeLoadBlock(SettingsMap& map, bool& loaded) const
{
    loaded = false;
    const bool large = deformationType == QLatin1String("Large");
    const bool path = loadType == QLatin1String("Path");
    const bool force = loadType == QLatin1String("Force");
    const bool uniaxial = experiment == QLatin1String("Uniaxial");
    const int dir = loadDirection == QLatin1String("X") ? 0 : loadDirection == QLatin1String("Y") ? 1 : 2;

    // Number of components per row of the table: six for small deformation, nine for the full
    // tensors of large deformation. There are always nine lists, so either number can index them.
    int n = 6;
    std::vector<std::vector<double>> lists(9);
    // Row order XX, XY, XZ, YX, YY, YZ, ZX, ZY, ZZ from the stored order
    // XX, YY, ZZ, YZ, XZ, XY, ZY, ZX, YX.
    static const int rowOrder[9] = {0, 5, 4, 8, 1, 3, 7, 6, 2};
    // Positions of XX, YY and ZZ in the row order above.
    static const int diagonal[3] = {0, 4, 8};
    // Brings one step into row order, scales it and adds to the diagonal. A path step of 5 percent
    // in XX with addends 1,1,1 yields 1.05 for XX and 1 for YY and ZZ. A step with fewer than nine
    // values is filled with zeros, so that the lists stay equally long.
    auto appendLarge = [&](const std::vector<double>& step, double scale, const std::array<double, 3>& addends) {
        const std::vector<double> values = padded(step, 9);
        for (int r = 0; r < 9; ++r)
            lists[std::size_t(r)].push_back(values[std::size_t(rowOrder[r])] / scale);
        for (int d = 0; d < 3; ++d)
            lists[std::size_t(diagonal[d])].back() += addends[std::size_t(d)];
    };
    if (path && large) {
        n = 9;
        for (const auto& step : strains) {
            // The solver expects a deformation gradient, which is the identity without load, so 1
            // is added to the strain. In a free uniaxial test only the loaded direction is given
            // as deformation; the other two diagonal entries are stresses and must stay 0.
            std::array<double, 3> addends{1, 1, 1};
            if (uniaxial && tangentialBC == QLatin1String("Free")) {
                addends = {0, 0, 0};
                addends[std::size_t(dir)] = 1;
            }
            appendLarge(step, 100.0, addends);
        }
    } else if (force && large) {
        n = 9;
        for (const auto& step : stresses) {
            // Stresses need no identity. In a confined uniaxial test the two transverse entries
            // are deformation gradients held at 1: direction X gives the addends 0,1,1, matching
            // the "YY,ZZ" that deckMap() lists.
            std::array<double, 3> addends{0, 0, 0};
            if (uniaxial && tangentialBC == QLatin1String("Confined")) {
                addends = {1, 1, 1};
                addends[std::size_t(dir)] = 0;
            }
            appendLarge(step, 1.0, addends);
        }
    } else if (path) {
        // Small strains are only converted from percent to fractions, without reordering or
        // identity. Values beyond the sixth may be stored but are not written, as n is 6.
        for (const auto& step : strains) {
            for (std::size_t k = 0; k < step.size() && k < lists.size(); ++k)
                lists[k].push_back(step[k] / 100.0);
        }
    } else {
        // Also taken by load types other than "Path" and "Force", such as the default "Strain";
        // with no stresses set the lists stay empty and count as zero load.
        for (const auto& step : stresses) {
            for (std::size_t k = 0; k < step.size() && k < lists.size(); ++k)
                lists[k].push_back(step[k]);
        }
    }

    // Looks at the first temperature change, the one that a OneStep run writes, and then at each
    // step of each written component. The search ends at the first value that is not 0.
    bool nonZero = !temperatureIncrements.empty() && temperatureIncrements.front() != 0.0;
    for (int k = 0; k < n && !nonZero; ++k) {
        for (double v : lists[std::size_t(k)]) {
            if (v != 0.0) {
                nonZero = true;
                break;
            }
        }
    }

    // Three cases: a run with time steps interpolates a table, a single step with some load is
    // constant, and a single step without load stays "Zero". Only the last leaves loaded false.
    QString evolution = QStringLiteral("Zero");
    QString stepWord = QStringLiteral("None");
    if (timeStepMode != QLatin1String("OneStep")) {
        evolution = QStringLiteral("LinearInterpolation");
        stepWord = QStringLiteral("UserDefined");
        loaded = true;
    } else if (nonZero) {
        evolution = QStringLiteral("Constant");
        loaded = true;
    }

    // A list may be shorter than the table; the missing entries count as 0, so each row still gets
    // all its columns.
    auto entry = [&](int k, std::size_t j) {
        const auto& list = lists[std::size_t(k)];
        return j < list.size() ? list[j] : 0.0;
    };
    QString load;
    QString temperature;
    // Constant load: only the first step is written, without a time column. With time steps this
    // text is replaced below.
    if (nonZero) {
        QStringList first;
        for (int k = 0; k < n; ++k)
            first << g6(entry(k, 0));
        load = first.join(QLatin1Char(','));
        temperature = temperatureIncrements.empty() ? QString() : g6(temperatureIncrements.front());
    }
    // The table opens with a row for time 0, the unloaded state: the time followed by n
    // components. For large deformation the components given as deformation gradient start at 1
    // and those given as stress at 0, by the same rule as the addends above, so that interpolation
    // starts from rest.
    if (evolution == QLatin1String("LinearInterpolation")) {
        if (large && path) {
            if (uniaxial && tangentialBC == QLatin1String("Free"))
                load = dir == 0 ? QStringLiteral("0,1,0,0,0,0,0,0,0,0;")
                                : dir == 1 ? QStringLiteral("0,0,0,0,0,1,0,0,0,0;") : QStringLiteral("0,0,0,0,0,0,0,0,0,1;");
            else
                load = QStringLiteral("0,1,0,0,0,1,0,0,0,1;");
        } else if (large) {
            if (uniaxial && tangentialBC == QLatin1String("Confined"))
                load = dir == 0 ? QStringLiteral("0,0,0,0,0,1,0,0,0,1;")
                                : dir == 1 ? QStringLiteral("0,1,0,0,0,0,0,0,0,1;") : QStringLiteral("0,1,0,0,0,1,0,0,0,0;");
            else
                load = QStringLiteral("0,0,0,0,0,0,0,0,0,0;");
        } else {
            // Time 0 and six components, all 0 in the small-deformation case.
            load = QStringLiteral("0,0,0,0,0,0,0;");
        }
        temperature = QStringLiteral("0,0;");
        // Rows are separated by ";" with none after the last. For times 1 and 2 and XX strains of
        // 1 and 2 percent the text becomes "0,0,0,0,0,0,0;1,0.01,0,0,0,0,0;2,0.02,0,0,0,0,0", and
        // without temperature changes the other table is "0,0;1,0;2,0".
        for (std::size_t j = 0; j < times.size(); ++j) {
            QStringList row{g6(times[j])};
            for (int k = 0; k < n; ++k)
                row << g6(entry(k, j));
            const bool last = j + 1 == times.size();
            load += row.join(QLatin1Char(',')) + (last ? QString() : QStringLiteral(";"));
            const double change = j < temperatureIncrements.size() ? temperatureIncrements[j] : 0.0;
            temperature += g6(times[j]) + QLatin1Char(',') + g6(change) + (last ? QString() : QStringLiteral(";"));
        }
    }

    map.put(QStringLiteral("TypeOfDeformation"), deformationType);
    map.put(QStringLiteral("MacroscopicLoadType"), evolution);
    map.put(QStringLiteral("SolverTimeStepType"), stepWord);
    // Taken from timePoints, not from times, whose values stand in the load table.
    map.put(QStringLiteral("SolverTimeSteps"), timePoints);
    map.put(QStringLiteral("MacroscopicStrainIncrement"), strainIncrement / 100.0);
    map.put(QStringLiteral("MacroscopicStressIncrement"), stressIncrement);
    map.put(QStringLiteral("MacroscopicDeformationGradientIncrement"), QStringLiteral("0.0"));
    map.put(QStringLiteral("MacroscopicLoad"), load);
    map.put(QStringLiteral("MacroscopicTemperatureChangeIncrement"), temperatureIncrement);
    map.put(QStringLiteral("MacroscopicTemperatureChange"), temperature);
}

// Builds the deck for the voxel-based variants as two sibling blocks, "input" and "output". The
// load block has to come first, since its loaded result is needed for the output keys. Apart from
// the compiler lookup for user laws no file is involved, so solve() can let this fail before
// anything is written.
SettingsMap KestraneSolver::deckMap(bool orientation, bool userLaw) const
{
    // "Mass" is this class's own word and is translated to "Symmetry" for the solver; other values
    // pass unchanged.
    const QString resamplingWord = resampling == QLatin1String("Mass") ? QStringLiteral("Symmetry") : resampling;
    SettingsMap map = solverFileMap();
    map.put(QStringLiteral("Equation"), QStringLiteral("ELASTICITY"));
    map.push(QStringLiteral("input"));
    bool loaded = false;
    writeLoadBlock(map, loaded);
    map.put(QStringLiteral("GeometryDescriptionFile"), structureName + QStringLiteral(".tst"));
    if (orientation)
        map.put(QStringLiteral("OrientationDescriptionFile"), baseName + QStringLiteral(".tof"));
    map.put(QStringLiteral("MaxRunTime"), maxRunTime);
    map.put(QStringLiteral("MaxIterationNumber"), maxIterations);
    map.put(QStringLiteral("CheckIntervallLength"), checkIntervalLength);
    map.put(QStringLiteral("StoppingTolerance"), tolerance);
    map.put(QStringLiteral("MaterParamValues:MaterParamFile"), baseName + QStringLiteral(".cff"));
    map.put(QStringLiteral("MaterParamValues:EModulUnit"), QStringLiteral("GPa"));
    map.put(QStringLiteral("BoxelLengthX"), voxelLength);
    map.put(QStringLiteral("BoxelLengthY"), voxelLength);
    map.put(QStringLiteral("BoxelLengthZ"), voxelLength);
    map.put(QStringLiteral("BoxelUnits"), QStringLiteral("m"));
    map.put(QStringLiteral("WriteDeformedGeometry"), flag(writeDeformedGeometry));
    map.put(QStringLiteral("WriteDeformedSolutionFields"), flag(writeDeformedFields));
    map.put(QStringLiteral("DeformedGeometryFileName"), deformedGeometryFileName);
    map.put(QStringLiteral("IterativeMethod"), iterativeMethod);
    map.put(QStringLiteral("FluidColor"), fluidColour);
    map.put(QStringLiteral("WriteVolumeInformation"), flag(writeVolumeInformation));
    map.put(QStringLiteral("Downsampling"), flag(downSampling));
    map.put(QStringLiteral("CompositeVoxel"), QStringLiteral("rotatedLaminate"));

    // Outside the LD variant both keys simply repeat the load type. For LD the unknown is always
    // the strain, and the formulation names what is prescribed: a large-deformation force run
    // gives "FirstPK", a small one "Stress".
    QString primary = loadType;
    QString formulation = loadType;
    QString listValue;
    if (variant == LD) {
        const bool path = loadType == QLatin1String("Path");
        const bool large = deformationType == QLatin1String("Large");
        primary = QStringLiteral("Strain");
        formulation = path ? QStringLiteral("Strain") : QStringLiteral("Stress");
        if (large)
            formulation = path ? QStringLiteral("DeformationGradient") : QStringLiteral("FirstPK");
        if (experiment == QLatin1String("Uniaxial")) {
            // Mixed loading: the list names the components given as deformation while the rest are
            // stresses. A free test along Z lists "ZZ", a confined force test along Z lists
            // "XX,YY". This must agree with the addends in writeLoadBlock().
            if (path && tangentialBC == QLatin1String("Free")) {
                formulation = QStringLiteral("Mixed");
                listValue = loadDirection + loadDirection;
            } else if (loadType == QLatin1String("Force") && tangentialBC == QLatin1String("Confined")) {
                formulation = QStringLiteral("Mixed");
                listValue = loadDirection == QLatin1String("X")   ? QStringLiteral("YY,ZZ")
                            : loadDirection == QLatin1String("Y") ? QStringLiteral("XX,ZZ")
                                                                  : QStringLiteral("XX,YY");
            }
        }
    }
    // The key name follows the deformation type, and it is written even with an empty value when
    // the loading is not mixed.
    const QString listKey = deformationType == QLatin1String("Large") ? QStringLiteral("DeformationGradientList")
                                                                       : QStringLiteral("StrainList");
    map.put(QStringLiteral("PrimaryUnknown"), primary);
    map.put(QStringLiteral("ProblemFormulation"), formulation);
    map.put(listKey, listValue);
    map.put(QStringLiteral("CoordinateSystem"), coordinateSystem());
    map.put(QStringLiteral("EstimateMemory"), flag(estimateMemory));
    map.put(QStringLiteral("NumberOfThreads"), parallel.getNumberOfThreads());
    map.put(QStringLiteral("MethodList"), methodList);
    // The lookup throws if no compiler is found, so runs without a user law must not reach it.
    if (userLaw)
        map.put(QStringLiteral("FortranCompiler"), fortranCompiler());
    map.put(QStringLiteral("DeformPeriodicX"), flag(deformPeriodic));
    map.put(QStringLiteral("DeformPeriodicY"), flag(deformPeriodic));
    map.put(QStringLiteral("DeformPeriodicZ"), flag(deformPeriodic));
    map.put(QStringLiteral("Scheme"), scheme);
    map.put(QStringLiteral("FiniteDifference"), QStringLiteral("StaggeredGrid"));
    map.put(QStringLiteral("TikhonovRegularization"), tikhonovRegularization);
    map.put(QStringLiteral("TikhonovRegularizationAlpha"), tikhonovAlpha);
    // Leaves "input" again; without this the next push would nest "output" inside it.
    map.pop(1);

    map.push(QStringLiteral("output"));
    map.put(QStringLiteral("AverageInternalVariables"), QStringLiteral("1"));
    map.put(QStringLiteral("SaveRestartFile"), baseName + QStringLiteral(".zuz"));
    map.put(QStringLiteral("WriteSolutionVtk"), flag(writeSolutionVtk));
    if (writeSolutionVtk)
        map.put(QStringLiteral("SolutionVtkFileName"), baseName + QStringLiteral(".vtk"));
    // The matrix is requested only when no load is prescribed, that is for a single step with zero
    // load and zero temperature change.
    map.put(QStringLiteral("WriteEffectiveMatrix"), flag(!loaded));
    map.put(QStringLiteral("EffectiveMatrixFileName"), effectiveMatrixFile);
    map.put(QStringLiteral("EquivalencePrinciple"), QStringLiteral("EnergyAndStrain"));
    map.put(QStringLiteral("WriteZurFile"), flag(writesFieldFile()));
    map.put(QStringLiteral("SolutionOutputFile"), baseName + QStringLiteral(".zur"));
    map.put(QStringLiteral("ComputeLoadCaseList"), loadCaseList);
    map.put(QStringLiteral("DisplacementComponents"), displacementComponents());
    map.put(QStringLiteral("StressComponents"), stressComponents());
    map.put(QStringLiteral("StrainComponents"), strainComponents());
    map.put(QStringLiteral("InternalVariables"), flag(stateVariables));
    map.put(QStringLiteral("Verbose"), QStringLiteral("0"));
    map.put(QStringLiteral("AverageStrainStress"), QStringLiteral("1"));
    map.put(QStringLiteral("Resampling"), resamplingWord);
    map.put(QStringLiteral("ComputeThermalExpansion"), thermalExpansion);
    map.put(QStringLiteral("WriteComputationalCosts"), QStringLiteral("1"));
    map.put(QStringLiteral("StdoutFile"), baseName + QStringLiteral(".log"));
    map.put(QStringLiteral("StderrFile"), QStringLiteral("error.txt"));
    map.put(QStringLiteral("ReconstructSolution"), QStringLiteral("1"));
    map.resetPrefix();
    // Blanks are allowed in the deck, so a base name with a blank passes, while '#' and line
    // breaks are still refused.
    refuseUnreadableValues(map, QStringLiteral("input deck"), false);
    return map;
}

void KestraneSolver::writeDeck(bool orientation, bool userLaw) const
{
    SettingsMap map = deckMap(orientation, userLaw);
    writeDeckFile(map, baseName + QStringLiteral(".pde"));
}

// Deck for the AF variant, which works from volume fractions and an object file instead of a voxel
// structure. It has no load block and no compiler key, but it names the same effective matrix
// file, so the readers need not know the variant.
SettingsMap KestraneSolver::analyticDeckMap() const
{
    SettingsMap map = solverFileMap();
    map.put(QStringLiteral("Equation"), QStringLiteral("ELASTICITY"));
    map.push(QStringLiteral("input"));
    map.put(QStringLiteral("MaterParamValues:EModulUnit"), QStringLiteral("GPa"));
    map.put(QStringLiteral("VolumeFractions"), materialVolumeFractions());
    map.put(QStringLiteral("InputTadFile"), baseName + QStringLiteral(".tad"));
    // Without a domain the matrix counts as material 0.
    map.put(QStringLiteral("MatrixColor"), orientationDomain ? orientationDomain->legacyMaterialID : 0);
    map.put(QStringLiteral("MaterParamValues:MaterParamFile"), baseName + QStringLiteral(".cff"));
    map.put(QStringLiteral("MethodList"), methodList);
    map.pop(1);
    map.push(QStringLiteral("output"));
    map.put(QStringLiteral("EffectiveMatrixFileName"), effectiveMatrixFile);
    map.put(QStringLiteral("Verbose"), QStringLiteral("0"));
    map.resetPrefix();
    refuseUnreadableValues(map, QStringLiteral("input deck"), false);
    return map;
}

void KestraneSolver::writeAnalyticDeck() const
{
    SettingsMap map = analyticDeckMap();
    writeDeckFile(map, baseName + QStringLiteral(".pde"));
}

// Puts the orientation file into the current folder, either as a copy of a given file or generated
// from the analytic objects. Coverage of the materials is checked only for a generated file; a
// given one is taken as it is.
void provideOrientationFile(const QString& baseName, bool useGiven, const QString& givenName,
                            const QString& startFolder, const VG* structure, const Domain* domain,
                            const std::vector<const BaseTAD*>& objects, const std::array<bool, 16>& needed)
{
    const QString target = QDir::current().absoluteFilePath(baseName + QStringLiteral(".tof"));
    if (useGiven) {
        // A relative name was meant from the folder the user started in, which is no longer
        // current once solve() has switched to the project folder.
        const QString given =
            QFileInfo(givenName).isAbsolute() ? givenName : QDir(startFolder).absoluteFilePath(givenName);
        if (!QFileInfo(given).isFile())
            throw CmdError(QStringLiteral("The given tof-file name ") + QDir::cleanPath(given)
                           + QStringLiteral(" does not exist."));
        // The given file may already be the target. Going on would remove it and then find nothing
        // to copy.
        if (QFileInfo(given) == QFileInfo(target))
            return;
        // QFile::copy() does not overwrite, so an old target has to go first.
        if (QFileInfo::exists(target))
            QFile::remove(target);
        // A failed copy would leave the solver a stale or missing file.
        if (!QFile::copy(given, target))
            throw CmdError(QStringLiteral("Could not copy the tof-file ") + given + QStringLiteral(" to ") + target
                           + QStringLiteral("."));
        return;
    }
    if (structure == nullptr || domain == nullptr)
        throw CmdError(QStringLiteral("No analytic objects to take the orientation from."));
    std::bitset<16> covered;
    QString error;
    if (!writeObjectOrientationFile(target, *structure, *domain, objects, covered, error))
        throw CmdError(error);
    // The highest material without an orientation is the one reported.
    for (int i = 15; i >= 0; --i) {
        // The check follows the writing because covered is filled by the writer. The file then
        // already exists, but the exception keeps solve() from starting the run.
        if (needed[std::size_t(i)] && !covered.test(std::size_t(i)))
            throw CmdError(QStringLiteral("Not all voxels of material ") + QString::number(i)
                           + QStringLiteral(" have an orientation ."));
    }
}

void KestraneSolver::prepareOrientationFile(const QString& startFolder) const
{
    // One entry per material ID, true where the current law depends on direction; used only when
    // the file is generated.
    std::array<bool, 16> needed{};
    for (int i = 0; i < 16; ++i)
        needed[std::size_t(i)] = currentLaw(mechanicalProperties[i]).isAnisotropic();
    provideOrientationFile(baseName, useOrientationFile, orientationFileName, startFolder, structure,
                           orientationDomain, orientationObjects, needed);
}

// --- run ---

void KestraneSolver::solve()
{
    // Remembered before the folder changes, because a relative orientation file name is resolved
    // against it.
    const QString startFolder = QDir::currentPath();
    QDir::setCurrent(projectFolder);

    const bool orientation = orientationNeeded();
    // This changes the member, so the deck, the program name and later calls all see VOX, not only
    // this run.
    if (variant == AF && !analyticApproximationAllowed)
        variant = VOX;
    bool userLaw = false;
    // The AF deck has no place for a user law, so the search for its files is left out there.
    if (variant != AF)
        userLaw = findAndCopyUmatFiles(*this);

    // Both files are built and checked before either is written.
    SettingsMap materialMap = materialFileMap();
    SettingsMap deck = variant == AF ? analyticDeckMap() : deckMap(orientation, userLaw);
    writeFlatFile(materialMap, baseName + QStringLiteral(".cff"));
    writeDeckFile(deck, baseName + QStringLiteral(".pde"));

    if (variant != AF) {
        // The steps above cope with a missing structure, but here it is dereferenced. At this
        // point the .cff and .pde files are already on disk.
        if (structure == nullptr)
            throw CmdError(QStringLiteral("No geometry created yet."));
        writeStructureFile(*this, *structure, structureName, materials);
        // A memory estimate goes without the orientation file, so missing or incomplete
        // orientations do not stop it.
        if (orientation && !estimateMemory)
            prepareOrientationFile(startFolder);
    } else {
        if (!analyticObjectWriter)
            throw CmdError(QStringLiteral("No analytic objects to write."));
        analyticObjectWriter(baseName + QStringLiteral(".tad"));
    }

    // If no host file was written, the word "SCRIPT" takes its place, since the argument list is
    // positional and may not have a gap.
    const QString machineFile = parallel.writeHostFile(machineFileName) ? machineFileName : QStringLiteral("SCRIPT");
    // Order and number of the arguments are the dispatcher's interface. LD also runs
    // "kestraneVOX"; it differs only in the deck and in the module name set below. The list is
    // kept in a member, so it can still be inspected after a failed run.
    lastArguments = QStringList{parallel.getHostMode(),
                                variant == AF ? QStringLiteral("kestraneAF") : QStringLiteral("kestraneVOX"),
                                baseName + QStringLiteral(".pde"),
                                QString::number(parallel.getNumberOfProcesses()),
                                QString::number(parallel.getNumberOfMachines()),
                                machineFile};
    ScriptManager manager(lastArguments, QStringLiteral("Kestrane"), parallel.getNumberOfCores());
    manager.setModuleName(variant == AF ? QStringLiteral("KestraneAF")
                                        : variant == LD ? QStringLiteral("KestraneLD") : QStringLiteral("KestraneVOX"));
    if (variant == VOX)
        manager.setProgressGraph(true);
    QElapsedTimer clock;
    clock.start();
    const bool ok = manager.run();
    // Stored before the result is tested, so a failed run also leaves its time in milliseconds.
    runTimeMs = int(clock.elapsed());
    if (!ok)
        throw CmdError(manager.getErrorMessage());
    if (estimateMemory) {
        // The reported estimate is for one process, so with MPI it is multiplied: 2 units on 4
        // processes give 8. The unit itself does not change.
        estimatedMemory = manager.memoryEstimate() * (parallel.isMPI() ? parallel.getNumberOfProcesses() : 1);
        estimatedMemoryUnit = manager.memoryEstimateUnit();
    }
}

// --- readers ---

ElaTensor KestraneSolver::readBoundMatrix(const QString& kind, const QString& method) const
{
    // The file numbers its vectors from 1 to 6; vector i becomes column i - 1 of the tensor, with
    // j running down the rows.
    ElaTensor tensor;
    SettingsMap map = readResultFile(effectiveMatrixFile);
    const double nan = -std::numeric_limits<double>::quiet_NaN();
    for (int i = 1; i <= 6; ++i) {
        const QString key = QStringLiteral("Matrix:") + kind + QLatin1Char(':') + method + QLatin1Char(':')
                            + QString::number(i);
        // A missing vector fills its column with NaN, so a bound that was not computed cannot be
        // mistaken for a stiffness of 0.
        const std::vector<double> column = map.contains(key) ? map.getDoubleVector(key) : std::vector<double>(6, nan);
        for (std::size_t j = 0; j < column.size() && j < 6; ++j)
            tensor[int(j)][i - 1] = column[j];
    }
    return tensor;
}

// Reads the rows as text because the solver leaves out load cases that were not computed, and the
// gaps have to be closed before the values can be assigned. Row i of the file becomes column i - 1
// of the tensor.
ElaTensor KestraneSolver::readEffectiveMatrix(const QString& kind, const std::array<bool, 6>& loadCases) const
{
    ElaTensor tensor;
    SettingsMap map = readResultFile(effectiveMatrixFile);
    for (int i = 1; i <= 6; ++i) {
        QStringList values = fields(map, QStringLiteral("Matrix:") + kind + QLatin1Char(':') + QString::number(i));
        if (values.size() < 6) {
            // Runs upwards so that each position is right once the earlier gaps are filled. With
            // only the third load case left out, "a,b,d,e,f" becomes "a,b,0.0,d,e,f". The minimum
            // keeps the insertion inside a list that is still too short.
            for (int j = 0; j < 6; ++j) {
                if (!loadCases[std::size_t(j)])
                    values.insert(std::min<qsizetype>(j, values.size()), QStringLiteral("0.0"));
            }
        }
        for (int j = 0; j < 6 && j < values.size(); ++j) {
            // A "nan" field is skipped and leaves the tensor's initial value in place.
            if (values[j].trimmed() != QLatin1String("nan"))
                tensor[j][i - 1] = number(values[j]);
        }
    }
    return tensor;
}

// Appends to both vectors, so they should be empty on entry. The expansion rows are optional and
// leave their vector unchanged when they are absent.
void KestraneSolver::readThermalTensors(std::vector<double>& thermalStress,
                                        std::vector<double>& thermalExpansion) const
{
    SettingsMap map = readResultFile(effectiveMatrixFile);
    for (int r = 1; r <= 3; ++r) {
        for (const QString& f : fields(map, QStringLiteral("Matrix:ThermalStress:") + QString::number(r)))
            thermalStress.push_back(number(f));
        const QString expansionKey = QStringLiteral("Matrix:ThermalExpansion:") + QString::number(r);
        if (map.contains(expansionKey)) {
            for (const QString& f : fields(map, expansionKey))
                thermalExpansion.push_back(number(f));
        }
    }
}

// Appends one entry per result state to each of the six lists, so the same index means the same
// state in all of them. Strain and stress entries hold six components, then the von Mises and the
// hydrostatic value; the gradient and first Piola-Kirchhoff entries hold nine values row by row.
void KestraneSolver::readAverages(std::vector<std::vector<double>>& strain,
                                  std::vector<std::vector<double>>& deformation,
                                  std::vector<std::vector<double>>& stress, std::vector<std::vector<double>>& firstPK,
                                  std::vector<std::vector<double>>& cauchy,
                                  std::vector<double>& temperatureChanges) const
{
    const bool large = deformationType == QLatin1String("Large");
    auto scalar = [](SettingsMap& map, const char* key) { return map.getDouble(QLatin1String(key), 0.0); };
    auto readOne = [&](const QString& fileName) {
        SettingsMap map = readResultFile(fileName);
        const double change = map.getDouble(QStringLiteral("Parameter:Scalar:TemperatureChange"), 0.0);
        std::vector<double> e, f, s, p, c;
        if (large) {
            for (int r = 1; r <= 3; ++r) {
                std::vector<double> row =
                    padded(map.getDoubleVector(QStringLiteral("Matrix:AverageDeformationGradient:") + QString::number(r)), 3);
                // Takes the identity off again, the reverse of what writeLoadBlock() adds: the
                // second row "0,1.02,0" becomes 0, 0.02, 0. Padding to three values beforehand
                // makes this index valid even for a missing row.
                row[std::size_t(r - 1)] -= 1.0;
                f.insert(f.end(), row.begin(), row.end());
                const std::vector<double> pk =
                    padded(map.getDoubleVector(QStringLiteral("Matrix:AverageFirstPK:") + QString::number(r)), 3);
                p.insert(p.end(), pk.begin(), pk.end());
            }
            e = padded(map.getDoubleVector(QStringLiteral("Vector:AverageGreenLagrangeStrain")), 6);
            c = padded(map.getDoubleVector(QStringLiteral("Vector:AverageCauchyStress")), 6);
            s = padded(map.getDoubleVector(QStringLiteral("Vector:AverageSecondPKStress")), 6);
            f = padded(f, 9);
            p = padded(p, 9);
            // The scalars go behind the padded components, which puts them at positions 6 and 7;
            // pushing them before the padding would shift them.
            e.push_back(scalar(map, "Scalar:VonMisesStrainStress:AverageVonMisesGreenLagrangeStrain"));
            e.push_back(scalar(map, "Scalar:HydrostaticStrainStress:AverageHydrostaticGreenLagrangeStrain"));
            s.push_back(scalar(map, "Scalar:VonMisesStrainStress:AverageVonMisesSecondPKStress"));
            s.push_back(scalar(map, "Scalar:HydrostaticStrainStress:AverageHydrostaticSecondPKStress"));
            c.push_back(scalar(map, "Scalar:VonMisesStrainStress:AverageVonMisesCauchyStress"));
            c.push_back(scalar(map, "Scalar:HydrostaticStrainStress:AverageHydrostaticCauchyStress"));
        } else {
            e = padded(map.getDoubleVector(QStringLiteral("Vector:AverageStrain")), 6);
            e.push_back(scalar(map, "Scalar:VonMisesStrainStress:AverageVonMisesStrain"));
            e.push_back(scalar(map, "Scalar:HydrostaticStrainStress:AverageHydrostaticStrain"));
            s = padded(map.getDoubleVector(QStringLiteral("Vector:AverageStress")), 6);
            s.push_back(scalar(map, "Scalar:VonMisesStrainStress:AverageVonMisesStress"));
            s.push_back(scalar(map, "Scalar:HydrostaticStrainStress:AverageHydrostaticStress"));
            // The large-deformation measures do not exist here; zeros of the usual lengths let
            // callers index both cases alike.
            f.assign(9, 0.0);
            p.assign(9, 0.0);
            c.assign(8, 0.0);
        }
        temperatureChanges.push_back(change);
        strain.push_back(e);
        deformation.push_back(f);
        stress.push_back(s);
        firstPK.push_back(p);
        cauchy.push_back(c);
    };
    if (timeStepMode == QLatin1String("OneStep")) {
        readOne(effectiveMatrixFile);
        return;
    }
    // The first time point is the unloaded start, for which no file is read, so the file number
    // lags by one. Three time points give a zero entry, then effectiveMatrix_0.krf and
    // effectiveMatrix_1.krf.
    for (std::size_t k = 0; k < timePoints.size(); ++k) {
        if (k == 0) {
            temperatureChanges.push_back(0.0);
            strain.emplace_back(8, 0.0);
            deformation.emplace_back(9, 0.0);
            stress.emplace_back(8, 0.0);
            firstPK.emplace_back(9, 0.0);
            cauchy.emplace_back(8, 0.0);
            continue;
        }
        readOne(QStringLiteral("effectiveMatrix_") + QString::number(k - 1) + QStringLiteral(".krf"));
    }
}

// Appends one entry per state, indexed as [state][material][variable]. Only user laws whose
// material has voxels have names here; the other materials keep an empty list, so the material ID
// stays a valid index.
void KestraneSolver::readInternalVariables(std::vector<std::vector<std::vector<double>>>& averages) const
{
    const VG* grid = structure;
    std::array<QStringList, 16> names;
    for (int m = 0; m < 16; ++m) {
        const MaterialLaw law = currentLaw(mechanicalProperties[m]);
        if (grid != nullptr && grid->voxelCount(m) > 0 && law.type() == MaterialLawType::UMAT)
            names[std::size_t(m)] = law.internalNames();
    }
    auto readOne = [&](const QString& fileName, bool zeros) {
        std::vector<std::vector<double>> entry(16);
        SettingsMap map;
        if (!zeros)
            map = readResultFile(fileName);
        for (int m = 0; m < 16; ++m) {
            for (const QString& v : names[std::size_t(m)]) {
                // The key joins variable and material: a variable "D" of material 3 is read from
                // "Scalar:InternalVariables:AverageD_3". A value that is not in the file counts as
                // 0.
                const QString key =
                    QStringLiteral("Scalar:InternalVariables:Average") + v + QLatin1Char('_') + QString::number(m);
                entry[std::size_t(m)].push_back(zeros ? 0.0 : map.getDouble(key, 0.0));
            }
        }
        averages.push_back(std::move(entry));
    };
    if (timeStepMode == QLatin1String("OneStep")) {
        readOne(effectiveMatrixFile, false);
        return;
    }
    // The start state is filled with zeros and its file name is never opened. The signed cast
    // matters because 0 - 1 would wrap around in an unsigned type.
    for (std::size_t k = 0; k < timePoints.size(); ++k)
        readOne(QStringLiteral("effectiveMatrix_") + QString::number(qint64(k) - 1) + QStringLiteral(".krf"), k == 0);
}

// Returns the log as a map, empty if there is no log. An MPI run with two or more processes writes
// one log per process, and these are merged: general values come from process 0, memory is scaled
// up and run times are listed per process.
SettingsMap KestraneSolver::readLog() const
{
    SettingsMap result;
    const int processes = parallel.getNumberOfProcesses();
    const int mode = parallel.getMode();
    if ((mode != LOCAL_MPI && mode != CLUSTER) || processes < 2) {
        readLogMapFile(baseName + QStringLiteral(".log"), result, nullptr);
        result.resetPrefix();
        return result;
    }
    std::vector<SettingsMap> own;
    for (int p = 0; p < processes; ++p) {
        const QString file = baseName + QStringLiteral("_p") + QString::number(p) + QStringLiteral(".log");
        SettingsMap mine;
        SettingsMap scratch;
        // Process 0 fills the result, the others only their own map; scratch is there because the
        // function needs a target. At the first log that cannot be opened the merge is given up,
        // and what process 0 delivered is returned without scaling.
        if (!readLogMapFile(file, p == 0 ? result : scratch, &mine)) {
            result.resetPrefix();
            return result;
        }
        own.push_back(std::move(mine));
    }
    result.resetPrefix();
    result.put(QStringLiteral("NumberOfProcesses"), QString::number(processes), QStringLiteral("1"));
    // Process 0 stands for all of them: 1.5 from its log becomes 6 with 4 processes. Keys that the
    // log does not have are not created.
    for (const char* key : {"Computation:Memory:Estimate", "Computation:Memory:Real"}) {
        const QString k = QLatin1String(key);
        if (result.contains(k))
            result.put(k, QString::number(processes * result.getDouble(k, 0.0), 'g', 10), QString());
    }
    own[0].resetPrefix();
    own[0].push(QStringLiteral("Runtime"));
    // Process 0 decides which run times are listed; a key found only in another log does not
    // appear.
    const QStringList runtimeKeys = own[0].keys(false);
    for (const QString& key : runtimeKeys) {
        QStringList values;
        // The values keep the order of the processes, as in "12,11,13", and a log without the key
        // contributes an empty field, so the position still tells the process.
        for (SettingsMap& map : own) {
            map.resetPrefix();
            values << map.getString(QStringLiteral("Runtime:") + key, QString());
        }
        own[0].resetPrefix();
        const QString unit = own[0].getUnit(QStringLiteral("Runtime:") + key);
        result.put(QStringLiteral("Computation:Runtime:MPI:") + key, values.join(QLatin1Char(',')), unit);
    }
    result.resetPrefix();
    return result;
}

}  // namespace tessaro
