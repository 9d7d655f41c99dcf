#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/elasticity/ElaTensor.h"

#include <QString>

#include <array>

namespace tessaro {

// Turns an effective-matrix file (".krf") of the FFT solver into a result
// file beside it with the 36 "Elasticity" keys of its stiffness matrix.
class AnalyzeMatrixCmd : public Cmd
{
public:
    explicit AnalyzeMatrixCmd(const QString& matrixFile);
    ~AnalyzeMatrixCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("AnalyzeMatrix"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool adjustParameters() override { return true; }
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }

    // The rows of the file's listed load cases; failures leave their text in
    // the error message and return what was read (zeros elsewhere).
    ElaTensor readMatrixFile();
    const std::array<bool, 6>& loadCases() const { return m_loadCases; }

private:
    QString m_matrixFile;
    std::array<bool, 6> m_loadCases{};
};

}  // namespace tessaro
