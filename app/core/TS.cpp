/*
 * Holds the one current structure of the program, with its grid, domain, objects, materials and
 * fields, plus the open results, and announces changes by Qt signals. A new grid passes through
 * installVG(), which drops what belonged to the old one and builds a matching domain before the
 * setters emit. Material 0 and the domain's matrix material are two copies of one value, and the
 * setters on either side update the other. Result pages and their viewers sit in two parallel
 * lists that must grow and shrink together. The free functions at the end forward to the
 * singleton.
 */
#include "app/core/TS.h"

#include "app/core/ResultViewerFactory.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/NumberOfThreads.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace tessaro {

namespace {

// Returns a fresh domain with the grid's voxel counts, so options of an earlier domain do not
// carry over.
std::unique_ptr<Domain> domainOfStructure(const VG& vg, double voxelLength, const ConstituentMaterial& matrix)
{
    auto domain = std::make_unique<Domain>();
    domain->setByVoxelNumber(Vec3<double>(0.0, 0.0, 0.0), vg.nx(), vg.ny(), vg.nz(), voxelLength,
                             {false, false, false});
    domain->setMatrixMaterial(matrix);
    return domain;
}

// Open results are compared in this form. A relative name is resolved against the current folder
// at the time of the call, so after a folder change the same name can mean another result.
QString absolutePath(const QString& fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

const QString materialsSection = QStringLiteral("ConstituentMaterials");

}  // namespace

TS& TS::instance()
{
    static TS core;
    return core;
}

TS::TS()
{
    // The materials are read before the core is registered as host, so code that reaches it
    // through StructureHost finds a filled table.
    initMaterials();
    StructureHost::install(this);
}

TS::~TS()
{
    // Another host may have been installed since, and that one must stay registered.
    if (StructureHost::instance() == this)
        StructureHost::install(nullptr);
    clearResults();
    deleteAllFields();
}

double TS::getVoxelLength() const
{
    return m_domain ? m_domain->voxelLength() : 0.0;
}

std::vector<BaseTAD*> TS::getTADObjects() const
{
    std::vector<BaseTAD*> objects;
    objects.reserve(m_objects.size());
    // The core keeps ownership: these pointers end when the object list is replaced or cleared.
    for (const auto& object : m_objects)
        objects.push_back(object.get());
    return objects;
}

ConstituentMaterial TS::getConstituentMaterial(int id) const
{
    // An id outside the table yields a default material instead of an error.
    if (id < 0 || id >= static_cast<int>(m_materials.size()))
        return ConstituentMaterial();
    return m_materials[static_cast<std::size_t>(id)];
}

int TS::getVGDim(int axis)
{
    const VG* vg = instance().getVG();
    if (!vg)
        return 0;
    switch (axis) {
    case 0:
        return vg->nx();
    case 1:
        return vg->ny();
    case 2:
        return vg->nz();
    default:
        return 0;
    }
}

std::vector<int> TS::getVGDimensions()
{
    return {getVGDim(0), getVGDim(1), getVGDim(2)};
}

std::vector<int> TS::getPoreMaterialIDs() const
{
    std::vector<int> ids;
    for (std::size_t i = 0; i < m_materials.size(); ++i)
        if (m_materials[i].materialType == 0)
            ids.push_back(static_cast<int>(i));
    return ids;
}

std::vector<int> TS::getPresentPoreMaterialIDs() const
{
    std::vector<int> ids;
    if (!m_vg)
        return ids;
    // Keeps the ascending order of the pore ids: with pores 0, 1 and 5 and voxels only of 0 and 5,
    // the result is 0, 5.
    for (int id : getPoreMaterialIDs())
        if (m_vg->voxelCount(id) > 0)
            ids.push_back(id);
    return ids;
}

std::uint32_t TS::getStructureHash() const
{
    return m_vg ? m_vg->structureHash(getVoxelLength()) : 0;
}

void TS::installVG(std::unique_ptr<VG> vg, double voxelLength)
{
    // The clearing calls emit signals while m_vg still points to the old grid, so slots called
    // directly never meet a dangling one. The new domain is built from *vg before the move,
    // because vg is null afterwards.
    clearTAD();
    deleteDomain();
    clearFieldsAndParticles();
    m_vg.reset();
    m_domain = domainOfStructure(*vg, voxelLength, getConstituentMaterial(0));
    m_vg = std::move(vg);
}

void TS::setVG(std::unique_ptr<VG> vg, double voxelLength)
{
    if (!vg || vg.get() == m_vg.get())
        return;
    installVG(std::move(vg), voxelLength);
    // Sent after grid and domain are both in place, so a slot that reads either gets the new pair.
    emit VoxelLengthChanged();
    emit VGChanged(m_vg.get());
    emit hasVG(true);
    emit GeometryChanged();
    emit TADChanged();
    emit MaterialsChanged();
}

void TS::setVG(std::unique_ptr<VG> vg)
{
    if (!vg || vg.get() == m_vg.get())
        return;
    // The length is read here, before installVG() deletes the domain that holds it. Without a
    // domain it is 0.
    installVG(std::move(vg), getVoxelLength());
    emit VGChanged(m_vg.get());
    emit hasVG(true);
    emit GeometryChanged();
    emit MaterialsChanged();
}

void TS::deleteVG()
{
    clearTAD();
    deleteDomain();
    clearFieldsAndParticles();
    m_vg.reset();
    emit VGChanged(nullptr);
    emit hasVG(false);
    emit GeometryChanged();
}

void TS::notifyVGModified(bool keepObjects)
{
    // For callers that changed the voxels of the current grid in place: fields and particles are
    // dropped in either case, the objects only if keepObjects is false.
    clearFieldsAndParticles();
    if (!keepObjects)
        clearTAD();
    emit VGChanged(m_vg.get());
    emit GeometryChanged();
    emit MaterialsChanged();
}

void TS::setVoxelLength(double h)
{
    // A domain is created if there is none, so that a length can be stored before a grid exists.
    if (!m_domain)
        m_domain = std::make_unique<Domain>();
    // Only the length changes; counts, side lengths and options stay.
    m_domain->setVoxelLength(h);
    m_domain->setMatrixMaterial(getConstituentMaterial(0));
    emit VoxelLengthChanged();
    emit GeometryChanged();
}

void TS::setDomain(std::unique_ptr<Domain> domain)
{
    m_domain = std::move(domain);
    // The incoming domain wins over the table: its matrix material becomes material 0. As m_domain
    // already holds it, setConstituentMaterial() emits only if the table differed. A null domain
    // leaves the table alone.
    if (m_domain)
        setConstituentMaterial(0, m_domain->getMatrixMaterial());
    emit TADChanged();
}

void TS::deleteDomain()
{
    m_domain.reset();
    emit TADChanged();
}

void TS::createEmptyStructure(Domain domain)
{
    TS& core = instance();
    auto vg = std::make_unique<VG>();
    vg->resize(domain.getNX(), domain.getNY(), domain.getNZ());
    vg->gatherStatistics();
    // This overload carries over the previous voxel length, which the next call replaces by the
    // one of the new domain.
    core.setVG(std::move(vg));
    core.setVoxelLength(domain.voxelLength());
    // Replaces the domain that installVG() derived from the grid by a copy of the caller's, so
    // that its own options survive.
    tessaro::setCurrentTad({}, {}, std::make_unique<Domain>(domain), 0);

    MaterialTable table;
    table[0] = domain.getMatrixMaterial();
    SettingsMap& current = core.currentSettings();
    // The settings map is shared by the whole program, so the prefix found here is put back once
    // the material section is written.
    const QString savedPrefix = current.currentPrefix();
    current.setPrefix(materialsSection);
    const MaterialIdSet written = core.updateMaterialsInMap(current, table);
    core.updateConstituentMaterialsFromDataBase(current, table);
    core.writeConstituentMaterials(current, table, written);
    current.setPrefix(savedPrefix);
    core.setConstituentMaterials(table);
}

void TS::createEmptyStructure(std::int64_t nx, std::int64_t ny, std::int64_t nz, double voxelLength)
{
    // The counts are checked as 64-bit numbers before they are narrowed: 2147483648 would no
    // longer fit. A count below 1 or above the limit returns with the current structure untouched.
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    for (std::int64_t n : {nx, ny, nz})
        if (n < 1 || n > largest)
            return;
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0.0, 0.0, 0.0), static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny),
                            static_cast<std::int32_t>(nz), voxelLength, {false, false, false});
    createEmptyStructure(std::move(domain));
}

