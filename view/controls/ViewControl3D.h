#pragma once

#include "view/overlays/pages/RendererControl.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaro {

class GLMovable;
class VoxelStatsComboBox;

// The "Structure" page of the 3D view's tabs: material statistics of the
// whole structure, object and component counts, the camera's translation,
// rotation (heading, attitude, bank or quaternion) and local rotation as
// editable numbers, "Go Home" and "Sync" (the 3D view state sent over the
// remote-macro link).
class ViewControl3D : public RendererControl
{
    Q_OBJECT

public:
    // camera: the 3D view's; none takes it from the view.
    ViewControl3D(QTabWidget* tabs, GLMovable* camera = nullptr);

    QLineEdit* translation[3] = {nullptr, nullptr, nullptr};
    QLineEdit* angles[3] = {nullptr, nullptr, nullptr};  // heading, attitude, bank
    QLineEdit* localRotation[3] = {nullptr, nullptr, nullptr};
    QLineEdit* quaternion[4] = {nullptr, nullptr, nullptr, nullptr};  // w, x, y, z
    QPushButton* syncButton = nullptr;
    QLabel* components3D = nullptr;
    QLabel* objects3D = nullptr;
    QComboBox* stats3D = nullptr;

    // The message "Sync" sends: the 3D view state as a one-command macro.
    static QString syncMessage();
    // The page last built that still exists, or none; the view options switch
    // its quaternion fields.
    static ViewControl3D* current();
    ~ViewControl3D() override;

public slots:
    void translationRotationEdited();
    void displayQuaternionEdits(bool on);
    void cameraChanged();
    void goHome();
    void SyncScreen();
    void ConnectionStatusChanged();
    void update3DStats(bool count3D, int count);

private:
    GLMovable* m_camera;
    VoxelStatsComboBox* m_type;
    QLabel* m_angleLabels[3];
    QLabel* m_quaternionLabels[4];
    bool m_quaternionMode = false;
};

}  // namespace tessaro
