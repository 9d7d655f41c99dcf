#include "view/viewers/colormaps/editor/ColorDialog.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "structure/fields/VolumeField.h"
#include "view/vars/TVFColorSettings.h"
#include "view/view3d/GLWidget.h"
#include "view/viewers/colormaps/widgets/HistogramEditor.h"
#include "view/viewers/raycast/RcScalarKernel.h"
#include "view/viewers/raycast/drawable/RcInterface.h"
#include "gui/widgets/LineDoubleSliderBox.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

const QString userDefined = QStringLiteral("User-Defined");

QColor fromFractions(const std::array<float, 3>& c)
{
    const auto channel = [](float v) { return std::clamp(int(std::lround(v * 255.0f)), 0, 255); };
    return QColor(channel(c[0]), channel(c[1]), channel(c[2]));
}

std::array<float, 3> fractionsOf(const ColorDialogNibble& n)
{
    return {n.red, n.green, n.blue};
}

}  // namespace

std::array<QColor, 32> colorBarSteps(const std::vector<ColorControlPoint>& points)
{
    std::array<QColor, 32> steps;
    steps.fill(QColor(0, 0, 0));
    if (points.empty())
        return steps;
    const int n = int(points.size());
    const auto channel = [](double v) { return std::clamp(int(std::lround(255.0 * v)), 0, 255); };
    for (int s = 0; s < 32; ++s) {
        const int sample = ColorDialog::step * s + 8;
        int i = n - 1;
        for (int k = 0; k + 1 < n; ++k)
            if (points[std::size_t(k)].x > ColorDialog::step * s + 3) {
                i = k;
                break;
            }
        // Before the first point, or a pair at one place at the end: no
        // segment to blend over, the point's own colour.
        if (i == 0 || points[std::size_t(i)].x == points[std::size_t(i - 1)].x) {
            steps[std::size_t(s)] = points[std::size_t(i)].color;
            continue;
        }
        const QColor& a = points[std::size_t(i - 1)].color;
        const QColor& b = points[std::size_t(i)].color;
        const double w = double(sample - points[std::size_t(i - 1)].x) /
                         double(points[std::size_t(i)].x - points[std::size_t(i - 1)].x);
        steps[std::size_t(s)] = QColor(channel(a.redF() + w * (b.redF() - a.redF())),
                                       channel(a.greenF() + w * (b.greenF() - a.greenF())),
                                       channel(a.blueF() + w * (b.blueF() - a.blueF())));
    }
    return steps;
}

ColorDialogNibble::ColorDialogNibble(ColorDialog* dialog, float r, float g, float b)
    : QWidget(dialog),
      x(0),
      y(-ColorDialog::barHeight),
      opacity(1.0f),
      m_dialog(dialog)
{
    setFixedSize(7, 7);
    setColor(r, g, b);
}

void ColorDialogNibble::setColor(float r, float g, float b)
{
    red = r;
    green = g;
    blue = b;
    color = fromFractions({r, g, b});
}

void ColorDialogNibble::setColor(const QColor& chosen)
{
    setColor(float(chosen.red()) / 255.0f, float(chosen.green()) / 255.0f, float(chosen.blue()) / 255.0f);
}

void ColorDialogNibble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ColorDialogNibble::mousePressEvent(QMouseEvent* event)
{
    if (!m_dialog->isEditable())
        return;
    if (event->button() == Qt::RightButton) {
        const QColor chosen = m_dialog->chooseColor(color);
        if (chosen.isValid()) {
            setColor(chosen);
            update();
            m_dialog->update();
        }
    } else if (event->button() == Qt::MiddleButton) {
        m_dialog->removeNibble(this);
    }
    // A left press is kept here, not passed on to the bar: the moves that
    // follow drag this point.
}

void ColorDialogNibble::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::LeftButton)
        m_dialog->dragNibble(mapTo(m_dialog, event->position().toPoint()), this);
}

void ColorDialogNibble::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::LeftButton)
        m_dialog->update();
}

ColorDialog::ColorDialog(QObject* owner, TVFColorSettings& settings, QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(), false, false), m_settings(settings), m_owner(owner), m_mode(1)
{
    init();
}