void TS::setTADObjects(std::vector<std::unique_ptr<BaseTAD>> objects)
{
    m_objects = std::move(objects);
    emit TADChanged();
}

void TS::setTADMaterialIDs(const std::vector<int>& ids)
{
    m_tadMaterialIDs = ids;
    emit TADChanged();
}

void TS::setTADState(int state)
{
    m_tadState = state;
    emit TADChanged();
}

void TS::clearTAD()
{
    m_tadState = 2;
    m_objects.clear();
    m_tadMaterialIDs.clear();
    m_tadStats.reset();
    // With a grid present the domain is rebuilt from it, keeping only the voxel length and taking
    // material 0 as matrix. Without a grid the domain stays as it is.
    if (m_domain && m_vg) {
        const double h = m_domain->voxelLength();
        m_domain = domainOfStructure(*m_vg, h, getConstituentMaterial(0));
    }
    emit TADChanged();
    emit TADStatsChanged();
}

void TS::setTADStats(std::unique_ptr<VoxelStacks> stats)
{
    m_tadStats = std::move(stats);
    emit TADStatsChanged();
}

void TS::setConstituentMaterial(int id, const ConstituentMaterial& material)
{
    // Calls are ignored until the table has its full size, which includes the time while
    // initMaterials() is still reading.
    if (m_materials.size() < MaterialCount || id < 0 || id >= MaterialCount)
        return;
    bool changed = false;
    if (m_materials[static_cast<std::size_t>(id)] != material) {
        m_materials[static_cast<std::size_t>(id)] = material;
        changed = true;
    }
    // Material 0 also lives in the domain. The early return makes one signal serve both copies
    // when table and domain change together.
    if (id == 0 && m_domain && m_domain->getMatrixMaterial() != material) {
        m_domain->setMatrixMaterial(material);
        emit MaterialsChanged();
        return;
    }
    if (changed)
        emit MaterialsChanged();
}

