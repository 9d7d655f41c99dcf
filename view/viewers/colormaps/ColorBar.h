#pragma once

#include "view/viewers/colormaps/ColorBarState.h"

#include <QString>

namespace tessaro {

class TVFColorSettings;
class VarField;

// A colour bar: its saved settings with the colour map it explains and the
// field selection that names it. A change of the map or the field marks the
// bar dirty and tells the host through changed(); a change of the bar's own
// settings only marks it. The views rebuild their pictures while dirty.
class ColorBar : public ColorBarState
{
    Q_OBJECT

public:
    // colors and field may be null; neither is owned. steps: the number of
    // colour steps drawn.
    ColorBar(int kind, TVFColorSettings* colors, VarField* field, int steps, Vars* parent = nullptr);

    TVFColorSettings* colorSettings() const { return m_colors; }
    VarField* field() const { return m_field; }
    int steps() const { return m_steps; }
    bool isDirty() const { return m_dirty; }
    // The first selected field's name and unit as "name [unit]", or empty;
    // as of the last rebuild.
    const QString& title() const { return m_title; }
    // A view calls this once its pictures follow the bar again: the title
    // takes the field selection's name and dirty is cleared.
    void markRebuilt();

public slots:
    void slotColorBarChanged();
    void slotUpdate() { m_dirty = true; }

protected:
    // The title of the field selection as it is now.
    QString fieldTitle() const;

    TVFColorSettings* m_colors;
    VarField* m_field;
    int m_steps;
    bool m_dirty = true;
    QString m_title;
};

}  // namespace tessaro
