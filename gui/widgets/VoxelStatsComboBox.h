#pragma once

#include <QComboBox>

#include <functional>

namespace tessaro {

// Whether the view controls show material statistics as "Volume %" (0) or
// "Voxel #" (1). A change asks the window to refresh the view and slice
// status; the window installs that refresh at start-up, since this layer
// cannot reach the main window.
class VoxelStatsComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit VoxelStatsComboBox(const QString& key);

    const QString& key() const { return m_key; }

    // Called on every change: the view status first, then the slice status.
    static void setStatusRefresh(std::function<void()> refresh);

private slots:
    void changed();

private:
    QString m_key;
};

}  // namespace tessaro
