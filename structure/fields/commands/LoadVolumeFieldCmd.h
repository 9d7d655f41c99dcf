#pragma once

#include "structure/fields/TufFieldLoader.h"
#include "structure/fields/VolumeFieldLoad.h"

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:LoadVolumeField": replaces every field of the core by the fields
// of one file, or by the difference of two. The file's ending chooses the
// reader.
class LoadVolumeFieldCmd : public Cmd, public VolumeFieldLoadParameters
{
public:
    // Without a host the registered one (currentVolumeFieldHost) is used.
    explicit LoadVolumeFieldCmd(VolumeFieldHost* host = nullptr);

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:LoadVolumeField"); }
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

private:
    VolumeFieldHost& host();
    bool loadFlowFiles();
    bool loadFlowFile(const QString& file, VolumeFieldList& fields);
    bool loadTufDifference();
    void store(VolumeFieldList& fields);
    // The readers' text becomes the command's error.
    bool finish(bool result);

    VolumeFieldHost* m_host;
};

// Position by position, first minus second; a field named "Geometry" in the
// first list keeps its values. False, with the reason in errorText, when the
// lists or two fields differ in size.
bool subtractFieldLists(VolumeFieldList& first, const VolumeFieldList& second, QString& errorText);

}  // namespace tessaro
