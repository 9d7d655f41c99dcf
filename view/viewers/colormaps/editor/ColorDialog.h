#pragma once

#include "gui/dialogs/TDialog.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QPainter;

namespace tessaro {

class ColorDialog;
class LinkedLineDoubleSliderBox;
class TVFColorSettings;

// One control point of the colour-map editor: a 7 x 7 marker on the bar.
// x is the place along the bar (0..480), y the vertical place above the bar
// bottom, -64 (opaque, the bar top) to 0; its opacity is -y / 64. The
// colour is kept in fractions as stored, so that writing the points back
// gives the values read; color is what the marker shows.
class ColorDialogNibble : public QWidget
{
    Q_OBJECT

public:
    ColorDialogNibble(ColorDialog* dialog, float r, float g, float b);

    // Fractions 0..1; the shown colour is each rounded to 8 bits.
    void setColor(float r, float g, float b);
    // A chosen colour: each channel / 255.
    void setColor(const QColor& chosen);

    int x = 0;
    int y = 0;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    QColor color;
    float opacity = 1.0f;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ColorDialog* m_dialog;
};

// A control point as the colour table is made from it: place along the bar
// (0..480) and colour.
struct ColorControlPoint
{
    int x;
    QColor color;
};

// The 32 colour steps of the editor's bar, each 15 pixels wide: step s
// takes its colour at 15 s + 8, blended in RGB between the first point whose
// place exceeds 15 s + 3 (the last when none does) and the point before it.
// Points are in order of place; none gives black steps.
std::array<QColor, 32> colorBarSteps(const std::vector<ColorControlPoint>& points);

// "Color Map": edits a colour map as a row of control points on a bar of
// 480 x 64 pixels and its value range. The scheme box offers the presets
// listed under the map's key and ":Presets", read from
// "Configurations/<name>.tps" of the installation and shown read-only. OK and Apply write the points under
// the map's key and let the map take them. Middle click on the bar inserts a
// pair of points (a sharp change), right click recolours a segment; a left
// drag on the bar moves an inner point in steps of 15 pixels or, between
// points, lifts or lowers both ends of the segment (their opacity). A point
// dragged by its marker moves sideways and to the mouse's height; on a point
// the right button recolours it and the middle button removes it.
class ColorDialog : public TDialog
{
    Q_OBJECT

public:
    // Mode 1: the map of an owner (a field renderer state or a colour bar
    // owner), remembered.
    ColorDialog(QObject* owner, TVFColorSettings& settings, QWidget* parent = nullptr);
    // Mode 2: a map without owner.
    explicit ColorDialog(TVFColorSettings& settings, QWidget* parent = nullptr);
    ~ColorDialog() override;

    static constexpr int barWidth = 480;
    static constexpr int barHeight = 64;
    static constexpr int step = 15;
    static constexpr int maxNibbles = 33;
    // Where the bar sits in the dialog.
    static constexpr int barLeft = 45;
    static constexpr int barTop = 100;
    static constexpr int barBottom = 163;

    int mode() const { return m_mode; }
    // False while a preset is shown: the points cannot be edited.
    bool isEditable() const { return m_editable; }
    QObject* owner() const { return m_owner; }
    TVFColorSettings& settings() const { return m_settings; }
    const std::vector<ColorDialogNibble*>& nibbles() const { return m_nibbles; }
    std::vector<ColorControlPoint> controlPoints() const;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // The map takes the control points and the range; the views redraw.
    bool applySettings() override;

    // Inserts two points at x snapped to the 15-pixel steps between the
    // points around it; false when refused (33 points, or no segment).
    bool insertNibblePair(int x);
    // Only inner points are removed.
    void removeNibble(ColorDialogNibble* nibble);
    // Gives both ends of the segment around x the colour.
    void setSegmentColor(int x, const QColor& color);
    // Asks the colour chooser (white to start with) for the segment around x;
    // a cancelled choice changes nothing.
    void pickSegmentColor(int x);
    // Index of the segment (its right point) strictly around x, or -1.
    int segmentAt(int x) const;
    // A left press at (x, y) relative to the bar's top-left corner: an inner
    // point within 3 pixels of x is grabbed, else the segment i with
    // x(i-1) - 3 < x < x(i) - 3; either starts a drag. False when nothing is
    // grabbed.
    bool grabAt(int x, int y);
    // A point's marker dragged to pos (dialog coordinates): an inner point
    // steps sideways, every point takes the mouse's height in steps of 4.
    void dragNibble(const QPoint& pos, ColorDialogNibble* nibble);
    // The grabbed point or segment: its index (the segment's right point),
    // -1 while nothing is dragged.
    int selectedIndex() const { return m_dragging ? m_selected : -1; }
    bool isPointGrabbed() const { return m_pointGrabbed; }

    // Paints the bar, its opacity scale, the opacity curve through the
    // points and each point's tick with its data value over the range box's
    // range, in dialog coordinates. Without points it logs so and draws
    // nothing.
    void drawcolorBar(QPainter& painter);

    LinkedLineDoubleSliderBox* rangeBox = nullptr;
    // The shown field's minimum and maximum and its unit, beside the range.
    QLabel* minimumLabel = nullptr;
    QLabel* maximumLabel = nullptr;
    QLabel* lowerUnitLabel = nullptr;
    QLabel* upperUnitLabel = nullptr;
    QComboBox* schemeBox = nullptr;

public slots:
    void slotColorsChanged();
    void slotSchemeChanged(QString scheme);

protected:
    QLayout* buildWidgets() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class ColorDialogNibble;
    void init();
    void clearNibbles();
    ColorDialogNibble* addNibble(int index, int x, int y, const std::array<float, 3>& rgb);
    void placeNibble(ColorDialogNibble* nibble);
    void loadNibbles(SettingsMap& map);
    void nibbleFromTable();
    QColor chooseColor(const QColor& initial);
    void stepTowards(int index, int x);
    void endDrag();

    TVFColorSettings& m_settings;
    QObject* m_owner;
    int m_mode;
    QString m_name;
    bool m_cleared = false;
    int m_selected = -1;
    bool m_busy = false;
    bool m_editable = true;
    bool m_dragging = false;
    bool m_pointGrabbed = false;
    int m_lastX = 0;
    int m_lastY = 0;
    std::vector<ColorDialogNibble*> m_nibbles;
    QLabel* m_canvas = nullptr;
    // The bar is drawn off screen, then shown from row 75 down.
    QPixmap m_picture;
};

// The colour-map dialog (ColorMapDialog) of the contour view and of the
// ray-cast scalar page, owned by the caller: the contour view's map without
// the transparency section, any other map with it.
QDialog* newColorDialog(TVFColorSettings& state, QWidget* parent);

}  // namespace tessaro
