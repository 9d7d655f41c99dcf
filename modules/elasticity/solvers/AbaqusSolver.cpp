/*
 * Runs a finite-element calculation on a voxel structure and turns its text output into a 6x6
 * stiffness. solve() writes the input files, runs the external program, parses its tables into
 * elements and writes the strains and stresses to one field file per enabled load case.
 * computeEffectiveTensor() is a separate, later step that reads the strains back from those files,
 * since solve() has emptied elements by then. ElastoZurAnalysor does the summing from the files,
 * the grid and a stiffness table. The displacement and the periodic flag must not change between
 * the two steps, because they give the strain the sums are divided by.
 */
#include "modules/elasticity/solvers/AbaqusSolver.h"

#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "modules/elasticity/solvers/CurrentLaw.h"
#include "solverrun/process/ScriptManager.h"
#include "structure/files/VolumeFileAbaqus.h"
#include "structure/grid/VG.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tessaro {

namespace {

// The position in this list is the load case index: it pairs with loadCases when the files are
// written and with the matrix row when they are read back, so the order must not change on one
// side alone.
const char* const fieldSuffixes[6] = {"_xx.zur", "_yy.zur", "_zz.zur", "_yz.zur", "_xz.zur", "_xy.zur"};
const char* const componentNames[6] = {"XX", "YY", "ZZ", "YZ", "XZ", "XY"};
// Byte offset of the first image. The header written here has no HeaderLength entry, so the reader
// falls back to its own default of 8192; the two values must change together.
constexpr std::size_t fieldHeaderLength = 8192;

// The output right-aligns its columns behind runs of blanks: fields split at
// single blanks would leave the numbers of every table line empty.
QStringList fieldsOf(const QString& line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A missing field and one that is not a number both give 0.0, so a short table line leaves zeros
// in the record instead of stopping the parse.
double numberOf(const QStringList& fields, qsizetype i)
{
    return i < fields.size() ? fields[i].toDouble() : 0.0;
}

// One entry per tensor component: "MPa" becomes "MPa,MPa,MPa,MPa,MPa,MPa", which fits the 6 that
// EntriesOfImages gives for either image.
QString repeated(const char* word)
{
    QStringList list;
    for (int i = 0; i < 6; ++i)
        list << QLatin1String(word);
    return list.join(QLatin1Char(','));
}

}  // namespace

AbaqusSolver::AbaqusSolver() = default;

AbaqusSolver::~AbaqusSolver() = default;

void AbaqusSolver::setAbaqusOptions(double displacement_, int solverType_, int version, double accuracy_,
                                    bool periodic_, bool discardTemporaryFiles_, const std::array<bool, 6>& loadCases_)
{
    displacement = displacement_;
    solverType = solverType_;
    abaqusVersion = version;
    accuracy = accuracy_;
    periodic = periodic_;
    discardTemporaryFiles = discardTemporaryFiles_;
    loadCases = loadCases_;
}

void AbaqusSolver::setConstituentMaterial(int index, const ConstituentMaterial& material)
{
    // Tested before the cast, which would turn -1 into a huge unsigned index.
    if (index < 0)
        throw std::out_of_range("material index below 0");
    constituentMaterials.at(std::size_t(index)) = material;
}

// One forward pass over the output. Tables carry no load case name that is read here, so the t-th
// stress or strain table is taken as the t-th enabled load case. Earlier results are dropped
// first.
void AbaqusSolver::parseOutput(QTextStream& stream, const QString& fileName)
{
    elementCount = 0;
    elements.clear();
    bool countSeen = false;
    bool c3d8 = false;
    bool volumesSeen = false;
    int stressTables = 0;
    int strainTables = 0;
    const QString countMarker = QStringLiteral("NUMBER OF ELEMENTS IS");
    const QString stressMarker = QStringLiteral("ELEMENT  FOOT-   S11");
    const QString strainMarker = QStringLiteral("ELEMENT  FOOT-   E11");
    const QString volumeMarker = QStringLiteral("ELEMENT  FOOT-   EVOL");

    // Used inside a table, where the end of the stream means a cut-off output; the main loop below
    // treats the end as normal.
    auto nextLine = [&](const char* what) {
        if (stream.atEnd())
            throw CmdError(QStringLiteral("The ") + QLatin1String(what) + QStringLiteral(" table of '") + fileName
                           + QStringLiteral("' ends before its ") + QString::number(elementCount)
                           + QStringLiteral(" elements."));
        return stream.readLine();
    };
    // Slot t (1..6) of a stress or strain table; the first table of either
    // kind makes the records.
    auto readTable = [&](int t, bool stress, bool createRecords) {
        // Without a count no table is read; the field files refuse the
        // empty element table later.
        if (elementCount <= 0)
            return;
        const char* what = stress ? "stress" : "strain";
        // Two lines lie between the matched heading and the first row and are skipped.
        nextLine(what);
        nextLine(what);
        for (int e = 0; e < elementCount; ++e) {
            const QStringList fields = fieldsOf(nextLine(what));
            // The first table appends one zeroed record per row, and later tables fill further
            // slots of the same records. Rows are matched by position, not by element number, so
            // the tables must list the elements in the same order.
            if (createRecords || std::size_t(e) >= elements.size()) {
                ElementResult record{};
                record[0] = fields.isEmpty() ? 0.0 : double(fields[0].toInt());
                elements.push_back(record);
            }
            // Rows of a seventh or later table are still consumed, but a record has no slots for
            // them.
            if (t < 1 || t > 6)
                continue;
            // Table 1 puts strain in 1 to 6 and stress in 37 to 42; table 6 puts strain in 31 to
            // 36 and stress in 67 to 72. Field 0 of a row is the element number, hence the k + 1
            // below.
            const int first = stress ? 31 + 6 * t : 6 * t - 5;
            for (int k = 0; k < 6; ++k)
                elements[std::size_t(e)][std::size_t(first + k)] = numberOf(fields, k + 1);
        }
    };

    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (line.contains(QLatin1String("C3D8")))
            c3d8 = true;
        // The first count wins. It has to come before the tables, since it tells how many rows to
        // read.
        if (line.contains(countMarker) && !countSeen) {
            countSeen = true;
            const QStringList fields = fieldsOf(line);
            // "NUMBER OF ELEMENTS IS 8" splits into five fields, with the count at index 4; a line
            // without it gives 0.
            elementCount = fields.size() > 4 ? fields[4].toInt() : 0;
            logDebug("Number of element is %d\n ", elementCount);
            if (elementCount > 0)
                elements.reserve(std::size_t(elementCount));
        }
        if (line.contains(stressMarker)) {
            ++stressTables;
            readTable(stressTables, true, stressTables == 1 && strainTables == 0);
        } else if (line.contains(strainMarker)) {
            ++strainTables;
            readTable(strainTables, false, strainTables == 1 && stressTables == 0);
        } else if (line.contains(volumeMarker) && !volumesSeen) {
            volumesSeen = true;
            if (elementCount <= 0)
                continue;
            nextLine("volume");
            nextLine("volume");
            // When the element type seen so far contains C3D8, no volume is read and slot 73 keeps
            // its initial 0.0.
            if (c3d8) {
                nextLine("volume");
                continue;
            }
            // Stops at the records that exist: a volume table ahead of the first stress or strain
            // table finds none to fill.
            for (int e = 0; e < elementCount && std::size_t(e) < elements.size(); ++e)
                elements[std::size_t(e)][73] = numberOf(fieldsOf(nextLine("volume")), 1);
        }
    }
    // With three load cases enabled, exactly three strain tables must have been seen. Any other
    // number would break the pairing of table order and load case on which the field files rest.
    const int enabled = int(std::count(loadCases.begin(), loadCases.end(), true));
    if (strainTables != enabled)
        throw CmdError(QStringLiteral("The cases in Abaqus out file is not agreed with the input!"));
}

