#pragma once

#include <QGroupBox>
#include <QString>

class QPushButton;
class QSpinBox;
class QWidget;

namespace tessaro {

class Cmd;
class ComboInput;
class ComputationBox;
class ExtendedTableWidget;
class MaterialIDInput;

// The layer stacking panel: lists the structure files of a folder (.tst,
// .tad, .leS) with their extents and voxel lengths, marks those that fit the
// structure in memory (green: same extents and voxel length; yellow: can be
// attached on one side), and runs "Lamivo:Attach", "Lamivo:Add" or
// "Lamivo:Subtract" on the chosen file. It keeps no state but the folder and
// the last attach side: everything goes to the commands' parameter blocks.
class LamivoGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit LamivoGUI(QWidget* parent = nullptr);
    ~LamivoGUI() override;

    QString folder() const { return m_folder; }
    void setFolder(const QString& folder);

    ComboInput* layerMode() const { return m_layerMode; }
    ComboInput* materialMode() const { return m_materialMode; }
    MaterialIDInput* overlapID() const { return m_overlapID; }
    ExtendedTableWidget* table() const { return m_table; }
    ComputationBox* computationBox() const { return m_run; }
    QWidget* attachPage() const { return m_attachPage; }
    QWidget* offsetsPage() const { return m_offsetsPage; }
    // 0 X+, 1 X-, 2 Y+, 3 Y-, 4 Z+, 5 Z-, as the buttons stand.
    QPushButton* attachButton(int i) const { return m_attach[i]; }
    QSpinBox* offset(int axis) const { return m_offset[axis]; }

public slots:
    void updateGeometrySize();
    void updateProject();
    void ListClicked(int row);
    void ListChanged();
    void maModeChanged(int mode);
    void browseClicked();
    void updateClicked();
    void xplusClicked();
    void xminusClicked();
    void yplusClicked();
    void yminusClicked();
    void zplusClicked();
    void zminusClicked();
    void addClicked(bool run);
    void layModeChanged(int mode);

private:
    void attach(int direction);
    void runCommand(Cmd& cmd, bool run);
    void markModified();

    ComboInput* m_layerMode = nullptr;
    QPushButton* m_browse = nullptr;
    ExtendedTableWidget* m_table = nullptr;
    QWidget* m_attachPage = nullptr;
    QPushButton* m_attach[6] = {};
    QWidget* m_offsetsPage = nullptr;
    QSpinBox* m_offset[3] = {};
    MaterialIDInput* m_overlapID = nullptr;
    ComboInput* m_materialMode = nullptr;
    ComputationBox* m_run = nullptr;
    QString m_folder;
    int m_direction = 0;
};

}  // namespace tessaro
