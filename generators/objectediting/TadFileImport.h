#pragma once

#include "structure/materials/ConstituentMaterial.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace tessaro {

class TadFile;

// Reads a .tad file into the parts of an editable geometry: the domain, the
// objects with their material IDs and the 16 constituent materials. The core
// is not touched. A failed or cancelled read keeps no object.
//
//     TadFileImport reader(fileName, release);
//     if (!reader.read(errorText, true, nullptr)) ...
//     // reader.objects, reader.materialIds, reader.domain()
class TadFileImport
{
public:
    TadFileImport(const QString& fileName, int release);

    // With readDomain the file's domain is read and checked (readDomain());
    // otherwise givenDomain is used and stays the caller's. Old files whose
    // domain carries a matrix ID other than 0 get it as HollowMaterialID, with
    // a warning box; so does a file newer than the reader's release. Object
    // IDs above 15 are refused as unreadable objects.
    bool read(QString& errorText, bool readDomain, const Domain* givenDomain);
    // A checked copy of the file's domain, or null with the first failing
    // rule (or the open failure) in errorText. Opens the file on its own.
    std::unique_ptr<Domain> readDomain(QString& errorText);

    // The domain read (when read() was asked to) or the given one.
    const Domain* domain() const { return m_domain ? m_domain.get() : m_givenDomain; }
    // Hands over the domain read from the file; null when a given one was used.
    std::unique_ptr<Domain> takeDomain() { return std::move(m_domain); }

    QString fileName;
    int release = 0;
    int objectCount = 0;
    bool hasMaterials = false;
    std::array<ConstituentMaterial, 16> materials;
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> materialIds;

private:
    std::unique_ptr<Domain> m_domain;
    const Domain* m_givenDomain = nullptr;
};

}  // namespace tessaro
