#pragma once

#include "view/viewers/particles/ParticleBatch.h"
#include "view/viewers/particles/ParticleSelection.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QTimer;

namespace tessaro {
class SettingsMap;
}

namespace tessaro::ParticleVis {

// The process-wide model behind the particle and trajectory display of the
// 3D view: the loaded batches, the current batch and display time, the time
// animation, the display modes and the custom selections. It draws nothing;
// the drawable reads the members directly, the control page follows the
// signals. Signals and slots are connected by their Qt signatures, so their
// names and declaration order are part of the interface. GUI thread only.
class ParticlesState : public QObject
{
    Q_OBJECT

public:
    // Created on first use, never destroyed while the program runs.
    static ParticlesState& instance();

    // A view-state snapshot embeds a state of its own; everything else uses
    // instance(). Connects the structure-changed signal of the core that is
    // installed as the field host at this time (none: clearOnChange is then
    // only called explicitly).
    ParticlesState();
    ~ParticlesState() override;

    // Whether particle mode or trajectory mode m (0..4) selects a particle of
    // this status; 5 selects through the selections, other values nothing.
    static bool modeMatches(int mode, int status);
    // Selection s on the particle of batch b with this ID; r is the radius in
    // voxel units. IDs stay 64-bit: a 32-bit ID would find no particle from
    // 2^31 on. Throws std::out_of_range for an ID the batch does not hold.
    bool selectionMatches(int s, int b, std::uint64_t id, double r) const;

    // Stops the animation and drops every batch; the settings stay.
    void clear();
    // The steps of loading one file with the reading left to read, which gets
    // the freshly appended, empty batch. Its exceptions pass unchanged; the
    // batch then stays in the list with what was read, and no range, time,
    // speed or validity signal follows.
    void appendBatch(const std::function<void(ParticleBatch&)>& read);
    // Appends a batch and reads the file into it (ParticleBatch::readFile).
    void addFile(const QString& path);
    // Emits signalFileLoaded(); the load command calls it after its last file.
    void fileLoaded();

    // Start and effective end of the current batch; 0 without one.
    double currentStart() const;
    double currentEnd() const;

    // Replaces entry i (none outside the list), then signalChanged().
    void setSelection(int i, const ParticleSelection& selection);
    // New entries take the defaults of ParticleSelection; a negative count empties the list.
    void resizeSelections(int n);

    // The view-state block at the caller's prefix: "ParticlesShown" and,
    // while shown or with writeAllKeys (the 3D renderer's "WriteAllKeys"
    // flag), the block "Particles". version is the view state's release.
    void write(SettingsMap& map, bool writeAllKeys = false) const;
    void read(SettingsMap& map, int version, bool writeAllKeys = false);

    std::vector<ParticleBatch> batches;
    // Seconds.
    double time = 0.0;
    // One timer tick adds 0.1 * speed to the time.
    double speed = 1.0;
    int batchIdx = 0;
    // The visible number of batch index 0.
    int firstBatchNumber = 1;
    int pMode = 4;
    int tMode = 0;
    // 0 in-flight and deposited colours, 1 material, 2 radius.
    int color = 0;
    // 0 x, 1 y, 2 z; positions are never wrapped along it.
    int flowDirection = 2;
    bool periodic = true;
    bool animation = false;
    bool loop = false;
    bool shortTime = false;
    bool diameterEnabled = false;
    // Micrometres.
    double diameterMin = 0.0;
    double diameterMax = 1.0;
    // The last file read carried "TessaroEdition"; set by the readers.
    bool hasEditionKey = false;
    std::vector<ParticleSelection> selections;
    // Structure hash seen by the last clearOnChange().
    int structureHash = 0;
    bool enabled = false;
    bool showOverlay = true;
    // Drawing colours of colour mode 0 (red, green, blue in 0..1), set by the
    // view options; not part of the view state.
    std::array<float, 3> flightColor{0.0f, 1.0f, 0.0f};
    std::array<float, 3> depositedColor{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f};

signals:
    void signalTimeChanged(double t);
    void signalTimeRangeChanged(double start, double end);
    void signalSpeedChanged(double s);
    void signalSpeedRangeChanged(double lo, double hi);
    void signalBatchIdxChanged(int i);
    void signalVisBatchIdxChanged(int n);
    void signalBatchIdxRangeChanged(int first, int last);
    void signalVisBatchIdxRangeChanged(int first, int last);
    void signalAnimationChanged(bool on);
    void signalPModeChanged(int m);
    void signalTModeChanged(int m);
    void signalColorChanged(int c);
    void signalPeriodicChanged(bool p);
    void signalLoopChanged(bool l);
    void signalShortTimeChanged(bool s);
    // The picture has to be drawn again.
    void signalChanged();
    void signalFileLoaded();
    // The batches are gone.
    void signalDeleted();
    void signalDiameterRangeChanged(double lo, double hi);
    void signalDiameterEnabledChanged(bool e);
    void signalEnabled(bool e);
    // Whether batches are loaded.
    void signalValidated(bool valid);
    void signalShowOverlayChanged(bool o);

public slots:
    void setTime(double t);
    void setSpeed(double s);
    void setSpeedRange();
    void setBatchIdx(int i);
    void setVisBatchIdx(int n);
    void setAnimation(bool on);
    void setPMode(int m);
    void setTMode(int m);
    void setColor(int c);
    void setPeriodic(bool p);
    void setLoop(bool l);
    void setShortTime(bool s);
    void slotTimer();
    void setDiameterRange(double lo, double hi);
    void setDiameterEnabled(bool e);
    void clearOnChange();
    void setEnabled(bool e);
    void setShowOverlay(bool o);

private:
    const ParticleBatch* currentBatch() const;
    void stopAnimation();

    QTimer* m_timer = nullptr;
};

}  // namespace tessaro::ParticleVis
