#include "view/viewers/colormaps/editor/ColorDialog.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "view/vars/TVFColorSettings.h"
#include "view/view3d/GLWidget.h"
#include "view/vars/LabColor.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

const QString userDefined = QStringLiteral("User-Defined");

QString number(double value)
{
    return QString::number(value, 'g', 10);
}

std::array<float, 3> fractions(const QColor& c)
{
    return {float(c.red()) / 255.0f, float(c.green()) / 255.0f, float(c.blue()) / 255.0f};
}

QColor fromFractions(const std::array<float, 3>& c)
{
    const auto channel = [](float v) { return std::clamp(int(std::lround(v * 255.0f)), 0, 255); };
    return QColor(channel(c[0]), channel(c[1]), channel(c[2]));
}

}  // namespace

std::vector<std::array<float, 3>> colorTableFromControlPoints(const std::vector<ColorControlPoint>& points,
                                                              int size)
{
    std::vector<std::array<float, 3>> table;
    if (points.empty() || size <= 0)
        return table;
    const int first = points.front().x;
    const int last = points.back().x;
    for (int k = 0; k < size; ++k) {
        // Integer places, as the editor spreads a table over the bar.
        const int x = size == 1 ? first : first + (last - first) * k / (size - 1);
        // The segment whose right point is the first at or beyond x.
        std::size_t i = 0;
        while (i + 1 < points.size() && points[i].x < x)
            ++i;
        if (i == 0 || points[i].x == x || points[i].x == points[i - 1].x) {
            table.push_back(fractions(points[i].color));
            continue;
        }
        const ColorControlPoint& a = points[i - 1];
        const ColorControlPoint& b = points[i];
        const double t = double(x - a.x) / double(b.x - a.x);
        const std::array<double, 3> la = colorToLab(a.color);
        const std::array<double, 3> lb = colorToLab(b.color);
        table.push_back(fractions(labToColor(la[0] + t * (lb[0] - la[0]), la[1] + t * (lb[1] - la[1]),
                                             la[2] + t * (lb[2] - la[2]))));
    }
    return table;
}

ColorDialogNibble::ColorDialogNibble(ColorDialog* dialog, int r, int g, int b)
    : QWidget(dialog),
      x(0),
      y(-ColorDialog::barHeight),
      color(r, g, b),
      opacity(1.0f),
      m_dialog(dialog)
{
    setFixedSize(7, 7);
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
            color = chosen;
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
    m_canvas = new QLabel(this);
    m_canvas->setMinimumSize(barWidth + 50, barTop);
    outer->addWidget(m_canvas, 0, 0);
    auto* inner = new QGridLayout;
    const auto edit = [this]() {
        auto* line = new QLineEdit(this);
        auto* validator = new QDoubleValidator(line);
        validator->setLocale(QLocale::c());
        line->setValidator(validator);
        connect(line, &QLineEdit::editingFinished, this, qOverload<>(&QWidget::update));
        return line;
    };
    inner->addWidget(new QLabel(QStringLiteral("Lower Value"), this), 0, 0);
    lowerEdit = edit();
    inner->addWidget(lowerEdit, 0, 1);
    inner->addWidget(new QLabel(QStringLiteral("Upper Value"), this), 1, 0);
    upperEdit = edit();
    inner->addWidget(upperEdit, 1, 1);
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
        points.push_back({n->x, n->color});
    return points;
}

void ColorDialog::clearNibbles()
{
    for (ColorDialogNibble* n : m_nibbles)
        delete n;
    m_nibbles.clear();
    endDrag();
}

ColorDialogNibble* ColorDialog::addNibble(int index, int x, int y, const QColor& color)
{
    auto* n = new ColorDialogNibble(this, color.red(), color.green(), color.blue());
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
    // what the map showed.
    clearNibbles();
    const auto& table = m_settings.colors();
    const auto& alphas = m_settings.alphas();
    const int size = int(table.size());
    const int n = std::min(size, maxNibbles);
    for (int i = 0; i < n; ++i) {
        const std::size_t entry = std::size_t(n == 1 ? 0 : i * (size - 1) / (n - 1));
        const float alpha = alphas.size() == table.size() ? alphas[entry] : 1.0f;
        const int y = std::clamp(-int(std::lround(alpha * float(barHeight))), -barHeight, 0);
        addNibble(i, n == 1 ? 0 : i * barWidth / (n - 1), y, fromFractions(table[entry]));
    }
}