// Element e of the list becomes point e of each image. The reader walks the points with x running
// fastest, then y, then z, so the elements must come in that voxel order.
void AbaqusSolver::writeFieldFiles(const QString& base) const
{
    if (structure == nullptr)
        throw CmdError(QStringLiteral("No geometry created yet."));
    const std::int64_t voxels = structure->size();
    if (std::int64_t(elements.size()) != voxels)
        throw CmdError(QStringLiteral("The finite-element output holds ") + QString::number(elements.size())
                       + QStringLiteral(" elements for ") + QString::number(voxels)
                       + QStringLiteral(" voxels; no field file is written."));
    SettingsMap header;
    header.put(QStringLiteral("TufVersion"), QStringLiteral("ZUR1"));
    const QDateTime now = QDateTime::currentDateTime();
    header.put(QStringLiteral("DateOfCreation"), now.toString(QStringLiteral("dd.MM.yy")) + QStringLiteral("  ")
                                                     + now.toString(QStringLiteral("hh:mm:ss")));
    header.put(QStringLiteral("NameOfCreator"), QString::fromStdString(userName()));
    header.put(QStringLiteral("Nx"), structure->nx());
    header.put(QStringLiteral("Ny"), structure->ny());
    header.put(QStringLiteral("Nz"), structure->nz());
    header.put(QStringLiteral("Voxellength"), voxelLength);
    header.put(QStringLiteral("NumberOfImages"), QStringLiteral("2"));
    header.put(QStringLiteral("NamesOfImages"), QStringLiteral("Stress,Strain"));
    header.put(QStringLiteral("EntriesOfImages"), QStringLiteral("6,6"));
    // The image order given here, stress as 1 and strain as 2, must match the order in which the
    // blocks are appended below; the reader finds the strain offset from it.
    for (int image = 1; image <= 2; ++image) {
        const QString prefix = QStringLiteral("Image") + QString::number(image) + QLatin1Char(':');
        QStringList components;
        for (const char* name : componentNames)
            components << (image == 1 ? QStringLiteral("Stress") : QStringLiteral("Strain")) + QLatin1String(name);
        header.put(prefix + QStringLiteral("Names"), components.join(QLatin1Char(',')));
        header.put(prefix + QStringLiteral("Meaning"), QStringLiteral("tensor"));
        header.put(prefix + QStringLiteral("Units"), repeated(image == 1 ? "MPa" : "1"));
        header.put(prefix + QStringLiteral("Types"), repeated("double"));
        header.put(prefix + QStringLiteral("Grids"), repeated("center"));
    }
    const QByteArray text = header.toText(false, false).toUtf8();
    if (std::size_t(text.size()) > fieldHeaderLength)
        throw CmdError(QStringLiteral("The field file header needs ") + QString::number(text.size())
                       + QStringLiteral(" bytes, more than its 8192."));

    // Counts enabled cases, while c runs over all six. With only YY and YZ enabled, "_yy.zur"
    // takes slot 0 (strain 1 to 6, stress 37 to 42) and "_yz.zur" slot 1 (strain 7 to 12, stress
    // 43 to 48).
    int slot = 0;
    for (int c = 0; c < 6; ++c) {
        if (!loadCases[std::size_t(c)])
            continue;
        const QString fileName = base + QLatin1String(fieldSuffixes[c]);
        // Written beside the target and renamed over it: a failed write
        // leaves no partial file.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw FileOpenError(fileOpenErrorText(fileName));
        QByteArray bytes = text;
        // Zero bytes fill the header up to its fixed length, so the first image starts at byte
        // 8192 whatever the length of the text.
        bytes.append(QByteArray(qsizetype(fieldHeaderLength) - text.size(), '\0'));
        std::vector<double> block(elements.size() * 6);
        for (int part = 0; part < 2; ++part) {
            // Stress first, then strain; little-endian doubles on this platform.
            const std::size_t first = part == 0 ? std::size_t(37 + 6 * slot) : std::size_t(1 + 6 * slot);
            for (std::size_t e = 0; e < elements.size(); ++e)
                for (std::size_t k = 0; k < 6; ++k)
                    block[6 * e + k] = elements[e][first + k];
            bytes.append(reinterpret_cast<const char*>(block.data()), qsizetype(block.size() * sizeof(double)));
        }
        // Files are committed one by one: if a later load case fails, those already written stay
        // in place.
        if (file.write(bytes) != bytes.size() || !file.commit())
            throw CmdError(QStringLiteral("Error while writing to file '") + fileName + QStringLiteral("'."));
        ++slot;
    }
}