ColorDialog::ColorDialog(TVFColorSettings& settings, QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(), false, false), m_settings(settings), m_owner(nullptr), m_mode(2)
{
    init();
}

ColorDialog::~ColorDialog()
{
    clearNibbles();
}

void ColorDialog::init()
{
    setWindowTitle(QStringLiteral("Color Map"));
    createButtons();
    loadCurrentSettings();
    connect(&m_settings, &TVFColorSettings::vfColorsChanged, this, &ColorDialog::slotColorsChanged);
    slotColorsChanged();
}

QString ColorDialog::commandName()
{
    return m_settings.key();
}

QLayout* ColorDialog::buildWidgets()
{
    auto* outer = new QGridLayout;
    // The label keeps the place of the canvas, which the dialog paints
    // itself: the inputs go below the bar and the last value is not cut.
    m_canvas = new QLabel(this);
    m_canvas->setMinimumSize(barWidth + 90, barHeight + 110);
    outer->addWidget(m_canvas, 0, 0);
    auto* inner = new QGridLayout;
    rangeBox = new LinkedLineDoubleSliderBox(QStringLiteral("Lower Value"), QStringLiteral("Upper Value"), inner, 0, 0,
                                             0.0, false, this, true);
    // The tick values follow the range.
    connect(rangeBox, &LinkedLineDoubleSliderBox::signalValueChanged, this, qOverload<>(&QWidget::update));
    minimumLabel = new QLabel(this);
    maximumLabel = new QLabel(this);
    lowerUnitLabel = new QLabel(this);
    upperUnitLabel = new QLabel(this);
    inner->addWidget(minimumLabel, 0, 2);
    inner->addWidget(maximumLabel, 1, 2);
    inner->addWidget(lowerUnitLabel, 0, 3);
    inner->addWidget(upperUnitLabel, 1, 3);
    inner->addWidget(new QLabel(QStringLiteral("Color Scheme"), this), 2, 0);
    schemeBox = new QComboBox(this);
    schemeBox->addItem(userDefined);
    SettingsMap& current = SettingsStore::instance().current;
    current.resetPrefix();
    schemeBox->addItems(current.getStringList(m_settings.key() + QStringLiteral(":Presets")));
    inner->addWidget(schemeBox, 2, 1);
    connect(schemeBox, &QComboBox::currentTextChanged, this, &ColorDialog::slotSchemeChanged);
    outer->addLayout(inner, 1, 0);
    return outer;
}

std::vector<ColorControlPoint> ColorDialog::controlPoints() const
{
    std::vector<ColorControlPoint> points;
    for (const ColorDialogNibble* n : m_nibbles)
        points.push_back({n->x, QColor::fromRgbF(n->red, n->green, n->blue)});
    return points;
}

void ColorDialog::clearNibbles()
{
    for (ColorDialogNibble* n : m_nibbles)
        delete n;
    m_nibbles.clear();
    endDrag();
}

ColorDialogNibble* ColorDialog::addNibble(int index, int x, int y, const std::array<float, 3>& rgb)
{
    auto* n = new ColorDialogNibble(this, rgb[0], rgb[1], rgb[2]);
    n->x = x;
    n->y = y;
    m_nibbles.insert(m_nibbles.begin() + index, n);
    placeNibble(n);
    n->show();
    return n;
}

void ColorDialog::placeNibble(ColorDialogNibble* nibble)
{
    // The marker's centre is the point.
    nibble->move(barLeft + nibble->x - 3, barBottom + nibble->y - 2);
}

