/*
 * Offers two ways to show statistics and runs one callback, shared by the boxes, when the
 * selection changes.
 */
#include "gui/widgets/VoxelStatsComboBox.h"

#include <utility>

namespace tessaro {

namespace {

// A function-local static is built on first use, so installing the callback does not depend on the
// order of static initialisation.
std::function<void()>& statusRefresh()
{
    static std::function<void()> refresh;
    return refresh;
}

}  // namespace

VoxelStatsComboBox::VoxelStatsComboBox(const QString& key)
    : m_key(key)
{
    addItem(QStringLiteral("Volume %"));
    addItem(QStringLiteral("Voxel #"));
    setCurrentIndex(0);
    // Connected last, so that filling the box triggers no refresh.
    connect(this, &QComboBox::currentIndexChanged, this, &VoxelStatsComboBox::changed);
}

void VoxelStatsComboBox::setStatusRefresh(std::function<void()> refresh)
{
    statusRefresh() = std::move(refresh);
}

void VoxelStatsComboBox::changed()
{
    if (statusRefresh())
        statusRefresh()();
}

}  // namespace tessaro