// Adds to result without clearing it, so the caller must pass a zeroed matrix, and strain must not
// be 0. The files on disk decide which rows are computed; the solver's loadCases are not
// consulted.
void ElastoZurAnalysor::computeEffectiveTensor(const QString& base,
                                               const std::array<std::array<double, 4>, 16>& stiffness,
                                               const VG& structure, double strain, double result[6][6]) const
{
    std::array<bool, 6> present{};
    int last = -1;
    for (int i = 0; i < 6; ++i) {
        present[std::size_t(i)] = QFileInfo::exists(base + QLatin1String(fieldSuffixes[i]));
        if (present[std::size_t(i)])
            last = i;
    }
    // An error, not a warning: a zero matrix would pass for the result.
    if (last < 0)
        throw CmdError(QStringLiteral("No .zur files for calculating effective tensor! (") + base
                       + QLatin1String(fieldSuffixes[0]) + QStringLiteral(" ...)"));

    // The header of the last file found speaks for all of them: extents, image order and number
    // type are taken from it, so the files of one base name must share one layout.
    const QString headerFile = base + QLatin1String(fieldSuffixes[last]);
    TufFile tuf(headerFile);
    if (tuf.open(TufFile::readMode) == nullptr)
        throw CmdError(QString::fromStdString(tuf.getErrorMessage()));
    const std::int64_t headerLength = tuf.getLong("HeaderLength", 8192);
    const std::int64_t nx = tuf.getLong("Nx", 0);
    const std::int64_t ny = tuf.getLong("Ny", 0);
    const std::int64_t nz = tuf.getLong("Nz", 0);
    const QStringList imageNames = QString::fromUtf8(tuf.get("NamesOfImages", "")).split(QLatin1Char(','));
    const QStringList entries = QString::fromUtf8(tuf.get("EntriesOfImages", "")).split(QLatin1Char(','));
    std::vector<QString> grids;
    std::vector<QString> types;
    for (int n = 1; n <= int(imageNames.size()); ++n) {
        const std::string prefix = "Image" + std::to_string(n) + ":";
        grids.push_back(QString::fromUtf8(tuf.get(prefix + "Grids", "")));
        types.push_back(QString::fromUtf8(tuf.get(prefix + "Types", "")));
    }
    tuf.close();
    if (nx != structure.nx() || ny != structure.ny() || nz != structure.nz())
        throw CmdError(QStringLiteral("The field file ") + headerFile
                       + QStringLiteral(" does not have the extents of the structure."));

    // Stays 0 when no image is called Strain, so the first image is used then. The index is valid
    // even for an empty name list, because splitting an empty string still gives one entry.
    int strainImage = 0;
    for (int i = 0; i < int(imageNames.size()); ++i) {
        if (imageNames[i].compare(QLatin1String("Strain"), Qt::CaseInsensitive) == 0)
            strainImage = i;
    }
    // The element type of the last image of 1, 3 or 6 components decides.
    bool isDouble = false;
    std::vector<std::int64_t> pointCounts(std::size_t(imageNames.size()), 0);
    std::vector<int> components(std::size_t(imageNames.size()), 0);
    for (int i = 0; i < int(imageNames.size()); ++i) {
        components[std::size_t(i)] = i < entries.size() ? entries[i].toInt() : 0;
        const int n = components[std::size_t(i)];
        // An image with another number of components keeps a point count of 0 and adds nothing to
        // the offset below.
        if (n != 1 && n != 3 && n != 6)
            continue;
        const bool center = grids[std::size_t(i)].section(QLatin1Char(','), 0, 0).toLower() == QLatin1String("center");
        // A 2x2x2 grid has 8 cell centres but 27 corner points.
        pointCounts[std::size_t(i)] = center ? nx * ny * nz : (nx + 1) * (ny + 1) * (nz + 1);
        isDouble = types[std::size_t(i)].startsWith(QLatin1String("double"));
    }
    const std::int64_t elementSize = isDouble ? 8 : 4;
    // For 2x2x2 voxels in doubles, the stress image takes 6 * 8 * 8 = 384 bytes, so the strain
    // image starts at 8192 + 384 = 8576.
    std::int64_t offset = headerLength;
    for (int i = 0; i < strainImage; ++i)
        offset += components[std::size_t(i)] * pointCounts[std::size_t(i)] * elementSize;
    const std::int64_t points = pointCounts[std::size_t(strainImage)];
    if (points <= 0)
        throw CmdError(QStringLiteral("The field file ") + headerFile + QStringLiteral(" has no strain image."));

    // One z-slice of every present load case at a time.
    const std::size_t sliceValues = std::size_t(nx * ny * 6);
    std::array<std::ifstream, 6> files;
    std::array<std::vector<char>, 6> buffers;
    for (int i = 0; i < 6; ++i) {
        if (!present[std::size_t(i)])
            continue;
        files[std::size_t(i)].open((base + QLatin1String(fieldSuffixes[i])).toLocal8Bit().toStdString(),
                                   std::ios::binary);
        // An open or seek that fails is not tested here; it leaves the stream in a failed state,
        // which the check after the first read reports.
        files[std::size_t(i)].seekg(offset);
        buffers[std::size_t(i)].resize(sliceValues * std::size_t(elementSize));
    }
    for (int z = 0; z < int(nz); ++z) {
        for (int i = 0; i < 6; ++i) {
            if (!present[std::size_t(i)])
                continue;
            std::ifstream& in = files[std::size_t(i)];
            in.read(buffers[std::size_t(i)].data(), std::streamsize(buffers[std::size_t(i)].size()));
            // An error, not a warning: the sums of the slices read so far
            // are no effective tensor.
            if (!in || std::size_t(in.gcount()) != buffers[std::size_t(i)].size())
                throw CmdError(QStringLiteral("Not enough output for calculating effective tensor! (") + base
                               + QLatin1String(fieldSuffixes[i]) + QStringLiteral(")"));
        }
        // Index of the voxel within the slice, x fastest; its six strain values start at 6 * p in
        // each buffer.
        std::size_t p = 0;
        for (int y = 0; y < int(ny); ++y) {
            for (int x = 0; x < int(nx); ++x, ++p) {
                // The low four bits of the voxel value choose the material row, so the value 18
                // uses row 2 and the index cannot leave the 16 rows.
                const auto& row = stiffness[std::size_t(structure.get(x, y, z) & 15)];
                // Isotropic stiffness built from C11, C12 and G. The shear entries hold G, not 2G,
                // so the shear strains in the files have to be engineering strains.
                double c[6][6] = {};
                for (int a = 0; a < 3; ++a) {
                    for (int b = 0; b < 3; ++b)
                        c[a][b] = a == b ? row[0] : row[1];
                    c[3 + a][3 + a] = row[2];
                }
                for (int i = 0; i < 6; ++i) {
                    if (!present[std::size_t(i)])
                        continue;
                    double e[6];
                    for (int k = 0; k < 6; ++k) {
                        const char* at = buffers[std::size_t(i)].data() + (6 * p + std::size_t(k)) * std::size_t(elementSize);
                        if (isDouble) {
                            std::memcpy(&e[k], at, 8);
                        } else {
                            float f;
                            std::memcpy(&f, at, 4);
                            e[k] = f;
                        }
                        // A single NaN would spread through the sums into the whole row.
                        if (std::isnan(e[k]))
                            throw CmdError(QStringLiteral("Nan detected in ") + base + QLatin1String(fieldSuffixes[i])
                                           + QStringLiteral(" file!"));
                    }
                    // Stress of this voxel under load case i, from its own strain and its
                    // material; the sums over the voxels become the mean once they are scaled.
                    for (int j = 0; j < 6; ++j) {
                        double s = 0.0;
                        for (int k = 0; k < 6; ++k)
                            s += e[k] * c[k][j];
                        result[i][j] += s;
                    }
                }
            }
        }
    }
    // Mean stress per unit applied strain: a fixed factor of 100 would fit
    // only a strain of 0.01 and halve the stiffness of a periodic run.
    const double scale = 1.0 / (double(points) * strain);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            result[i][j] *= scale;
    // Fills columns of absent load cases' rows by symmetry. With only XX present, row 0 is copied
    // into column 0, while entries between two absent cases keep the zero the caller put there.
    for (int i = 0; i < 6; ++i) {
        if (!present[std::size_t(i)])
            continue;
        for (int k = 0; k < 6; ++k) {
            if (!present[std::size_t(k)])
                result[k][i] = result[i][k];
        }
    }
}