void ColorDialog::nibbleFromTable()
{
    // Up to 33 entries of the table spread over the bar, at the heights of
    // their opacities (opaque where the map has none), so that OK keeps
    // what the map showed. Every point carries its value above the bar, and
    // points a step apart would write their values over each other: an
    // entry that the blend of its kept neighbours gives within a few 8-bit
    // steps is left out, and so is one closer to the last kept point than a
    // value is wide (the blend then stands in for it).
    clearNibbles();
    const auto& table = m_settings.colors();
    const auto& alphas = m_settings.alphas();
    const int size = int(table.size());
    const int n = std::min(size, maxNibbles);
    struct Sample
    {
        int x;
        std::array<float, 4> rgba;
    };
    std::vector<Sample> samples;
    for (int i = 0; i < n; ++i) {
        const std::size_t entry = std::size_t(n == 1 ? 0 : i * (size - 1) / (n - 1));
        const float alpha = alphas.size() == table.size() ? alphas[entry] : 1.0f;
        samples.push_back(
            {n == 1 ? 0 : i * barWidth / (n - 1), {table[entry][0], table[entry][1], table[entry][2], alpha}});
    }
    constexpr float tolerance = 4.0f / 255.0f;
    // Whether the line from sample a to sample b passes every sample between
    // them within the tolerance.
    const auto spans = [&samples](std::size_t a, std::size_t b) {
        for (std::size_t k = a + 1; k < b; ++k) {
            const float f = float(samples[k].x - samples[a].x) / float(samples[b].x - samples[a].x);
            for (std::size_t c = 0; c < 4; ++c) {
                const float blend = samples[a].rgba[c] + (samples[b].rgba[c] - samples[a].rgba[c]) * f;
                if (std::abs(blend - samples[k].rgba[c]) > tolerance)
                    return false;
            }
        }
        return true;
    };
    const int apart = fontMetrics().horizontalAdvance(QStringLiteral("-0.0000e+00")) + 4;
    const auto crowds = [&samples, apart](std::size_t a, std::size_t b) {
        return samples[b].x - samples[a].x < apart;
    };
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool last = i + 1 == samples.size();
        if (!kept.empty() && !last && (spans(kept.back(), i + 1) || crowds(kept.back(), i)))
            continue;
        if (last && kept.size() > 1 && crowds(kept.back(), i))
            kept.pop_back();
        kept.push_back(i);
    }
    int index = 0;
    for (std::size_t i : kept) {
        const Sample& sample = samples[i];
        const int y = std::clamp(-int(std::lround(sample.rgba[3] * float(barHeight))), -barHeight, 0);
        addNibble(index++, sample.x, y, {sample.rgba[0], sample.rgba[1], sample.rgba[2]});
    }
}

void ColorDialog::loadNibbles(SettingsMap& map)
{
    clearNibbles();
    const int count = std::clamp(map.getInt(QStringLiteral("NumberOfNibbles")), 0, maxNibbles);
    for (int i = 0; i < count; ++i) {
        const auto channel = [&map, i](const char* key) {
            return std::clamp(float(map.getDouble(QLatin1String(key) + QString::number(i))), 0.0f, 1.0f);
        };
        const std::array<float, 3> color{channel("NibbleColorR"), channel("NibbleColorG"), channel("NibbleColorB")};
        const int x = std::clamp(map.getInt(QStringLiteral("NibblePositionX%1").arg(i)), 0, barWidth);
        const int y = std::clamp(map.getInt(QStringLiteral("NibblePositionY%1").arg(i)), -barHeight, 0);
        ColorDialogNibble* n = addNibble(i, x, y, color);
        n->opacity = 1.0f;
    }
    // Points are kept in order of place.
    std::stable_sort(m_nibbles.begin(), m_nibbles.end(),
                     [](const ColorDialogNibble* a, const ColorDialogNibble* b) { return a->x < b->x; });
    if (map.contains(QStringLiteral("LowerThreshold")) && map.contains(QStringLiteral("UpperThreshold"))) {
        const QSignalBlocker blocker(rangeBox);
        rangeBox->setValues(map.getDouble(QStringLiteral("LowerThreshold")),
                            map.getDouble(QStringLiteral("UpperThreshold")));
    }
    update();
}

