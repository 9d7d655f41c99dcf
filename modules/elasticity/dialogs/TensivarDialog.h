#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

#include <vector>

class QTabWidget;

namespace tessaro {

class BoolInput;
class BoundaryInput;
class ComboInput;
class DoubleInput;
class FileInput;
class LoadCasesInput;
class OutputInput;
class ParallelDataInput;
class PhysicsInput;
class TextInput;
class UintInput;

// The settings dialog of the three FFT elasticity commands: the command word
// ("SolveKestraneVOX", "SolveKestraneLD", "SolveKestraneAF") chooses which
// pages, inputs and blocks exist; the block is written under
// "<module>:<command>".
class TensivarDialog : public TDialog
{
    Q_OBJECT

public:
    TensivarDialog(const QString& moduleWord, const QString& commandWord);
    ~TensivarDialog() override;

    QString commandName() override { return m_commandName; }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    void writeMaterialsToMap(SettingsMap& map) override;
    bool checkInputs() override;
    // The chosen constituent materials become those of the structure.
    bool applySettings() override;

    bool isVox() const { return m_vox; }
    bool isLd() const { return m_ld; }
    bool isAf() const { return m_af; }
    QTabWidget* tabs() const { return m_tabs; }
    LoadCasesInput* loadCases() const { return m_loadCases; }
    OutputInput* output() const { return m_output; }
    ParallelDataInput* parallel() const { return m_parallel; }
    BoolInput* loadTofFile() const { return m_loadTof; }
    FileInput* tofFileName() const { return m_tofName; }
    ComboInput* resampling() const { return m_resampling; }
    BoolInput* deformPeriodic() const { return m_deformPeriodic; }
    BoolInput* downsampling() const { return m_downsampling; }
    DoubleInput* angleResolution() const { return m_angleResolution; }
    // OriginalSystem, PMA, DirectionStiffness, Norris (stiffness runs).
    const std::vector<BoolInput*>& voxPostInputs() const { return m_voxPost; }
    QWidget* boundaryBox() const { return m_boundaryBox; }

protected:
    QLayout* buildWidgets() override;

private:
    QString m_commandName;
    bool m_vox = false;
    bool m_ld = false;
    bool m_af = false;
    InputGroup m_loadGroup{this};
    InputGroup m_solverGroup{this};
    InputGroup m_outputGroup{this};
    InputGroup m_materialsGroup{this};
    InputGroup m_voxPostGroup{this};
    InputGroup m_afPostGroup{this};
    InputGroup m_boundaryGroup{this};
    QTabWidget* m_tabs = nullptr;
    TextInput* m_resultFile = nullptr;
    LoadCasesInput* m_loadCases = nullptr;
    BoundaryInput* m_boundary = nullptr;
    QWidget* m_boundaryBox = nullptr;
    OutputInput* m_output = nullptr;
    ParallelDataInput* m_parallel = nullptr;
    ComboInput* m_resampling = nullptr;
    BoolInput* m_deformPeriodic = nullptr;
    BoolInput* m_downsampling = nullptr;
    BoolInput* m_loadTof = nullptr;
    FileInput* m_tofName = nullptr;
    std::vector<BoolInput*> m_voxPost;
    DoubleInput* m_angleResolution = nullptr;
    PhysicsInput* m_materials = nullptr;
};

// The question of both FFT dialogs when an orientation file is to be loaded
// while the analytic objects in memory describe the structure: false (with
// the dialog's message set) unless the user answers OK.
bool confirmOrientationFile(QString& message);

}  // namespace tessaro