// Needs the field files of a finished solve(). It does not change the current folder, so a
// relative baseName is looked up wherever the process stands at the call.
ElaTensor AbaqusSolver::computeEffectiveTensor()
{
    std::array<std::array<double, 4>, 16> table{};
    for (int m = 0; m < 16; ++m) {
        const MaterialLaw law = currentLaw(mechanicalProperties[m]);
        const double e = law.youngsModuli()[0];
        const double nu = law.poissonRatios()[0];
        const double d = (1.0 + nu) * (1.0 - 2.0 * nu);
        // For E = 210 and nu = 0.3, d is 0.52 and the row is about 282.7, 121.2 and 80.8. Only the
        // first modulus and ratio of the law enter, and nu must stay below 0.5, where d becomes 0.
        // The fourth entry is not read.
        table[std::size_t(m)] = {e * (1.0 - nu) / d, e * nu / d, e / (2.0 * (1.0 + nu)), 0.0};
    }
    if (structure == nullptr)
        throw CmdError(QStringLiteral("No geometry created yet."));
    // Comes after the structure check, so a call without a structure leaves the previous matrix
    // untouched.
    for (auto& row : effectiveMatrix)
        std::fill(std::begin(row), std::end(row), 0.0);
    ElastoZurAnalysor().computeEffectiveTensor(baseName, table, *structure, appliedStrain(), effectiveMatrix);
    ElaTensor tensor;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            tensor[i][j] = effectiveMatrix[i][j];
    return tensor;
}