void TS::setConstituentMaterials(const std::vector<ConstituentMaterial>& materials)
{
    // A table of the wrong size counts as changed even if its records match. A short list is
    // filled up with default materials, so three given records reset the entries from index 3 on,
    // and surplus records are ignored.
    bool changed = m_materials.size() != MaterialCount;
    m_materials.resize(MaterialCount);
    for (std::size_t i = 0; i < MaterialCount; ++i) {
        const ConstituentMaterial record = i < materials.size() ? materials[i] : ConstituentMaterial();
        if (m_materials[i] != record) {
            m_materials[i] = record;
            changed = true;
        }
    }
    // No signal for an unchanged table, so a slot that writes the same materials back does not
    // start another round.
    if (!changed)
        return;
    if (m_domain)
        m_domain->setMatrixMaterial(m_materials[0]);
    emit MaterialsChanged();
}

void TS::setConstituentMaterials(const MaterialTable& table)
{
    setConstituentMaterials(std::vector<ConstituentMaterial>(table.begin(), table.end()));
}

void TS::initMaterials()
{
    m_materials.clear();
    SettingsMap& current = currentSettings();
    current.setPrefix(materialsSection);
    MaterialTable records;
    for (int i = 0; i < MaterialCount; ++i) {
        ConstituentMaterial& record = records[static_cast<std::size_t>(i)];
        // The key number has two digits and starts at 0, while the log counts from 1: "Material00"
        // is logged as material 1.
        record.read(current, Release2017, QStringLiteral("Material%1").arg(i, 2, 10, QLatin1Char('0')));
        logDebug(" - Material %d is: %s, %s.\n", i + 1, record.solidName.toUtf8().constData(),
                 record.fluidName.toUtf8().constData());
    }
    QString chosenFluid;
    QString error;
    tessaro::updateConstituentMaterialsFromDataBase(current, records, chosenFluid, error, PhysicsSelection::all(),
                                                    false);
    current.resetPrefix();
    // The records are collected in a local table and taken over in one step, so m_materials is
    // either empty or complete, never half read.
    m_materials.assign(records.begin(), records.end());
    emit MaterialsChanged();
}