void ColorDialog::loadNibbles(SettingsMap& map)
{
    clearNibbles();
    const int count = std::clamp(map.getInt(QStringLiteral("NumberOfNibbles")), 0, maxNibbles);
    for (int i = 0; i < count; ++i) {
        const auto channel = [&map, i](const char* key) {
            return std::clamp(int(std::lround(map.getDouble(QLatin1String(key) + QString::number(i)) * 255.0)), 0,
                              255);
        };
        const QColor color(channel("NibbleColorR"), channel("NibbleColorG"), channel("NibbleColorB"));
        const int x = std::clamp(map.getInt(QStringLiteral("NibblePositionX%1").arg(i)), 0, barWidth);
        const int y = std::clamp(map.getInt(QStringLiteral("NibblePositionY%1").arg(i)), -barHeight, 0);
        ColorDialogNibble* n = addNibble(i, x, y, color);
        n->opacity = 1.0f;
    }
    // Points are kept in order of place.
    std::stable_sort(m_nibbles.begin(), m_nibbles.end(),
                     [](const ColorDialogNibble* a, const ColorDialogNibble* b) { return a->x < b->x; });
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
    lowerEdit->setText(number(lower));
    upperEdit->setText(number(upper));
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
        map.put(QStringLiteral("NibbleColorR") + index, n->color.redF());
        map.put(QStringLiteral("NibbleColorG") + index, n->color.greenF());
        map.put(QStringLiteral("NibbleColorB") + index, n->color.blueF());
        map.put(QStringLiteral("NibblePositionX") + index, n->x);
        map.put(QStringLiteral("NibblePositionY") + index, n->y);
    }
    map.put(QStringLiteral("UpperThreshold"), QLocale::c().toDouble(upperEdit->text()));
    map.put(QStringLiteral("LowerThreshold"), QLocale::c().toDouble(lowerEdit->text()));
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
    lowerEdit->setText(number(m_settings.lowerThreshold()));
    upperEdit->setText(number(m_settings.upperThreshold()));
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
    const QColor leftColor = left->color;
    const QColor rightColor = right->color;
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
    m_nibbles[std::size_t(i - 1)]->color = color;
    m_nibbles[std::size_t(i)]->color = color;
    m_nibbles[std::size_t(i - 1)]->update();
    m_nibbles[std::size_t(i)]->update();
    update();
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
        if (segmentAt(p.x()) >= 0)
            setSegmentColor(p.x(), chooseColor(Qt::white));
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
    if (m_nibbles.empty())
        return;
    QPainter painter(this);
    // The bar shows the table the map would take.
    const auto table = colorTableFromControlPoints(controlPoints(), 32);
    const int width = barWidth / int(table.size());
    for (std::size_t s = 0; s < table.size(); ++s)
        painter.fillRect(barLeft + int(s) * width, barTop, width, barHeight, fromFractions(table[s]));
    painter.setPen(Qt::black);
    painter.drawRect(barLeft, barTop, barWidth, barHeight);
    const double lower = QLocale::c().toDouble(lowerEdit->text());
    const double upper = QLocale::c().toDouble(upperEdit->text());
    const int last = std::max(1, m_nibbles.back()->x);
    for (const ColorDialogNibble* n : m_nibbles)
        painter.drawLine(barLeft + n->x, barTop, barLeft + n->x, barTop - 5);
    // Values at the two ends only: inner labels would overlap.
    for (const ColorDialogNibble* n : {m_nibbles.front(), m_nibbles.back()}) {
        const QString text = QString::number(lower + n->x * (upper - lower) / last, 'e', 4);
        painter.drawText(barLeft + n->x - 4 * int(text.size()), barTop - 10, text);
    }
}


}  // namespace tessaro