// The steps depend on each other: the program needs the deck and structure file, the parser needs
// the program's output, and the field files need the parsed elements. The effective stiffness is
// not computed here.
void AbaqusSolver::solve()
{
    // Relative file names from here on resolve in the project folder, and the folder stays current
    // after the call.
    QDir::setCurrent(projectFolder);
    if (structure == nullptr)
        throw CmdError(QStringLiteral("No geometry created yet."));
    writeStructureFile(*this, *structure, baseName, materials);

    {
        VolumeFileAbaqus deck(baseName + QStringLiteral(".inp"));
        deck.setPeriodic(periodic);
        deck.setAbaqusVersion(abaqusVersion);
        deck.setAccuracy(accuracy);
        deck.setDisplacement(displacement);
        deck.setSolverType(solverType);
        for (int c = 0; c < 6; ++c)
            deck.setLoadCaseEnabled(c, loadCases[std::size_t(c)]);
        deck.setMeshVoxelLength(voxelLength);
        deck.setMaterialLaws(mechanicalProperties);
        deck.setMaterialNames(constituentMaterials);
        // Without its deck the program would run an earlier one and its
        // output would pass for this structure's.
        if (!deck.writeStructure(*structure, 1.0))
            throw FileOpenError(fileOpenErrorText(baseName + QStringLiteral(".inp")));
    }

    lastArguments = QStringList{QStringLiteral("local"), QStringLiteral("abaqus"), baseName, QStringLiteral("1")};
    ScriptManager manager(lastArguments);
    manager.setModuleName(QStringLiteral("Abaqus"));
    QElapsedTimer clock;
    clock.start();
    const bool ok = manager.run();
    // Taken before the result is tested, so a failed run leaves its time too.
    runTimeMs = int(clock.elapsed());
    if (!ok)
        throw CmdError(manager.getErrorMessage());

    const QString output = baseName + QStringLiteral(".dat");
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw FileOpenError(fileOpenErrorText(output));
    QTextStream stream(&file);
    parseOutput(stream, output);
    file.close();
    writeFieldFiles(baseName);
    // The records have been written to the field files by now. A record takes 74 * 8 = 592 bytes,
    // and elementCount keeps the number for later use.
    elements.clear();
}

}  // namespace tessaro
