/*
 * Labels solid objects voxel by voxel, then measures their number, contacts, volumes, overlaps and
 * orientation. run takes one of two paths: runLabelFile loads a finished label grid, while
 * runObjects voxelizes analytic objects from memory or a .tad file into one. Both count labels and
 * hand the grid to the same analysis steps, which put their values into m_logMap. postProcess then
 * turns that map into histograms, plots and an HTML report, using the presence of keys to tell
 * which steps ran. Parameters must be read first, because they choose the path and fill the
 * members it relies on.
 */
#include "generators/objectediting/commands/AnalyzeObjectsCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectediting/AnalysisFiles.h"
#include "generators/objectediting/ContactFile.h"
#include "generators/objectediting/OrientationFile.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/objects/BaseTAD.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tessaro {

namespace {

// Six significant digits, with an exponent where needed, keep tiny volumes readable: 1.2345678e-15
// becomes 1.23457e-15, where a fixed six-decimal format would print zero.
QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

}  // namespace

AnalyzeObjectsCmd::AnalyzeObjectsCmd() = default;
AnalyzeObjectsCmd::~AnalyzeObjectsCmd() = default;

// Fills the members for one of the two input kinds and sets those of the other kind to fixed
// values, so that reading parameters a second time with another ObjectMode leaves no stale file
// name or voxel length behind.
bool AnalyzeObjectsCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    // Negative modes are clamped before the conversion to unsigned, since -1 would otherwise wrap
    // to a huge mode number. Only the value 1 selects the label file; other values take the object
    // path.
    m_objectMode = unsigned(std::max(0, map.getInt(QStringLiteral("ObjectMode"), 0)));
    m_analyzeContacts = map.getBool(QStringLiteral("AnalyzeContacts"), false);
    m_analyzeObjectVolume = map.getBool(QStringLiteral("AnalyzeObjectVolume"), false);
    if (m_objectMode == 1) {
        m_fileName = map.getString(QStringLiteral("FileName"), QString());
        m_voxelLength = map.getDouble(QStringLiteral("VoxelLength"), 0.0);
        m_tadMode = 0;
        m_overlapMode = 0;
        m_materialMode = 0;
        m_materialID = 1;
        m_saveOrientation = false;
        m_writeVG32 = false;
        m_tadFileName.clear();
        m_domain.reset();
    } else {
        m_tadMode = map.getInt(QStringLiteral("TadMode"), 0);
        // The keys of the material filter depend on the release: MaterialMode with MaterialID from
        // Release2015 on, MaterialMode with Material in Release2014, ColorMode with Color for
        // anything below that. The members are the same in all three cases, so the rest of the
        // class needs no release check for them.
        if (release >= Release2015) {
            m_materialMode = map.getInt(QStringLiteral("MaterialMode"), 0);
            m_materialID = map.getInt(QStringLiteral("MaterialID"), 0);
        } else if (release == Release2014) {
            m_materialMode = map.getInt(QStringLiteral("MaterialMode"), 0);
            m_materialID = map.getInt(QStringLiteral("Material"), 0);
        } else {
            m_materialMode = map.getInt(QStringLiteral("ColorMode"), 0);
            m_materialID = map.getInt(QStringLiteral("Color"), 0);
        }
        m_overlapMode = map.getInt(QStringLiteral("OverlapMode"), 0);
        m_saveOrientation = map.getBool(QStringLiteral("SaveOrientation"), false);
        m_writeVG32 = map.getBool(QStringLiteral("WriteVG32"), false);
        m_tadFileName = map.getString(QStringLiteral("TADFileName"), QString());
        // The domain comes from the parameters only in mode 0. In mode 1 runObjects replaces it
        // with a copy of the domain held by TS.
        if (m_tadMode == 0) {
            m_domain = std::make_unique<Domain>();
            m_domain->read(map, release, QStringLiteral("automatic"));
        }
        m_fileName.clear();
        m_voxelLength = 0.0;
    }
    // Keys up to the matching pop are looked up below Histogram. The pop has to come before
    // ResultFileName is read, because that key lies outside the group.
    map.push(QStringLiteral("Histogram"));
    const QString xAxis = map.getString(QStringLiteral("HistogramXAxis"), QString());
    const QString yAxis = map.getString(QStringLiteral("HistogramYAxis"), QString());
    const QString mode = map.getString(QStringLiteral("HistogramMode"), QString());
    const double minimal = map.getDouble(QStringLiteral("MinimalValue"), 0.0);
    const double maximal = map.getDouble(QStringLiteral("MaximalValue"), 0.0);
    const int bins = map.getInt(QStringLiteral("NumberOfBins"), 0);
    // Older releases kept thresholds here: read, so that a malformed list is
    // reported like any other value, and dropped.
    if (release <= Release2015)
        (void)map.getDoubleVector(QStringLiteral("ThresholdValue"));
    map.pop(QStringLiteral("Histogram"));
    // The axis ranges are not among the keys read here, so both axes start as Auto with the limits
    // 0 to 1. Reading the post-processing parameters goes through the histogram's own read
    // instead.
    m_histogram = HistogramSettings(xAxis, yAxis, mode, minimal, maximal, bins, QStringLiteral("Auto"),
                                    QStringLiteral("Auto"), 0.0, 1.0, 0.0, 1.0);
    setResultFileName(map.getString(QStringLiteral("ResultFileName"), QString()));
    return true;
}