void TS::setStructureFile(const QString& origin, const QString& path)
{
    m_structureOrigin = origin;
    const QFileInfo info(path);
    m_structureFolder = path.contains(QLatin1Char('/')) ? info.path() : QStringLiteral(".");
    m_structureFileName = info.fileName();
    // The title has at most 52 characters: a path of 60 loses its first 10 and becomes ".." plus
    // the last 50.
    m_title = path.size() <= 52 ? path : QStringLiteral("..") + path.right(50);
    emit StructureFileNameChanged();
    emit TitelChanged();
}

void TS::setTitle(const QString& title)
{
    m_title = title;
    emit TitelChanged();
}

void TS::setProjectFolder(const QString& path)
{
    // Stored with forward slashes and without a trailing one, so "/a/proj/" and "/a/proj" give the
    // same folder.
    m_projectFolder = QDir::cleanPath(QDir::fromNativeSeparators(path));
    emit ProjectDirChanged();
}

void TS::setVolumeField(std::unique_ptr<VolumeField> field, int slot)
{
    if (slot < 0 || slot >= VolumeFieldSlots)
        return;
    std::unique_ptr<VolumeField>& held = m_fields[static_cast<std::size_t>(slot)];
    // The pointer the slot holds (null for an empty slot) changes nothing.
    if (field.get() == held.get()) {
        (void)field.release();  // already owned by the slot
        return;
    }
    // A constant field would have an empty value range. It is widened on both sides, so a field of
    // 5 everywhere gets the range 4 to 6.
    if (field && field->min == field->max) {
        field->min -= 1.0f;
        field->max += 1.0f;
    }
    // Frees the field held so far, which ends pointers handed out by getVolumeField(). A null
    // field empties the slot.
    held = std::move(field);
    emit VolumeFieldChanged();
    emit VolumeFieldChanged(slot);
}

VolumeField* TS::getVolumeField(int slot)
{
    if (slot < 0 || slot >= VolumeFieldSlots)
        return nullptr;
    // The slot remains the owner; callers must not delete the field.
    return instance().m_fields[static_cast<std::size_t>(slot)].get();
}

bool TS::hasVolumeFields()
{
    for (const auto& field : instance().m_fields)
        if (field)
            return true;
    return false;
}

void TS::deleteAllFields()
{
    // Emits nothing, which suits the destructor; the two clearing methods below add the signals.
    for (auto& field : m_fields)
        field.reset();
}

void TS::clearVolumeFields()
{
    deleteAllFields();
    // By now the slots are all empty, so a slot function that looks at another field finds none of
    // the old ones. Slots that were empty before are announced too.
    for (int slot = 0; slot < VolumeFieldSlots; ++slot)
        emit VolumeFieldChanged(slot);
    emit VolumeFieldChanged();
}

void TS::clearFieldsAndParticles()
{
    deleteAllFields();
    // The callback is optional, but ParticlesChanged is emitted with or without it.
    if (m_clearParticles)
        m_clearParticles();
    for (int slot = 0; slot < VolumeFieldSlots; ++slot)
        emit VolumeFieldChanged(slot);
    emit VolumeFieldChanged();
    emit ParticlesChanged();
}

std::vector<VolumeField*> TS::findVolumeFields(const QString& base, int count)
{
    static const char* const vectorSuffixes[] = {"X", "Y", "Z"};
    // The order must match the component codes 5 to 10: code 8 has index 3 and so the suffix "YZ".
    static const char* const tensorSuffixes[] = {"XX", "YY", "ZZ", "YZ", "XZ", "XY"};
    std::vector<VolumeField*> found;
    for (const auto& field : instance().m_fields) {
        if (!field)
            continue;
        // Code and name must agree: for base "Velocity" and count 3, code 2 matches only
        // "VelocityY". A count other than 1, 3 or 6 finds nothing.
        const int code = field->component;
        if (count == 1 && field->name == base)
            found.push_back(field.get());
        else if (count == 3 && code >= 1 && code <= 3 && field->name == base + QLatin1String(vectorSuffixes[code - 1]))
            found.push_back(field.get());
        else if (count == 6 && code >= 5 && code <= 10
                 && field->name == base + QLatin1String(tensorSuffixes[code - 5]))
            found.push_back(field.get());
    }
    // The fields come in slot order, not in component order, and there may be fewer or more than
    // count, so callers must check the size.
    return found;
}

