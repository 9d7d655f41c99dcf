#pragma once

#include "generators/weaves/layered/ModelRecords.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tessaro {
class SettingsMap;
}

namespace tessaro::Textavo::NewWeave {

class ModelBase;
class WarpModel;
class WeftModel;

// The whole description of one layered woven fabric before it is generated:
// the weft (along x) and warp (along y) thread systems, the binding matrix
// (for every weft stack r and warp thread c the level 0..W at which the warp
// passes, W being the number of weft layers), the global settings and the
// solver settings. Lengths in metres. The model keeps itself consistent
// through direct signal connections: a layer change resizes shifts, matrix
// and shot sequences. Main thread only.
class BindingModel : public QObject
{
    Q_OBJECT
public:
    explicit BindingModel(QObject* parent = nullptr);
    ~BindingModel() override;

    WarpModel* getWarpModel() const { return warpModel.get(); }
    WeftModel* getWeftModel() const { return weftModel.get(); }

    GlobalSettings getGlobalSettings() const { return globalSettings; }
    SolverSettings getSolverSettings() const { return solverSettings; }

    std::size_t rowCount() const { return _matrixRows.size(); }
    // Entries of the first stored row; 0 without rows.
    std::size_t columnCount() const { return _matrixRows.empty() ? 0 : _matrixRows.front().size(); }
    // Logic errors out of bounds.
    std::int32_t getMatrixEntry(std::size_t row, std::size_t column) const;
    // Clamped to 0..W; out-of-range error out of bounds. Emits always.
    void setMatrixEntry(std::size_t row, std::size_t column, std::int32_t value);

    // z of the weft layers' centres and of the W + 1 levels, m.
    std::vector<double> weftLayerHeights() const;
    std::vector<double> levelHeights() const;

    // One line per stored row (the last row first), entries separated by a
    // tab, each line ended by a line feed.
    QString matrixText() const;
    // Puts matrixText on the system clipboard through the installed writer;
    // the model's layer has no clipboard of its own (Qt Core only).
    void copyToClipboard() const;
    static void setClipboardWriter(std::function<void(const QString&)> writer);

    // The whole model under the map's current prefix.
    void readKeys(SettingsMap& map);
    void writeKeys(SettingsMap& map) const;

signals:
    void matrixEntryChanged();
    void layoutChanged();
    void globalSettingsChanged(tessaro::Textavo::NewWeave::GlobalSettings settings);
    void solverSettingsChanged(tessaro::Textavo::NewWeave::SolverSettings settings);

public slots:
    void setGlobalSettings(tessaro::Textavo::NewWeave::GlobalSettings settings);
    void setSolverSettings(tessaro::Textavo::NewWeave::SolverSettings settings);
    void updateMatrix();

private:
    std::uint64_t weftLayerCount() const;

    GlobalSettings globalSettings;
    SolverSettings solverSettings;
    std::unique_ptr<WarpModel> warpModel;
    std::unique_ptr<WeftModel> weftModel;
    // Row r is stored at (rowCount - 1 - r).
    std::vector<std::vector<std::uint64_t>> _matrixRows;
};

}  // namespace tessaro::Textavo::NewWeave

Q_DECLARE_METATYPE(tessaro::Textavo::NewWeave::GlobalSettings)
Q_DECLARE_METATYPE(tessaro::Textavo::NewWeave::SolverSettings)
