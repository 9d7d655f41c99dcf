#pragma once

#include "gui/objecteditors/OrientedTadWidget.h"

namespace tessaro {

// Sizes are the full side lengths; built with corner radius 0 and mode 0.
class BoxTadWidget : public OrientedTadWidget
{
    Q_OBJECT

public:
    explicit BoxTadWidget(int id);

protected:
    void writeObject(SettingsMap& map, const Vec3<double>& centre, const Vec3<double>& axis1,
                     const Vec3<double>& axis2, const Vec3<double>& sizes) override;
    void readObject(SettingsMap& map, SettingsMap& block) override;
    Vec3<double> sizesOf(SettingsMap& block) override;
};

}  // namespace tessaro