// Writes the material filter under the names MaterialMode and MaterialID for every release, unlike
// readParameters, which also accepts the older names. Only the keys of the active input kind are
// written.
bool AnalyzeObjectsCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("ObjectMode"), m_objectMode);
    map.put(QStringLiteral("AnalyzeContacts"), m_analyzeContacts);
    map.put(QStringLiteral("AnalyzeObjectVolume"), m_analyzeObjectVolume);
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    if (m_objectMode == 1) {
        map.put(QStringLiteral("FileName"), m_fileName);
        map.put(QStringLiteral("VoxelLength"), m_voxelLength);
    } else {
        map.put(QStringLiteral("TadMode"), m_tadMode);
        map.put(QStringLiteral("MaterialMode"), m_materialMode);
        map.put(QStringLiteral("MaterialID"), m_materialID);
        map.put(QStringLiteral("OverlapMode"), m_overlapMode);
        map.put(QStringLiteral("SaveOrientation"), m_saveOrientation);
        map.put(QStringLiteral("WriteVG32"), m_writeVG32);
        map.put(QStringLiteral("TADFileName"), m_tadFileName);
        // The pointer is tested as well as the mode, because runObjects releases the domain when
        // it finishes and there is then nothing to write.
        if (m_tadMode == 0 && m_domain)
            m_domain->write(map, getRelease(), QStringLiteral("automatic"));
    }
    map.push(QStringLiteral("Histogram"));
    m_histogram.write(map);
    map.pop(QStringLiteral("Histogram"));
    return true;
}

// Touches the histogram settings and the file name but none of the analysis parameters. As
// postProcess takes its measured values from a result map, other bins or axes need no new
// voxelization.
bool AnalyzeObjectsCmd::readPostProcessingParameters(SettingsMap& map)
{
    setPostProcessingFile(map.getString(QStringLiteral("PostProcessingFile"), QString()));
    map.push(QStringLiteral("Histogram"));
    m_histogram.read(map);
    map.pop(QStringLiteral("Histogram"));
    return true;
}

bool AnalyzeObjectsCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(QStringLiteral("PostProcessingFile"), getPostProcessingFile());
    map.push(QStringLiteral("Histogram"));
    m_histogram.write(map);
    map.pop(QStringLiteral("Histogram"));
    return true;
}

// Catches what can be known before any work starts: an empty object list in memory and invalid
// histogram settings. Input files are not opened here; runLabelFile and runObjects report those
// errors themselves.
bool AnalyzeObjectsCmd::checkPreconditions()
{
    if (m_objectMode == 0 && m_tadMode == 1 && getTadObjects().empty()) {
        m_errorMessage = QStringLiteral("No analytic data in memory to analyze.");
        return false;
    }
    return m_histogram.check(m_errorMessage);
}

// Counts the distinct non-zero labels. Labels may have gaps, so the largest label would not do as
// a count: a grid holding 0, 2 and 5 gives 2.
std::uint32_t AnalyzeObjectsCmd::countLabels(const VG32& labels)
{
    ProgressScope progress(QStringLiteral("Calculate Object Number"), std::max(1, labels.nx()));
    std::vector<std::uint32_t> seen;
    for (int x = 0; x < labels.nx(); ++x) {
        for (int z = 0; z < labels.nz(); ++z) {
            for (int y = 0; y < labels.ny(); ++y) {
                const std::uint32_t l = labels.get(x, y, z);
                if (l == 0)
                    continue;
                // The list stays sorted and free of duplicates, which the binary search depends
                // on. With seen = {2, 5}, label 3 finds the position of 5 and is inserted there,
                // giving {2, 3, 5}; a second 3 finds itself and is skipped.
                const auto at = std::lower_bound(seen.begin(), seen.end(), l);
                if (at == seen.end() || *at != l)
                    seen.insert(at, l);
            }
        }
        ProgressData::instance().setValue(x + 1);
    }
    return std::uint32_t(seen.size());
}

