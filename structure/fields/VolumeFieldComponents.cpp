/*
 * Works out which field components a container file offers, from its header entries.
 * listVolumeFieldFileComponents filters by existence, ending and container test, then
 * listVolumeFieldComponents copies the header, checks the extents and the structure hash, and
 * gathers the names of one image after another through imageComponentNames. The names grow in a
 * local list and reach the caller at the very end, so a refused file leaves the caller's list
 * empty.
 */
#include "structure/fields/VolumeFieldComponents.h"

#include "structure/fields/VolumeFieldLoad.h"

#include "core/TSTufLib/TufFile.h"
#include "core/settings/SettingsMap.h"

#include <QFileInfo>

#include <string>

namespace tessaro {

// A short list is no error: a vector image without a name of its own is listed as "X", "Y", "Z"
// and "".
std::string listItem(const std::vector<std::string>& list, std::size_t i)
{
    return i < list.size() ? list[i] : std::string();
}

QStringList imageComponentNames(StringMap& header, int image, const std::string& imageName, int entries)
{
    QStringList result;
    if (entries != 1 && entries != 3 && entries != 6)
        return result;
    // The prefix sits on the caller's header object, so it has to be popped before any return;
    // left in place, it would distort the keys read for the next image.
    header.pushPrefix("Image" + std::to_string(image));
    const std::vector<std::string> names = header.getStringVector("Names");
    const std::string meaning = header.get("Meaning", "unknown");
    header.popPrefix();
    // Every entry is a column that must be named to be read.
    if (names.size() < static_cast<std::size_t>(entries))
        return result;
    const QString n = QString::fromStdString(imageName);
    if (entries == 3 && meaning == "vector") {
        result << n + "X" << n + "Y" << n + "Z" << n;
    } else if (entries == 3 && meaning == "orientation") {
        for (int k = 0; k < 3; ++k)
            result << QString::fromStdString(names[k]);
        result << "MainOrientationX" << "MainOrientationY" << "MainOrientationZ" << "MainOrientationNorm";
    } else if (entries == 6 && meaning == "tensor") {
        // Here the "Names" columns count for the size check above but do not appear in the result.
        for (const char* s : {"XX", "YY", "ZZ", "YZ", "XZ", "XY"})
            result << n + s;
    } else {
        // Also takes 3 or 6 entries whose meaning matches no case above, such as the default
        // "unknown".
        for (int k = 0; k < entries; ++k)
            result << QString::fromStdString(names[k]);
    }
    return result;
}

std::vector<int> getHeaderIntVector(const StringMap& header, const char* key)
{
    std::vector<int> result;
    for (const std::string& piece : header.getStringVector(key))
        result.push_back(std::stoi(piece));
    return result;
}

bool listVolumeFieldComponents(const QString& fileName, QStringList& names, SettingsMap& header,
                               VolumeFieldHost& host)
{
    names.clear();
    TufFile file(fileName);
    if (!file.open(TufFile::readMode))
        return false;
    std::string text;
    file.toString(text);
    header.readString(QString::fromStdString(text));
    file.setPrefix("");
    if (file.getLong("Nx", 0) == 0 || file.getLong("Ny", 0) == 0 || file.getLong("Nz", 0) == 0)
        return false;
    if (file.contains("StructureHash")) {
        // Cutting to 32 bits makes a hash stored as -1 equal to one stored as 4294967295. The
        // question below is asked only on a mismatch.
        const auto hash = static_cast<std::uint32_t>(file.getInt64("StructureHash"));
        if (hash != host.structureHash()
            && !host.askYesNo(QStringLiteral("Wrong Hash"), QStringLiteral("File not computed for this structure. Continue?")))
            return false;
    }
    const std::int32_t count = file.getLong("NumberOfImages", 0);
    const std::vector<std::string> imageNames = file.getStringVector("NamesOfImages");
    const std::vector<int> entries = getHeaderIntVector(file, "EntriesOfImages");
    QStringList result;
    // Images count from 1, the lists from 0. The shorter of the two limits ends the loop: three
    // images with two entry counts list images 1 and 2.
    for (std::int32_t n = 1; n <= count && static_cast<std::size_t>(n) <= entries.size(); ++n)
        result << imageComponentNames(file, n, listItem(imageNames, static_cast<std::size_t>(n - 1)), entries[n - 1]);
    result << QStringLiteral("Distance");
    file.close();
    names = result;
    return true;
}

bool listVolumeFieldFileComponents(const QString& fileName, QStringList& names, SettingsMap& header,
                                   VolumeFieldHost& host)
{
    names.clear();
    header.clear();
    // Existence is tested first because a ".tvf" name is accepted without a look at the file.
    if (QFileInfo::exists(fileName) && isVolumeFieldFile(fileName))
        return listVolumeFieldComponents(fileName, names, header, host);
    return false;
}

bool isVolumeFieldFile(const QString& fileName)
{
    // These endings are refused before the container test, whatever the file holds. The case
    // matters: "a.VOL" passes on to that test.
    for (const char* ending : {".end", ".ppc", ".mom", ".mts", ".bin", ".tsc", ".res", ".raw", ".vol"}) {
        if (fileName.endsWith(QLatin1String(ending), Qt::CaseSensitive))
            return false;
    }
    if (fileName.endsWith(QLatin1String(".tvf"), Qt::CaseSensitive))
        return true;
    return isTufFile(fileName);
}

bool isTufFile(const QString& fileName)
{
    return TufFile::isTufFile(fileName);
}

}  // namespace tessaro
