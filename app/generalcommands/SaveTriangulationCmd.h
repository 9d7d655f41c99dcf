#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:SaveTriangulationFile": writes the surface triangulation of the 3D
// view as STL, VRML or OBJ by the file suffix (exact, lower case), in the
// length unit of the CAD export and with the view's material colours. Another
// suffix writes nothing and still succeeds.
class SaveTriangulationCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:SaveTriangulationFile"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The factor from metres to the CAD export's length unit ("m", "mm" or
    // "micron"; another text becomes "m"), read from the current settings.
    static double cadLengthScaling(QString& unit);

    QString fileName;
    bool writeASCII = false;
    bool writeMultipleFiles = false;
};

}  // namespace tessaro