// Reduces the label grid to three values: 0 for empty, 1 for a label up to the threshold, 2 for a
// label above it. With threshold 3, labels 1 to 3 become 1 and label 4 becomes 2. The caller
// chooses the threshold, so it decides what counts as overlap.
std::unique_ptr<VG> AnalyzeObjectsCmd::makeOverlapStructure(const VG32& labels, std::uint32_t threshold,
                                                           double& overlapFraction)
{
    auto grid = std::make_unique<VG>();
    grid->resize(labels.nx(), labels.ny(), labels.nz());
    std::int64_t overlap = 0;
    for (int z = 0; z < labels.nz(); ++z) {
        for (int y = 0; y < labels.ny(); ++y) {
            for (int x = 0; x < labels.nx(); ++x) {
                const std::uint32_t l = labels.get(x, y, z);
                if (l == 0)
                    continue;
                const bool over = l > threshold;
                overlap += over;
                grid->set(x, y, z, over ? 2 : 1);
            }
        }
    }
    // The product is formed in double because it can exceed an int: 2000 voxels per axis already
    // make 8e9. The fraction refers to the whole grid, empty voxels included, and is 0 for an
    // empty grid.
    const double total = double(labels.nx()) * double(labels.ny()) * double(labels.nz());
    overlapFraction = total > 0.0 ? double(overlap) / total : 0.0;
    return grid;
}

QString AnalyzeObjectsCmd::resultPath(const QString& suffix)
{
    return getResultName() + suffix;
}

// Records a failed write without stopping the run. The remaining steps still execute and the
// result file is still written, but run returns false at the end because of m_failed. Messages are
// appended, so several failed files are all listed.
void AnalyzeObjectsCmd::fileFailed(const QString& fileName)
{
    m_failed = true;
    m_errorMessage += QStringLiteral("The file '") + fileName + QStringLiteral("' could not be written.\n");
}

// Writes the .oci file, and from the statistics gathered on the way derives the contact values for
// the log map. On failure no contact key is put, so postProcess leaves out the contact block and
// plot.
bool AnalyzeObjectsCmd::analyzeContacts(const VG32& labels, std::uint32_t numberOfObjects, double voxelLength)
{
    ContactStatistics statistics;
    if (!writeContactFile(statistics, labels, numberOfObjects, resultPath(QStringLiteral(".oci")))) {
        m_errorMessage += QStringLiteral("Contact-analysis not posible.\n");
        return false;
    }
    m_logMap.put(QStringLiteral("TotalNumberOfContacts"), statistics.numberOfContacts);
    m_logMap.put(QStringLiteral("TotalContactFaces"), statistics.totalContactFaces);
    m_logMap.put(QStringLiteral("MeanCoordinationNumber"), statistics.meanCoordinationNumber);
    const std::vector<ContactEntry> contacts = statistics.getContacts();
    int minimum = 0, maximum = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        // The first entry sets both limits. Starting the minimum from its initial 0 would keep it
        // at 0 for any list of positive face counts.
        const int f = contacts[i].faces;
        minimum = i == 0 ? f : std::min(minimum, f);
        maximum = i == 0 ? f : std::max(maximum, f);
        sum += f;
    }
    logDebug("MinConFaces = %d, MaxConFaces = %d.\n", minimum, maximum);
    // Index i stands for contacts with i + 1 faces, so the length equals the largest face count.
    // Face counts 1, 3 and 3 give perFaces = {1, 0, 2}, cumulative = {1, 1, 3} and areas of 1, 2
    // and 3 voxel faces. Contacts below one face are left out, as they would index before the
    // start.
    std::vector<std::int32_t> perFaces(std::size_t(std::max(0, maximum)), 0), cumulative;
    std::vector<double> areas;
    for (const ContactEntry& c : contacts)
        if (c.faces >= 1)
            ++perFaces[std::size_t(c.faces - 1)];
    std::int32_t running = 0;
    for (std::size_t i = 0; i < perFaces.size(); ++i) {
        running += perFaces[i];
        cumulative.push_back(running);
        // One voxel face covers voxelLength squared; with a voxel length of 2e-6 m, three faces
        // make 1.2e-11 m^2. Areas and perFaces must keep equal length, because postProcess plots
        // them against each other only then.
        areas.push_back(double(i + 1) * voxelLength * voxelLength);
    }
    // A mean over no contact is 0.
    const double mean = contacts.empty() ? 0.0 : sum / double(contacts.size());
    m_logMap.put(QStringLiteral("MaximumContactFaces"), maximum, QStringLiteral("1"));
    m_logMap.put(QStringLiteral("MinimumContactFaces"), minimum, QStringLiteral("1"));
    m_logMap.put(QStringLiteral("MeanContactFaces"), mean, QStringLiteral("1"));
    m_logMap.put(QStringLiteral("ContactAreas"), areas, QStringLiteral("m^2"));
    m_logMap.put(QStringLiteral("NumberOfContacts"), perFaces, QStringLiteral("1"));
    m_logMap.put(QStringLiteral("AbsoluteNumberOfContacts"), cumulative, QStringLiteral("1"));
    return true;
}