bool ColorDialog::readFromMap(SettingsMap& map)
{
    // A listed preset is read from its file and shown read-only; anything
    // else is the user's own points.
    const QString scheme = map.getString(QStringLiteral("Scheme"));
    const int preset = map.contains(QStringLiteral("Scheme")) ? schemeBox->findText(scheme, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
    if (preset > 0) {
        SettingsMap file;
        if (file.readFile(getInstallationFolder() + QStringLiteral("/Configurations/") + scheme + QStringLiteral(".tps"))) {
            if (file.contains(commandName()))
                file.push(commandName());
            loadNibbles(file);
        }
        const QSignalBlocker blocker(schemeBox);
        schemeBox->setCurrentIndex(preset);
        m_editable = false;
    } else {
        if (map.contains(QStringLiteral("NumberOfNibbles")) && map.getInt(QStringLiteral("NumberOfNibbles")) > 0)
            loadNibbles(map);
        else
            nibbleFromTable();
        const QSignalBlocker blocker(schemeBox);
        schemeBox->setCurrentIndex(0);
        m_editable = true;
    }
    const double lower = map.contains(QStringLiteral("LowerThreshold"))
                             ? map.getDouble(QStringLiteral("LowerThreshold"))
                             : m_settings.lowerThreshold();
    const double upper = map.contains(QStringLiteral("UpperThreshold"))
                             ? map.getDouble(QStringLiteral("UpperThreshold"))
                             : m_settings.upperThreshold();
    {
        const QSignalBlocker blocker(rangeBox);
        rangeBox->setValues(lower, upper);
    }
    update();
    return true;
}

bool ColorDialog::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Scheme"), schemeBox->currentText());
    map.put(QStringLiteral("NumberOfNibbles"), int(m_nibbles.size()));
    for (std::size_t i = 0; i < m_nibbles.size(); ++i) {
        const ColorDialogNibble* n = m_nibbles[i];
        const QString index = QString::number(i);
        map.put(QStringLiteral("NibbleColorR") + index, double(n->red));
        map.put(QStringLiteral("NibbleColorG") + index, double(n->green));
        map.put(QStringLiteral("NibbleColorB") + index, double(n->blue));
        map.put(QStringLiteral("NibblePositionX") + index, n->x);
        map.put(QStringLiteral("NibblePositionY") + index, n->y);
    }
    map.put(QStringLiteral("UpperThreshold"), rangeBox->upperBox()->value());
    map.put(QStringLiteral("LowerThreshold"), rangeBox->lowerBox()->value());
    return true;
}

bool ColorDialog::applySettings()
{
    // The framework has just stored the points under the map's key. They are
    // read back in their own form even where colour-list keys stand beside
    // them, so that OK always gives the map the points shown.
    m_busy = true;
    SettingsMap& current = SettingsStore::instance().current;
    current.resetPrefix();
    current.push(m_settings.key());
    try {
        m_settings.readColorMap(current, TVFColorSettings::colorListVersion - 1);
    } catch (...) {
        current.pop(m_settings.key());
        m_busy = false;
        throw;
    }
    current.pop(m_settings.key());
    m_busy = false;
    if (GLWidget* view = GLWidget::existingInstance())
        view->update();
    update();
    return true;
}

void ColorDialog::slotColorsChanged()
{
    if (m_busy)
        return;
    const double lower = m_settings.lowerThreshold();
    const double upper = m_settings.upperThreshold();
    {
        const QSignalBlocker blocker(rangeBox);
        rangeBox->setValues(lower, upper);
    }
    const VarField& shown = rcInterfaceVars().colorField;
    const VolumeField* field = shown.components().empty() ? nullptr : shown.components().front();
    if (field) {
        const QString unit = QStringLiteral(" [") + field->getUnit() + QStringLiteral("]");
        lowerUnitLabel->setText(unit);
        upperUnitLabel->setText(unit);
        minimumLabel->setText(QString::number(double(field->min), 'e', 5));
        maximumLabel->setText(QString::number(double(field->max), 'e', 5));
    } else {
        for (QLabel* label : {minimumLabel, maximumLabel, lowerUnitLabel, upperUnitLabel})
            label->clear();
    }
    SettingsMap& current = SettingsStore::instance().current;
    current.resetPrefix();
    current.put(m_settings.key() + QStringLiteral(":UpperThreshold"), upper);
    current.put(m_settings.key() + QStringLiteral(":LowerThreshold"), lower);
    update();
}

void ColorDialog::slotSchemeChanged(QString)
{
    SettingsMap map;
    writeToMap(map);
    readFromMap(map);
}

int ColorDialog::segmentAt(int x) const
{
    for (std::size_t i = 1; i < m_nibbles.size(); ++i)
        if (m_nibbles[i - 1]->x < x && x < m_nibbles[i]->x)
            return int(i);
    return -1;
}

