/*
 * Loads a .tad file into memory in a fixed order: domain, constituent materials, then the objects
 * one by one. The domain comes either from the file, checked and owned by the reader, or from the
 * caller, only pointed to; the later steps see it through domain(). Problems with the release or
 * an old matrix ID only raise a warning, while a bad domain, an unreadable object or a cancel
 * makes the read fail and drops the objects. readDomain() runs the same domain checks without
 * touching the reader's stored results.
 */
#include "generators/objectediting/TadFileImport.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/startup/MessageBox.h"
#include "structure/tadfile/TadFile.h"

namespace tessaro {

namespace {

const QString warningTitle = QStringLiteral("TAD File");

// The checks of a file's domain, in the order the messages are given.
bool checkImportedDomain(const Domain& d, QString& errorText)
{
    // Extents are tested before counts, each in the order x, y, z, and only the first broken rule
    // is reported. With extents 10, 0.5, 0.2 and voxel length 1 the message names LengthY.
    const Vec3<double> extent = d.lengths();
    const double h = d.voxelLength();
    static const char* const lengthMessages[3] = {"LengthX must be at least as large as the voxel length.",
                                                  "LengthY must be at least as large as the voxel length.",
                                                  "LengthZ must be at least as large as the voxel length."};
    for (int a = 0; a < 3; ++a) {
        // Also catches a NaN extent.
        if (!(extent[a] >= h)) {
            errorText = QLatin1String(lengthMessages[a]);
            return false;
        }
    }
    const std::int32_t counts[3] = {d.getNX(), d.getNY(), d.getNZ()};
    static const char* const countMessages[3] = {"NX must be positive.", "NY must be positive.",
                                                 "NZ must be positive."};
    for (int a = 0; a < 3; ++a) {
        if (counts[a] <= 0) {
            errorText = QLatin1String(countMessages[a]);
            return false;
        }
    }
    return true;
}

}  // namespace

TadFileImport::TadFileImport(const QString& name, int readerRelease) : fileName(name), release(readerRelease) {}

std::unique_ptr<Domain> TadFileImport::readDomain(QString& errorText)
{
    TadFile file(fileName);
    if (!file.open(1, release)) {
        errorText = QStringLiteral("Could not open .tad file '") + fileName + QStringLiteral("': \n") +
                    file.getErrorMessage();
        return nullptr;
    }
    // The domain is held by its own pointer, so it outlives the closing of the file and passes to
    // the caller.
    std::unique_ptr<Domain> d = file.domain();
    file.close();
    if (!d) {
        errorText = QStringLiteral("Could not read the 'Domain' from *.tad file.");
        return nullptr;
    }
    if (!checkImportedDomain(*d, errorText))
        return nullptr;
    return d;
}

bool TadFileImport::read(QString& errorText, bool readFileDomain, const Domain* givenDomain)
{
    // Results of an earlier read go first, so one reader can be used repeatedly and an early
    // return leaves no old objects or domain behind.
    objects.clear();
    materialIds.clear();
    m_domain.reset();
    m_givenDomain = nullptr;

    TadFile file(fileName);
    if (!file.open(1, release)) {
        errorText = QStringLiteral("Could not open .tad file '") + fileName + QStringLiteral("': \n") +
                    file.getErrorMessage();
        return false;
    }
    // This is the file's count and stays set after a failed read; use objects.size() for the
    // number actually held.
    objectCount = file.numberOfObjects();

    // Stays null when the caller's domain is used, so the matrix ID change below touches only a
    // domain this reader owns.
    Domain* target = nullptr;
    if (readFileDomain) {
        m_domain = file.domain();
        if (!m_domain) {
            errorText = QStringLiteral("Could not read the 'Domain' from *.tad file.");
            return false;
        }
        if (!checkImportedDomain(*m_domain, errorText)) {
            m_domain.reset();
            return false;
        }
        target = m_domain.get();
    } else {
        m_givenDomain = givenDomain;
    }

    // Old files gave the matrix a material ID of its own; it now marks the
    // cavities of hollow objects, and the matrix is 0.
    if (target && target->legacyMaterialID != 0) {
        // Copy first, then clear: a file with matrix ID 3 ends with HollowMaterialID 3 and
        // legacyMaterialID 0.
        target->HollowMaterialID = target->legacyMaterialID;
        target->legacyMaterialID = 0;
        messageBoxWarning(nullptr, warningTitle,
                          QStringLiteral("The tad-file is not compatible with the new tad standard!\n\n"
                                         "The material ID of the matrix material is changed to 0.\n"
                                         "The ID of hollow parts is changed to the former matrix ID."));
    }
    if (release < file.fileRelease()) {
        messageBoxWarning(nullptr, warningTitle,
                          QStringLiteral("The version of the tad-file is newer than the version of Tessaro!\n\n"
                                         "Try to read with the current syntax, but this might not work."));
    }

    materials = file.constituentMaterials(hasMaterials);
    // Slot 0 belongs to the matrix, so the domain's matrix material replaces the file's entry
    // there. With neither a file domain nor a given one, that entry stays.
    if (const Domain* d = domain())
        materials[0] = d->getMatrixMaterial();

    ProgressScope scope(QStringLiteral("Import *.tad File"), objectCount);
    ProgressData& progress = ProgressData::instance();
    bool failed = false;
    for (int i = 0; i < objectCount; ++i) {
        progress.setValue(i);
        // The block's ID first: an ID above 15 makes the object unreadable.
        const int id = file.loadObjectBlock(i);
        std::unique_ptr<BaseTAD> object = id < 0 ? nullptr : file.readObject(i);
        if (object) {
            // Both lists grow together, so materialIds[k] belongs to objects[k].
            objects.push_back(std::move(object));
            materialIds.push_back(id);
        } else {
            // The loop goes on after an unreadable object, so one read gathers the messages of all
            // of them. The text is appended to whatever errorText held before.
            errorText += file.getErrorMessage() + QStringLiteral("\n");
            failed = true;
        }
        if (progress.isCancelled()) {
            // Replaces the messages gathered so far. The test follows the work on object i, so a
            // cancel during the last object still fails the read.
            errorText = QStringLiteral("Cancelled.");
            failed = true;
            break;
        }
    }
    file.close();
    // All or nothing: if one of five objects is unreadable, the four good ones are dropped as
    // well.
    if (failed) {
        objects.clear();
        materialIds.clear();
        m_domain.reset();
        m_givenDomain = nullptr;
        return false;
    }
    return true;
}

}  // namespace tessaro