// Sums voxel volumes per label in one pass and logs the list with its minimum, maximum and mean. A
// failed text file is recorded through fileFailed and does not prevent the logged values. With no
// labelled voxel the list is empty and the three figures are 0.
bool AnalyzeObjectsCmd::analyzeObjectVolumes(const VG32& labels, double voxelLength)
{
    logDebug("Analyze object volume...\n");
    ProgressScope progress(QStringLiteral("Analyze Object Volume"), std::max(1, labels.nz()));
    std::vector<std::uint32_t> order;
    std::vector<double> volumes;
    const double cell = voxelLength * voxelLength * voxelLength;
    for (int z = 0; z < labels.nz(); ++z) {
        for (int y = 0; y < labels.ny(); ++y) {
            for (int x = 0; x < labels.nx(); ++x) {
                const std::uint32_t l = labels.get(x, y, z);
                if (l == 0)
                    continue;
                // The two vectors run in parallel: order[i] is the label whose volume is
                // volumes[i], in order of first appearance and not sorted by label. Meeting 7, 3,
                // 7 gives order = {7, 3} and volumes of two cells and one cell. The linear search
                // makes the cost grow with the number of labels.
                const auto at = std::find(order.begin(), order.end(), l);
                if (at == order.end()) {
                    order.push_back(l);
                    volumes.push_back(cell);
                } else {
                    volumes[std::size_t(at - order.begin())] += cell;
                }
            }
        }
        ProgressData::instance().setValue(z + 1);
    }
    const QString file = resultPath(QStringLiteral("_objectVolume.txt"));
    if (!writeObjectVolumeFile(labels, voxelLength, file))
        fileFailed(file);
    double minimum = 0.0, maximum = 0.0, sum = 0.0;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        minimum = i == 0 ? volumes[i] : std::min(minimum, volumes[i]);
        maximum = i == 0 ? volumes[i] : std::max(maximum, volumes[i]);
        sum += volumes[i];
    }
    m_logMap.put(QStringLiteral("ObjectVolume"), volumes, QStringLiteral("m^3"));
    m_logMap.put(QStringLiteral("MinimalObjectVolume"), minimum, QStringLiteral("m^3"));
    m_logMap.put(QStringLiteral("MaximalObjectVolume"), maximum, QStringLiteral("m^3"));
    m_logMap.put(QStringLiteral("MeanObjectVolume"), volumes.empty() ? 0.0 : sum / double(volumes.size()),
                 QStringLiteral("m^3"));
    logDebug("... done.\n");
    return true;
}

// Writes the .tof file for the given objects; ids must run parallel to objects. It dereferences
// m_domain, so it has to be called before runObjects releases the domain.
bool AnalyzeObjectsCmd::saveOrientation(const std::vector<const BaseTAD*>& objects, const std::vector<int>& ids)
{
    OrientationFileSettings settings;
    settings.fileName = resultPath(QStringLiteral(".tof"));
    settings.materialMode = m_materialMode;
    settings.materialId = m_materialID;
    std::array<bool, 16> flags{};
    QString error;
    if (!writeOrientationFile(settings, *m_domain, objects, ids, TS::instance().getVG(), flags, error)) {
        // A cancel explains every part that stopped before it as well.
        if (isProgressCancelled())
            m_errorMessage = error;
        else
            m_errorMessage += error;
        return false;
    }
    m_logMap.put(QStringLiteral("OrientationFileName"), settings.fileName);
    return true;
}

// Analyses a label grid read from a file and leaves the derived three-value structure as the
// current one in TS. The structure already in TS is dropped only after the file has loaded, so a
// read error leaves it in place.
bool AnalyzeObjectsCmd::runLabelFile()
{
    // Without a dot lastIndexOf gives -1 and the suffix becomes the whole name. That is why the
    // branches below also ask for a dot: a file named just t32 is rejected. The comparison is case
    // sensitive.
    const QString suffix = m_fileName.mid(m_fileName.lastIndexOf(QLatin1Char('.')) + 1);
    std::unique_ptr<VG32> labels;
    double voxelLength = m_voxelLength;
    if (m_fileName.contains(QLatin1Char('.')) && suffix == QLatin1String("t32")) {
        logDebug("VG32 from binary-file.\n");
        labels = std::make_unique<VG32>(m_fileName, voxelLength);
        if (labels->size() == 0) {
            m_errorMessage = QStringLiteral("Error while reading the *.t32 file.");
            return false;
        }
    } else if (m_fileName.contains(QLatin1Char('.')) && suffix == QLatin1String("leS")) {
        logDebug("VG32 from ASCII-file.\n");
        // This format is loaded without a voxel length argument, so lengths, areas and volumes are
        // scaled by the VoxelLength parameter alone.
        labels = std::make_unique<VG32>(m_fileName);
        if (labels->size() == 0) {
            m_errorMessage = QStringLiteral("Error while reading the *.leS file.");
            return false;
        }
    } else {
        m_errorMessage = QStringLiteral("Unknown file ending ") + suffix + QStringLiteral(".");
        return false;
    }
    if (TS::instance().getVG())
        TS::instance().deleteVG();
    // The input has been read by now, so a relative input path was still resolved against the old
    // directory. Changing the directory earlier would break such paths.
    if (!getResultName().isEmpty())
        QDir::setCurrent(getResultFolder());
    const std::uint32_t n = countLabels(*labels);
    m_logMap.put(QStringLiteral("NumberOfObjects"), n);
    bool ok = true;
    if (m_analyzeContacts)
        ok = analyzeContacts(*labels, n, voxelLength);
    if (m_analyzeObjectVolume)
        analyzeObjectVolumes(*labels, voxelLength);
    double overlap = 0.0;
    // The count serves as threshold: when labels run from 1 to n without gaps, none lies above it
    // and every object becomes 1.
    std::unique_ptr<VG> structure = makeOverlapStructure(*labels, n, overlap);
    // The label grid is no longer needed, and freeing it before the statistics are gathered lowers
    // the peak memory use.
    labels.reset();
    structure->gatherStatistics();
    TS::instance().setVG(std::move(structure), voxelLength);
    return ok;
}

