/*
 * Dumps the cell-centre values of a named scalar field from memory to a binary file.
 * checkPreconditions looks the field up by name and run repeats that lookup, so no field pointer
 * is kept between the two. Both depend on readParameters having stored the name.
 */
#include "app/generalcommands/SaveTUFAsRAWCmd.h"

#include "app/core/TS.h"
#include "app/core/ProjectPath.h"
#include "app/generalcommands/MapValues.h"
#include "structure/fields/VolumeField.h"
#include "structure/files/open/OpenFile.h"

#include <cstdio>

namespace tessaro {

bool SaveTUFAsRAWCmd::readParameters(SettingsMap& map)
{
    fileName = mapvalues::text(map, QStringLiteral("FileName"));
    fieldName = mapvalues::text(map, QStringLiteral("FieldName"));
    if (!fileName.isEmpty())
        toProjectRelativePath(fileName);
    return true;
}

bool SaveTUFAsRAWCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    map.put(QStringLiteral("FieldName"), fieldName);
    return true;
}

bool SaveTUFAsRAWCmd::checkPreconditions()
{
    if (!TS::hasVolumeFields()) {
        m_errorMessage = QStringLiteral("No volume field loaded.");
        return false;
    }
    if (TS::findVolumeFields(fieldName, 1).empty()) {
        m_errorMessage = QStringLiteral("No scalar volume field with 'FieldName' ") + fieldName
                         + QStringLiteral(" loaded.");
        return false;
    }
    return true;
}

bool SaveTUFAsRAWCmd::checkParameters()
{
    if (fileName.isEmpty()) {
        m_errorMessage = QStringLiteral("No 'FileName' given.");
        return false;
    }
    if (fieldName.isEmpty()) {
        m_errorMessage = QStringLiteral("No 'FieldName' given.");
        return false;
    }
    return true;
}

bool SaveTUFAsRAWCmd::run()
{
    const std::vector<VolumeField*> fields = TS::findVolumeFields(fieldName, 1);
    if (fields.empty())
        return true;
    // A macro must not go on as if the values had been saved.
    std::FILE* file = openFile(fileName, QStringLiteral("wb"));
    // Of the fields found, the first is written. A file that could not be opened counts as not
    // written, and the null test keeps it from reaching writeCellCentreValues.
    const bool written = file != nullptr && fields.front()->writeCellCentreValues(file);
    // Buffered bytes may leave the program only at fclose, so a full disk can show up here first.
    // The close also happens after a failed write, which releases the handle either way.
    const bool closed = file == nullptr || std::fclose(file) == 0;
    if (!written || !closed) {
        m_errorMessage = QStringLiteral("Could not write file '") + fileName + QStringLiteral("'.");
        return false;
    }
    return true;
}

}  // namespace tessaro