QString TS::getScalarFieldName() const
{
    for (const auto& field : m_fields)
        if (field && (field->component == 0 || field->component == 4))
            return field->name;
    // With neither code 0 nor 4 present, the field in slot 0 gives its name whatever its component
    // is.
    return m_fields[0] ? m_fields[0]->name : QString();
}

QString TS::vectorFieldName(bool needMainDirection) const
{
    std::array<const VolumeField*, 3> first{};
    for (const auto& field : m_fields) {
        if (!field || field->component < 1 || field->component > 3)
            continue;
        // Fields with main direction -1 are passed over only for getVectorFieldName();
        // getAnyVectorFieldName() accepts them.
        if (needMainDirection && field->mainDirection == -1)
            continue;
        const VolumeField*& slot = first[static_cast<std::size_t>(field->component - 1)];
        if (!slot)
            slot = field.get();
    }
    if (!first[0] || !first[1] || !first[2])
        return QString();
    // The base name is that of the X component without its last character: "VelocityX" gives
    // "Velocity". If one of the three components is absent, the result is empty.
    return first[0]->name.isEmpty() ? QString() : first[0]->name.chopped(1);
}

QString TS::getVectorFieldName() const
{
    return vectorFieldName(true);
}

QString TS::getAnyVectorFieldName() const
{
    return vectorFieldName(false);
}

QString TS::getTensorFieldName() const
{
    std::array<const VolumeField*, 6> first{};
    for (const auto& field : m_fields)
        if (field && field->component >= 5 && field->component <= 10
            && !first[static_cast<std::size_t>(field->component - 5)])
            first[static_cast<std::size_t>(field->component - 5)] = field.get();
    for (const VolumeField* field : first)
        if (!field)
            return QString();
    // Two characters are cut here, as tensor suffixes are two long: "StressXX" gives "Stress".
    return first[0]->name.size() >= 2 ? first[0]->name.chopped(2) : QString();
}

QString TS::getCode4FieldName() const
{
    for (const auto& field : m_fields)
        if (field && field->component == 4)
            return field->name;
    return QString();
}

void TS::addResult(const QString& fileName)
{
    ResultPage page(fileName);
    page.resultFilePath = absolutePath(fileName);
    ResultViewer* viewer = nullptr;
    // In command-line mode or without a factory the viewer stays null. It is still appended below,
    // so that one index fits both lists. The viewer is made before the page is moved away.
    if (Config::instance().gui && m_viewerFactory)
        viewer = m_viewerFactory->createViewer(page);
    m_resultPages.push_back(std::move(page));
    m_resultViewers.push_back(viewer);
}

bool TS::hasResult(const QString& fileName) const
{
    const QString path = absolutePath(fileName);
    for (const ResultPage& page : m_resultPages)
        if (page.resultFilePath == path)
            return true;
    return false;
}

bool TS::removeResult(const QString& fileName)
{
    if (!hasResult(fileName))
        return false;
    const QString path = absolutePath(fileName);
    // Goes from back to front, so erasing an entry does not shift those still to be visited. A
    // file added twice loses both entries.
    for (std::size_t i = m_resultPages.size(); i-- > 0;) {
        if (m_resultPages[i].resultFilePath != path)
            continue;
        ResultViewer* viewer = m_resultViewers[i];
        m_resultPages.erase(m_resultPages.begin() + static_cast<std::ptrdiff_t>(i));
        m_resultViewers.erase(m_resultViewers.begin() + static_cast<std::ptrdiff_t>(i));
        // Called after both lists have dropped the entry, so that code it triggers no longer finds
        // this viewer there.
        if (viewer && m_viewerFactory)
            m_viewerFactory->deleteViewer(viewer);
    }
    return true;
}