bool ColorDialog::insertNibblePair(int x)
{
    if (!m_editable || int(m_nibbles.size()) + 2 > maxNibbles)
        return false;
    const int i = segmentAt(x);
    if (i < 0)
        return false;
    // Snapped to the steps; a remainder above half a step rounds up.
    const int snapped = x % step <= 7 ? x - x % step : x - x % step + step;
    const ColorDialogNibble* left = m_nibbles[std::size_t(i - 1)];
    const ColorDialogNibble* right = m_nibbles[std::size_t(i)];
    const std::array<float, 3> leftColor = fractionsOf(*left);
    const std::array<float, 3> rightColor = fractionsOf(*right);
    const int leftY = left->y;
    const int rightY = right->y;
    addNibble(i, snapped, leftY, leftColor);
    addNibble(i + 1, snapped, rightY, rightColor);
    update();
    return true;
}

void ColorDialog::removeNibble(ColorDialogNibble* nibble)
{
    const auto found = std::find(m_nibbles.begin(), m_nibbles.end(), nibble);
    if (!m_editable || found == m_nibbles.end() || found == m_nibbles.begin() || found + 1 == m_nibbles.end())
        return;
    m_nibbles.erase(found);
    endDrag();
    nibble->deleteLater();
    nibble->hide();
    update();
}

void ColorDialog::setSegmentColor(int x, const QColor& color)
{
    const int i = segmentAt(x);
    if (!m_editable || i < 0 || !color.isValid())
        return;
    m_nibbles[std::size_t(i - 1)]->setColor(color);
    m_nibbles[std::size_t(i)]->setColor(color);
    m_nibbles[std::size_t(i - 1)]->update();
    m_nibbles[std::size_t(i)]->update();
    update();
}

void ColorDialog::pickSegmentColor(int x)
{
    if (!m_editable || segmentAt(x) < 0)
        return;
    setSegmentColor(x, chooseColor(Qt::white));
}

QColor ColorDialog::chooseColor(const QColor& initial)
{
    return QColorDialog::getColor(initial, this, QStringLiteral("color dialog"));
}

bool ColorDialog::grabAt(int x, int y)
{
    endDrag();
    if (!m_editable)
        return false;
    const int n = int(m_nibbles.size());
    for (int i = 1; i + 1 < n; ++i)
        if (std::abs(m_nibbles[std::size_t(i)]->x - x) <= 3) {
            m_selected = i;
            m_pointGrabbed = true;
            break;
        }
    if (m_selected < 0)
        for (int i = 1; i < n; ++i)
            if (m_nibbles[std::size_t(i - 1)]->x - 3 < x && x < m_nibbles[std::size_t(i)]->x - 3) {
                m_selected = i;
                break;
            }
    m_dragging = m_selected >= 0;
    m_lastX = x;
    m_lastY = y;
    return m_dragging;
}

void ColorDialog::endDrag()
{
    m_dragging = false;
    m_pointGrabbed = false;
    m_selected = -1;
}

void ColorDialog::stepTowards(int index, int x)
{
    ColorDialogNibble* n = m_nibbles[std::size_t(index)];
    const bool first = index == 0;
    const bool last = index + 1 == int(m_nibbles.size());
    // One step per move, never past a neighbour.
    if (x > n->x + step / 2 && !last && n->x + step <= m_nibbles[std::size_t(index + 1)]->x)
        n->x += step;
    else if (x < n->x - step / 2 && !first && n->x - step >= m_nibbles[std::size_t(index - 1)]->x)
        n->x -= step;
}

namespace {

// Heights snap down (towards the opaque top) to steps of 4 pixels.
int snapHeight(int y)
{
    return int(std::floor(double(y) / 4.0)) * 4;
}

}  // namespace

void ColorDialog::dragNibble(const QPoint& pos, ColorDialogNibble* nibble)
{
    const auto found = std::find(m_nibbles.begin(), m_nibbles.end(), nibble);
    if (!m_editable || found == m_nibbles.end())
        return;
    const int index = int(found - m_nibbles.begin());
    const QPoint p = pos - QPoint(barLeft, barTop);
    if (index > 0 && index + 1 < int(m_nibbles.size()))
        stepTowards(index, std::min(p.x(), barWidth));
    nibble->y = snapHeight(std::clamp(p.y() - barHeight, -barHeight, 0));
    nibble->opacity = float(-nibble->y) / float(barHeight);
    placeNibble(nibble);
    update();
}