// Collects the objects, draws them into a label grid and runs the chosen analyses on it. Unlike
// runLabelFile it does not replace the structure in TS but writes its own to a file. Errors while
// loading return before any count is logged, so run then writes no result file.
bool AnalyzeObjectsCmd::runObjects()
{
    std::vector<std::unique_ptr<BaseTAD>> owned;
    std::vector<int> ids;
    if (m_tadMode == 1) {
        const std::vector<BaseTAD*> core = getTadObjects();
        ids = getTadMaterialIds();
        // Cloning gives both sources the same ownership: owned holds every object until the
        // function ends, and the objects in memory are not handed over.
        for (const BaseTAD* o : core)
            owned.push_back(o->clone());
        const Domain* domain = TS::instance().getDomain();
        m_domain = std::make_unique<Domain>(domain ? *domain : Domain());
    } else {
        TadFile file(m_tadFileName);
        if (!file.open(1, getRelease())) {
            m_errorMessage =
                QStringLiteral("Could not open .tad file ") + m_tadFileName + QStringLiteral(" for reading.");
            return false;
        }
        for (int i = 0; i < file.numberOfObjects(); ++i) {
            const int id = file.loadObjectBlock(i);
            // A negative id marks a block that could not be loaded, and the object is then not
            // read. One bad object ends the whole load, with the message fetched before the file
            // is closed.
            std::unique_ptr<BaseTAD> object = id < 0 ? nullptr : file.readObject(i);
            if (!object) {
                m_errorMessage = file.getErrorMessage();
                file.close();
                return false;
            }
            owned.push_back(std::move(object));
            ids.push_back(id);
        }
        file.close();
        if (!m_domain)
            m_domain = std::make_unique<Domain>();
    }
    // Makes ids exactly as long as owned, since both are indexed together below. Objects without
    // an id get material 1: five objects with three ids leave the last two with 1.
    ids.resize(owned.size(), 1);
    if (!getResultName().isEmpty() && TS::instance().getVG())
        saveResultStructure();
    if (!getResultName().isEmpty())
        QDir::setCurrent(getResultFolder());
    const Domain& domain = *m_domain;
    const double h = domain.voxelLength();
    VG32 labels(domain.getNX(), domain.getNY(), domain.getNZ());
    Voxelizer voxelizer(nullptr, &labels, &domain, getNumberOfThreads());
    voxelizer.setOverlapCheck(0);
    // Overlap modes 1 and 2 map to handling 1 and 0, and everything else to 3. The label pairs are
    // used further down only in that last case, so the two conditions must be changed together.
    voxelizer.setOverlapHandling(m_overlapMode == 1 ? 1 : (m_overlapMode == 2 ? 0 : 3));
    std::uint32_t analysed = 0;
    {
        ProgressScope progress(QStringLiteral("Create V32"), std::max<std::int64_t>(1, std::int64_t(owned.size())));
        for (std::size_t i = 0; i < owned.size(); ++i) {
            // The filter compares the full id, while the voxelizer receives only its low four
            // bits, so id 17 is passed as 1 but does not match a MaterialID of 1.
            if (m_materialMode == 1 && ids[i] != m_materialID)
                continue;
            // The label is the position in owned plus one, because 0 means empty. Skipped objects
            // still use up their number, so a label always leads back to its object: label 5 is
            // owned[4] even if only two objects were drawn.
            voxelizer.addToVG(owned[i].get(), static_cast<unsigned char>(ids[i] & 15), std::int32_t(i + 1));
            ++analysed;
            ProgressData::instance().setValue(std::int64_t(i + 1));
        }
    }
    if (m_writeVG32) {
        logDebug("Write V32 to file.\n");
        const QString les = resultPath(QStringLiteral(".leS"));
        const QString t32 = resultPath(QStringLiteral(".t32"));
        if (!labels.writeLesFile(les))
            fileFailed(les);
        if (!labels.writeT32File(t32, h))
            fileFailed(t32);
    }
    // Counts labels present in the grid, overlap labels included. An object that leaves no voxel
    // is not counted, so this number can differ from analysed in either direction.
    const std::uint32_t n = countLabels(labels);
    double overlap = 0.0;
    {
        // The threshold must be the size of owned and not the number of labels found. If the
        // filter keeps only objects 2 and 5 of five, the count is 2 and object 5 would be taken
        // for overlap; with threshold 5 both become 1.
        std::unique_ptr<VG> structure = makeOverlapStructure(labels, std::uint32_t(owned.size()), overlap);
        // A bare name, so the file lands in the current directory. That is the result folder only
        // because of the earlier setCurrent, which is skipped when the result name is empty.
        VolumeFileTST file(QStringLiteral("objectsAndOverlap.tst"));
        VolumeFileTST::MaterialList materials;
        // The indices match the values from makeOverlapStructure: 0 empty, 1 object, 2 overlap.
        materials[0].setPore();
        materials[1].setManualSolid();
        materials[2].setManualSolid();
        file.setConstituentMaterials(materials);
        if (!file.writeStructure(*structure, h))
            fileFailed(QStringLiteral("objectsAndOverlap.tst"));
    }
    m_logMap.put(QStringLiteral("NumberOfTadObjects"), std::uint32_t(owned.size()));
    m_logMap.put(QStringLiteral("NumberOfAnalyzedTadObjects"), analysed);
    m_logMap.put(QStringLiteral("NumberOfObjects"), n);
    m_logMap.put(QStringLiteral("OverlapSolidVolumePercentage"), 100.0 * overlap, QStringLiteral("%"));
    bool ok = true;
    if (m_analyzeContacts) {
        logDebug("Analyze contacts....\n");
        // The call stands left of the && so that it runs whatever ok holds. The orientation step
        // below does the same, which lets it execute after failed contacts.
        ok = analyzeContacts(labels, n, h) && ok;
    }
    if (m_overlapMode != 1 && m_overlapMode != 2) {
        const QString file = resultPath(QStringLiteral(".ooi"));
        if (!writeOverlapFile(voxelizer.labelPairs(), h, analysed, n, file))
            fileFailed(file);
        m_logMap.put(QStringLiteral("NumberOfOverlaps"), std::uint32_t(voxelizer.labelPairs().size()),
                     QStringLiteral("1"));
        m_logMap.put(QStringLiteral("OverlapFileName"), file);
    }
    if (m_analyzeObjectVolume)
        analyzeObjectVolumes(labels, h);
    if (m_saveOrientation) {
        std::vector<const BaseTAD*> raw;
        for (const auto& o : owned)
            raw.push_back(o.get());
        ok = saveOrientation(raw, ids) && ok;
    }
    // Released last, since saveOrientation still reads it.
    m_domain.reset();
    return ok;
}

