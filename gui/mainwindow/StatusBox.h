#pragma once

#include <QGroupBox>

class QGridLayout;
class QLabel;

namespace tessaro {

class MemoryState;

// The "Status" panel at the top of the left pane: the analytic-object state
// as a coloured dot, the memory bar, the structure's hash, voxel counts and
// voxel length, and the project folder. Follows the core's geometry, object
// and project-folder signals; a click on the voxel length or the folder
// opens the dialog or menu that changes it.
class StatusBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit StatusBox(QWidget* parent = nullptr);

    // The label text of a project folder: its last 35 characters behind
    // "..." when longer.
    static QString shortFolderText(const QString& folder);
    // "nx = 2x2x5\nny = 7\nnz = 1".
    static QString factorTooltip(int nx, int ny, int nz);

    QGridLayout* grid = nullptr;
    QLabel* tadCaption = nullptr;
    QLabel* tadDot = nullptr;
    MemoryState* memoryState = nullptr;
    QLabel* idValue = nullptr;
    QLabel* domainValue = nullptr;
    QLabel* voxelValue = nullptr;
    QLabel* boxelsCaption = nullptr;
    QLabel* boxelsValue = nullptr;
    QLabel* projectValue = nullptr;

    // The dot's colour for the core's analytic-object state.
    static QColor dotColor(int tadState);

public slots:
    void updateLabels();
    void updateGeometry();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace tessaro