void ColorDialog::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint() - QPoint(barLeft, barTop);
    if (!m_editable || p.x() < 0 || p.x() > barWidth || p.y() < 0 || p.y() > barHeight) {
        TDialog::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        insertNibblePair(p.x());
    } else if (event->button() == Qt::RightButton) {
        pickSegmentColor(p.x());
    } else if (event->button() == Qt::LeftButton) {
        grabAt(p.x(), p.y());
    }
    update();
}

void ColorDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !m_editable || m_selected < 0 || m_selected >= int(m_nibbles.size()))
        return;
    const QPoint p = event->position().toPoint() - QPoint(barLeft, barTop);
    if (m_pointGrabbed) {
        stepTowards(m_selected, p.x());
        placeNibble(m_nibbles[std::size_t(m_selected)]);
    } else {
        // Both ends of the segment follow the mouse up and down.
        const int dy = p.y() - m_lastY;
        for (ColorDialogNibble* n : {m_nibbles[std::size_t(m_selected - 1)], m_nibbles[std::size_t(m_selected)]}) {
            n->y = std::clamp(n->y + dy, -barHeight, 0);
            n->opacity = float(-n->y) / float(barHeight);
            placeNibble(n);
        }
    }
    m_lastX = p.x();
    m_lastY = p.y();
    update();
}

void ColorDialog::mouseReleaseEvent(QMouseEvent*)
{
    if (m_dragging && !m_pointGrabbed && m_selected > 0 && m_selected < int(m_nibbles.size()))
        for (ColorDialogNibble* n : {m_nibbles[std::size_t(m_selected - 1)], m_nibbles[std::size_t(m_selected)]}) {
            n->y = snapHeight(n->y);
            n->opacity = float(-n->y) / float(barHeight);
            placeNibble(n);
        }
    endDrag();
    update();
}

void ColorDialog::paintEvent(QPaintEvent* event)
{
    TDialog::paintEvent(event);
    if (m_picture.isNull())
        m_picture = QPixmap(barWidth + 90, barHeight + 110);
    m_picture.fill(QColor(240, 240, 240));
    {
        QPainter canvas(&m_picture);
        drawcolorBar(canvas);
    }
    // The rows above hold nothing of the bar; the framework's own paint
    // stays visible there.
    const int top = 75;
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, top), m_picture, QRect(0, top, m_picture.width(), m_picture.height() - top));
}

void ColorDialog::drawcolorBar(QPainter& painter)
{
    if (m_nibbles.empty()) {
        logMessage("ColorDialog::drawcolorBar : 0 nibbles. (name: %s)\n", qPrintable(m_settings.key()));
        return;
    }
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(barLeft, barTop, barWidth, barHeight);
    const char* scale[] = {"1.00", "0.75", "0.50", "0.25", "0.00"};
    for (int k = 0; k < 5; ++k)
        painter.drawText(QPoint(barLeft - 36, barTop + 6 + k * barHeight / 4), QLatin1String(scale[k]));

    const std::array<QColor, 32> steps = colorBarSteps(controlPoints());
    for (int s = 0; s < 32; ++s)
        painter.fillRect(barLeft + step * s, barTop, step, barHeight, steps[std::size_t(s)]);

    QPolygon curve;
    for (const ColorDialogNibble* n : m_nibbles)
        curve << QPoint(barLeft + n->x + 1, barBottom + 1 + n->y);
    painter.setPen(QPen(QColor(0, 0, 140), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawPolyline(curve);

    const double lower = rangeBox->lowerBox()->value();
    const double upper = rangeBox->upperBox()->value();
    const int last = m_nibbles.back()->x;
    painter.setPen(Qt::black);
    for (const ColorDialogNibble* n : m_nibbles) {
        painter.drawLine(barLeft + n->x, barTop, barLeft + n->x, barTop - 5);
        // All points at 0 leave no span to spread the range over.
        const double value = last > 0 ? lower + n->x * (upper - lower) / last : lower;
        const QString text = QString::number(value, 'e', 4);
        painter.drawText(QPoint(barLeft + n->x - 4 * int(text.size()), barTop - 10), text);
    }
}

}  // namespace tessaro
