#pragma once

#include "core/settings/SettingsMap.h"
#include "gui/dialogs/TSDialog.h"

#include <vector>

class QSpinBox;
class QTableWidget;

namespace tessaro {

// The modal "Key Frames" editor of the video dialog: one row per key frame
// with its frame mode and its camera, clipping and particle values. Deleting
// and copying change the list at once (the caller reads it back after Cancel
// too); corrected cells reach the key frames only through OK. A predefined
// frame takes its view from the frame before it, so that frame stays
// read-only and cannot be deleted while the predefined one follows.
class KeyFrameDialog : public TSDialog
{
    Q_OBJECT

public:
    static constexpr int columnCount = 24;

    explicit KeyFrameDialog(const std::vector<SettingsMap>& frames, QWidget* parent = nullptr);
    ~KeyFrameDialog() override;

    std::vector<SettingsMap> getKeyFrames() const { return keyFrames; }

    QTableWidget* table = nullptr;
    QSpinBox* deleteNumberBox = nullptr;
    QSpinBox* copyNumberBox = nullptr;
    QSpinBox* positionBox = nullptr;

public slots:
    void clickedOk() override;
    void deleteFrame();
    void copyFrame();

protected:
    QLayout* buildWidgets() override;

private:
    void fillFrameTable(int rows);
    void updateSpinRanges();
    // "Standard" past either end.
    QString frameMode(int index);

    std::vector<SettingsMap> keyFrames;
};

}  // namespace tessaro