void TS::reloadResult(const QString& fileName)
{
    const QString path = absolutePath(fileName);
    // The search starts at the back and stops at the first match, so of a file added twice only
    // the latest entry is reloaded.
    for (std::size_t i = m_resultPages.size(); i-- > 0;) {
        if (m_resultPages[i].resultFilePath != path)
            continue;
        ResultPage page(fileName);
        page.resultFilePath = path;
        // The viewer gets the page before the move below empties it.
        if (m_resultViewers[i] && m_viewerFactory)
            m_viewerFactory->reloadViewer(m_resultViewers[i], page);
        m_resultPages[i] = std::move(page);
        return;
    }
}

void TS::clearResults()
{
    // Emptied first, so that nothing a deletion triggers finds a viewer that
    // is on its way out.
    const std::vector<ResultViewer*> viewers = std::move(m_resultViewers);
    m_resultViewers.clear();
    m_resultPages.clear();
    if (m_viewerFactory)
        for (ResultViewer* viewer : viewers)
            if (viewer)
                m_viewerFactory->deleteViewer(viewer);
}

SettingsMap& TS::currentSettings()
{
    return SettingsStore::instance().current;
}

bool TS::isPoreMaterial(int materialID) const
{
    // An unknown id is not a pore, whatever type the default material has that
    // getConstituentMaterial() returns for it.
    if (materialID < 0 || materialID >= static_cast<int>(m_materials.size()))
        return false;
    return m_materials[static_cast<std::size_t>(materialID)].materialType == 0;
}

bool TS::askYesNo(const QString& title, const QString& text)
{
    // Yes is also the default button, so where message boxes answer by themselves with their
    // default, the result is true.
    return messageBoxQuestion(nullptr, title, text, MsgYes | MsgNo, MsgYes) == MsgYes;
}

int TS::numberOfThreads() const
{
    return getNumberOfThreads();
}

QString getProjectFolder()
{
    return TS::instance().getProjectFolder();
}

void setProjectFolder(const QString& path)
{
    TS::instance().setProjectFolder(path);
}

ConstituentMaterial structureMaterial(int id)
{
    return TS::instance().getConstituentMaterial(id);
}

std::vector<ConstituentMaterial> structureMaterials()
{
    return TS::instance().getConstituentMaterials();
}

std::vector<int> structurePoreIDs()
{
    return TS::instance().getPoreMaterialIDs();
}

std::vector<int> structurePresentPoreIDs()
{
    return TS::instance().getPresentPoreMaterialIDs();
}

std::vector<BaseTAD*> getTadObjects()
{
    return TS::instance().getTADObjects();
}

std::vector<int> getTadMaterialIds()
{
    return TS::instance().getTADMaterialIDs();
}

void setCurrentTad(std::vector<std::unique_ptr<BaseTAD>> objects, const std::vector<int>& ids,
                   std::unique_ptr<Domain> domain, int state)
{
    TS::instance().setCurrentTad(std::move(objects), ids, std::move(domain), state);
}

void TS::setCurrentTad(std::vector<std::unique_ptr<BaseTAD>> objects, const std::vector<int>& ids,
                       std::unique_ptr<Domain> domain, int state)
{
    // Each of these setters emits TADChanged, so a listener can see new objects beside old ids or
    // an old domain until the last call is done. setDomain() may also change material 0.
    setTADObjects(std::move(objects));
    setTADMaterialIDs(ids);
    setDomain(std::move(domain));
    setTADState(state);
}

void openResultFile(const QString& fileName)
{
    // Opening a file that is already open adds a second entry; callers that want only one ask
    // isResultFileOpen() first.
    TS::instance().addResult(fileName);
}

void reloadResultFile(const QString& fileName)
{
    TS::instance().reloadResult(fileName);
}

bool closeResultFile(const QString& fileName)
{
    return TS::instance().removeResult(fileName);
}

bool isResultFileOpen(const QString& fileName)
{
    return TS::instance().hasResult(fileName);
}

}  // namespace tessaro