// Resets the state of an earlier run, analyses, post-processes and writes the result file. Success
// needs all three: the analysis returned true, no output file failed and the result file was
// written.
bool AnalyzeObjectsCmd::run()
{
    m_logMap = SettingsMap();
    m_errorMessage.clear();
    m_failed = false;
    const bool ok = m_objectMode == 1 ? runLabelFile() : runObjects();
    // Before the first count nothing was analysed: no result file.
    if (!ok && !m_logMap.contains(QStringLiteral("NumberOfObjects")))
        return false;
    SettingsMap postProcessingMap;
    QString report;
    postProcess(m_logMap, postProcessingMap, report);
    const bool written = writeResultFileFull(m_logMap, nullptr, &postProcessingMap, report);
    return ok && !m_failed && written;
}

// Derives plots, histogram entries and the HTML text from resultMap; of the members it uses only
// m_histogram. postProcessingMap is replaced, whereas infoPage is appended to.
bool AnalyzeObjectsCmd::postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage)
{
    // Missing keys read as 0. NumberOfOverlaps, for example, is not logged for overlap modes 1 and
    // 2, and the report then shows 0.
    const auto u = [&resultMap](const char* key) {
        return resultMap.contains(QString::fromLatin1(key)) ? resultMap.getInt(QString::fromLatin1(key)) : 0;
    };
    const auto d = [&resultMap](const char* key) {
        return resultMap.contains(QString::fromLatin1(key)) ? resultMap.getDouble(QString::fromLatin1(key)) : 0.0;
    };
    const bool fromObjects = resultMap.contains(QStringLiteral("NumberOfTadObjects"));
    const bool contacts = resultMap.contains(QStringLiteral("TotalNumberOfContacts"));
    const bool volumes = resultMap.contains(QStringLiteral("ObjectVolume"));
    std::vector<double> areas, contactCounts, volumeList;
    if (contacts) {
        areas = resultMap.getDoubleVector(QStringLiteral("ContactAreas"));
        contactCounts = resultMap.getDoubleVector(QStringLiteral("NumberOfContacts"));
    }
    if (volumes)
        volumeList = resultMap.getDoubleVector(QStringLiteral("ObjectVolume"));
    std::vector<double> probabilities, lower, upper, centres;
    if (volumes) {
        m_histogram.computeHistogram(probabilities, lower, upper, volumeList);
        for (std::size_t i = 0; i < lower.size(); ++i)
            centres.push_back(0.5 * (lower[i] + upper[i]));
    }
    int plots = volumes ? 1 : 0;
    // A bar plot needs one y for each x, so lists of unequal length are not plotted, while the
    // contact text still appears.
    const bool contactPlot = contacts && areas.size() == contactCounts.size();
    if (contactPlot)
        plots += 1;
    postProcessingMap = SettingsMap();
    postProcessingMap.push(QStringLiteral("Parameters"));
    postProcessingMap.push(QStringLiteral("Histogram"));
    m_histogram.write(postProcessingMap);
    // Leaves both nested groups at once; without it, Plots would end up below Parameters and
    // Histogram.
    postProcessingMap.resetPrefix();
    if (plots > 0) {
        postProcessingMap.push(QStringLiteral("Plots"));
        postProcessingMap.put(QStringLiteral("NumberOfPlots"), plots);
        // Numbers are given only to plots that exist, to agree with NumberOfPlots: the contact
        // plot is Plot2 after a volume plot and Plot1 without one.
        int next = 1;
        // Writes into whatever group is current, so the caller must have entered its plot group
        // first. Graph1 is left again before returning, which keeps the caller's pop matched.
        const auto bars = [&](const std::vector<double>& x, const std::vector<double>& y) {
            postProcessingMap.put(QStringLiteral("NumberOfGraphs"), 1);
            postProcessingMap.push(QStringLiteral("Graph1"));
            postProcessingMap.put(QStringLiteral("DrawStyle"), QStringLiteral("Bars"));
            postProcessingMap.put(QStringLiteral("GraphTitle"), QStringLiteral("None"));
            postProcessingMap.put(QStringLiteral("XValues"), x);
            postProcessingMap.put(QStringLiteral("YValues"), y);
            postProcessingMap.pop(QStringLiteral("Graph1"));
        };
        if (volumes) {
            const QString plot = QStringLiteral("Plot%1").arg(next++);
            postProcessingMap.push(plot);
            postProcessingMap.put(QStringLiteral("PlotTitle"), QStringLiteral("Volume Histogram"));
            postProcessingMap.put(QStringLiteral("XAxisLabel"), m_histogram.getXAxisTitle());
            postProcessingMap.put(QStringLiteral("YAxisLabel"), m_histogram.getYAxisTitle());
            postProcessingMap.put(QStringLiteral("XAxisUnit"), m_histogram.getXAxisUnit());
            postProcessingMap.put(QStringLiteral("YAxisUnit"), QStringLiteral("1"));
            postProcessingMap.put(QStringLiteral("XAxisRange"), m_histogram.getXAxisRange());
            postProcessingMap.put(QStringLiteral("YAxisRange"), m_histogram.getYAxisRange());
            postProcessingMap.put(QStringLiteral("XAxisMinValue"), m_histogram.getXAxisMinValue());
            postProcessingMap.put(QStringLiteral("XAxisMaxValue"), m_histogram.getXAxisMaxValue());
            postProcessingMap.put(QStringLiteral("YAxisMinValue"), m_histogram.getYAxisMinValue());
            postProcessingMap.put(QStringLiteral("YAxisMaxValue"), m_histogram.getYAxisMaxValue());
            bars(centres, probabilities);
            postProcessingMap.pop(plot);
        }
        if (contactPlot) {
            const QString plot = QStringLiteral("Plot%1").arg(next++);
            postProcessingMap.push(plot);
            postProcessingMap.put(QStringLiteral("PlotTitle"), QStringLiteral("Contact Area Histogram"));
            postProcessingMap.put(QStringLiteral("XAxisLabel"), QStringLiteral("Contact Area"));
            postProcessingMap.put(QStringLiteral("YAxisLabel"), QStringLiteral("Number of Contacts"));
            postProcessingMap.put(QStringLiteral("XAxisUnit"), QStringLiteral("m^2"));
            postProcessingMap.put(QStringLiteral("YAxisUnit"), QStringLiteral("1"));
            postProcessingMap.put(QStringLiteral("XAxisRange"), QStringLiteral("Auto"));
            postProcessingMap.put(QStringLiteral("YAxisRange"), QStringLiteral("Auto"));
            postProcessingMap.put(QStringLiteral("XAxisMinValue"), 0.0);
            postProcessingMap.put(QStringLiteral("XAxisMaxValue"), 1.0);
            postProcessingMap.put(QStringLiteral("YAxisMinValue"), 0.0);
            postProcessingMap.put(QStringLiteral("YAxisMaxValue"), 1.0);
            bars(areas, contactCounts);
            postProcessingMap.pop(plot);
        }
        postProcessingMap.resetPrefix();
    }
    // The caller's prefix is kept and restored instead of being reset to the top. This has to
    // happen before the report is built, because its lookups would otherwise search below
    // PostProcessing and find nothing.
    const QString prefix = resultMap.currentPrefix();
    resultMap.push(QStringLiteral("PostProcessing"));
    // Diameters are lengths; every other x axis is labelled as a volume. Without volume data the
    // three lists are still written, but empty.
    const QString unit = m_histogram.getXAxis() == QLatin1String("Diameter") ? QStringLiteral("m") : QStringLiteral("m^3");
    resultMap.put(QStringLiteral("Min") + m_histogram.getXAxis(), lower, unit);
    resultMap.put(QStringLiteral("Max") + m_histogram.getXAxis(), upper, unit);
    resultMap.put(m_histogram.getYAxisKey(), probabilities, QStringLiteral("1"));
    resultMap.setPrefix(prefix);

    QString& html = infoPage;
    const QString contactBlock =
        contacts ? QStringLiteral("<b>Contact: </b><br>") + QStringLiteral("Total Number Of Contacts: ") +
                       QString::number(u("TotalNumberOfContacts")) + QStringLiteral("<br>") +
                       QStringLiteral("Mean Coordination Number: ") + g6(d("MeanCoordinationNumber")) +
                       QStringLiteral("<br>") +
                       QStringLiteral("File information: the *.oci file contains the object contact information"
                                      "<br><br>")
                 : QString();
    // The argument closes the line of the mean volume, unit included, as the two report forms
    // differ in the number of line breaks there. Without volume data the block is empty, so it can
    // be appended unconditionally.
    const auto volumeBlock = [&](const QString& meanEnd) {
        if (!volumes)
            return QString();
        return QStringLiteral("<b>Object Volume: </b><br>") + QStringLiteral("The Minimal Volume: ") +
               g6(d("MinimalObjectVolume")) + QStringLiteral(" m<SUP>3</SUP><br>") +
               QStringLiteral("The Maximal Volume: ") + g6(d("MaximalObjectVolume")) +
               QStringLiteral(" m<SUP>3</SUP><br>") + QStringLiteral("The Mean Volume: ") +
               g6(d("MeanObjectVolume")) + meanEnd + m_histogram.makeHtmlReport(probabilities, lower, upper) +
               QStringLiteral("File information: the *_objectVolume.txt files contain the object volume "
                              "information<br><br>");
    };
    // The label-file report has no object or overlap totals, since runLabelFile does not log them.
    // Printing the longer form there would show misleading zeros.
    if (!fromObjects) {
        html += QStringLiteral("<b>Number Of Objects: </b>") + QString::number(u("NumberOfObjects")) +
                QStringLiteral("<br><br>");
        html += contactBlock;
        html += volumeBlock(QStringLiteral(" m<SUP>3</SUP><br>"));
    } else {
        html += QStringLiteral("<b>Total Number Of Tad Objects: </b>") + QString::number(u("NumberOfTadObjects")) +
                QStringLiteral("<br>");
        html += QStringLiteral("<b>Analyzed Number Of Tad Objects: </b>") +
                QString::number(u("NumberOfAnalyzedTadObjects")) + QStringLiteral("<br>");
        html += QStringLiteral("<b>Number Of Overlap Objects: </b>") + QString::number(u("NumberOfOverlaps")) +
                QStringLiteral("<br>");
        html += QStringLiteral("<b>Number Of Objects (TAD + Overlap): </b>") + QString::number(u("NumberOfObjects")) +
                QStringLiteral("<br>");
        // The percentage as stored, in the map's number format, not rounded again.
        html += QStringLiteral("<b>Overlap Solid Volume Percentage: </b>") +
                resultMap.getString(QStringLiteral("OverlapSolidVolumePercentage"), QString()) +
                QStringLiteral(" [%]<br><br>");
        html += contactBlock;
        if (resultMap.contains(QStringLiteral("OverlapFileName")))
            html += QStringLiteral("<b>Overlap: </b><br>File information: the *.ooi file contains the object overlap "
                                   "information<br><br>");
        html += volumeBlock(QStringLiteral(" m<SUP>3</SUP><br><br>"));
        if (resultMap.contains(QStringLiteral("OrientationFileName")))
            html += QStringLiteral("<b>Orientation: </b><br>File information: the *.tof file contains the object "
                                   "orientation information<br><br>");
    }
    return true;
}

}  // namespace tessaro
