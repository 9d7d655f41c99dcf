#pragma once

#include "app/commands/Cmd.h"
#include "generators/weaves/ThreadPointEdits.h"
#include "generators/weaves/ThreadType.h"
#include "generators/weaves/WeaveModel.h"
#include "structure/materials/ConstituentMaterials.h"

#include <QString>

#include <vector>

namespace tessaro::Textavo {

// "Textavo:FreeWeave": a weave of several weft layers, any number of thread
// types assigned per thread, a free weave diagram and per-thread point
// edits; its whole model is given under the prefix "Weave". Before the run
// it makes the checks of the free-weave dialog, so a macro cannot reach a
// model the dialog would refuse.
class TextavoCmd2 : public Cmd
{
public:
    TextavoCmd2();
    ~TextavoCmd2() override;

    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Textavo:FreeWeave"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

private:
    // The dialog's checks of counts, pitches, types, broadenings, cells,
    // diagram levels and point-edit records.
    bool checkModel();
    // After the points are computed: every thread keeps a control point and
    // its edited knots stay within one period.
    bool checkEditedThreads();

    bool saveStructure = false;
    double voxelLength = 0.0;
    double inflowRegion = 0.0;
    double outflowRegion = 0.0;
    int randomSeed = 0;
    WeaveModel model;
    int numberOfThreadTypes = 0;
    std::vector<ThreadType> threadTypes;
    std::vector<double> warpBroadening;
    std::vector<double> weftBroadening;
    std::vector<std::uint32_t> warpThreadType;
    std::vector<std::uint32_t> weftThreadType;
    std::vector<ThreadPointEdits> warpPointEdits;
    std::vector<ThreadPointEdits> weftPointEdits;
    QString materialMode;
    QString materialIDMode;
    ConstituentMaterials materials;
};

}  // namespace tessaro::Textavo
