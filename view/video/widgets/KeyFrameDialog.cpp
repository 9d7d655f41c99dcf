/*
 * Presents a copy of the key frames as a table, one row per frame and one column per entry of
 * frameColumns. That array drives the headers, the path each cell is read from, the widget a cell
 * gets and the way clickedOk() writes it back. deleteFrame() and copyFrame() change the list
 * itself, then renew the spin ranges and refill the table from it, so the cells show stored values
 * again. The user counts frames from 1, the list from 0.
 */
#include "view/video/widgets/KeyFrameDialog.h"

#include "core/startup/MessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <iterator>

namespace tessaro {

namespace {

enum class Stored { No, Number, Integer, ClipPair };

struct FrameColumn
{
    const char* header;
    // A null pointer puts the key at the top level of the frame, outside "RendererData".
    const char* block;  // inside "RendererData"; empty for the block itself
    const char* key;
    // True gives a disabled false/true box instead of a line edit; the cast in clickedOk() then
    // finds no QLineEdit and skips the cell.
    bool combo;
    Stored stored;
};

// Column 0 is the key frame's own "FrameMode".
const FrameColumn frameColumns[KeyFrameDialog::columnCount] = {
    {"Frame Mode", nullptr, "FrameMode", false, Stored::No},
    {"ATT", "Camera", "ATT", false, Stored::Number},
    {"BNK", "Camera", "BNK", false, Stored::Number},
    {"HDG", "Camera", "HDG", false, Stored::Number},
    {"TransposeX", "Camera", "TransposeX", false, Stored::Number},
    {"TransposeY", "Camera", "TransposeY", false, Stored::Number},
    {"TransposeZ", "Camera", "TransposeZ", false, Stored::Number},
    {"Structure", "", "StructureShown", true, Stored::No},
    {"StructureRenderer", "", "StructureRenderer", false, Stored::No},
    {"Raycast Clip X", "Raycast", "ClippingX", false, Stored::ClipPair},
    {"Raycast Clip Y", "Raycast", "ClippingY", false, Stored::ClipPair},
    {"Raycast Clip Z", "Raycast", "ClippingZ", false, Stored::ClipPair},
    {"Smooth Clip X", "MultiColorSmooth", "ClippingX", false, Stored::ClipPair},
    {"Smooth Clip Y", "MultiColorSmooth", "ClippingY", false, Stored::ClipPair},
    {"Smooth Clip Z", "MultiColorSmooth", "ClippingZ", false, Stored::ClipPair},
    {"Results", "", "IsosurfaceShown", true, Stored::No},
    {"Results Clip X", "Isosurface", "ClippingX", false, Stored::ClipPair},
    {"Results Clip Y", "Isosurface", "ClippingY", false, Stored::ClipPair},
    {"Results Clip Z", "Isosurface", "ClippingZ", false, Stored::ClipPair},
    {"Particles", "", "ParticlesShown", true, Stored::No},
    {"Time", "Particles", "Time", false, Stored::Number},
    {"Batch", "Particles", "Batch", false, Stored::Integer},
    {"Arrows", "", "ArrowRendererShown", true, Stored::No},
    {"Streamlines", "", "StreamlineShown", true, Stored::No},
};

// Joins the parts with colons: ATT in block "Camera" gives "RendererData:Camera:ATT",
// StructureShown with its empty block gives "RendererData:StructureShown", and a null block gives
// the bare key.
QString columnKey(const FrameColumn& column)
{
    // Has to come before the test of *column.block below, which would otherwise dereference a null
    // pointer.
    if (!column.block)
        return QString::fromLatin1(column.key);
    QString key = QStringLiteral("RendererData:");
    if (*column.block)
        key += QString::fromLatin1(column.block) + QLatin1Char(':');
    return key + QString::fromLatin1(column.key);
}

// An entry that is not found comes back as a null string. It shows as an empty cell, and as a
// frame mode it differs from "Standard", so such a frame is treated like a predefined one.
QString textOf(SettingsMap& frame, const QString& key)
{
    bool found = false;
    const QString text = frame.valueText(key, found);
    return found ? text : QString();
}

const QString standardMode = QStringLiteral("Standard");

}  // namespace

// The vector is copied, so erasing and inserting here leave the caller's list as it is; the result
// is fetched with getKeyFrames().
KeyFrameDialog::KeyFrameDialog(const std::vector<SettingsMap>& frames, QWidget* parent)
    : TSDialog(parent, Qt::WindowFlags(), true, false), keyFrames(frames)
{
    setWindowTitle(QStringLiteral("Key Frames"));
    setMinimumSize(600, 550);
    createButtons();
    setLoadButtonVisible(false);
    setSaveButtonVisible(false);
    setRestoreButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    setSetStartupButtonVisible(false);
}

KeyFrameDialog::~KeyFrameDialog() = default;

QString KeyFrameDialog::frameMode(int index)
{
    // Answering for an index past the end lets fillFrameTable() and copyFrame() ask about the
    // following frame without a check of their own: the last row counts as followed by a standard
    // frame.
    if (index < 0 || index >= int(keyFrames.size()))
        return standardMode;
    return textOf(keyFrames[std::size_t(index)], QStringLiteral("FrameMode"));
}

// The order counts: fillFrameTable() needs the table and updateSpinRanges() all three spin boxes,
// so each is called once its widgets exist.
QLayout* KeyFrameDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    table = new QTableWidget(int(keyFrames.size()), columnCount);
    QStringList headers;
    for (const FrameColumn& column : frameColumns)
        headers.append(QString::fromLatin1(column.header));
    table->setHorizontalHeaderLabels(headers);
    grid->addWidget(table, 0, 0, 1, 5);
    fillFrameTable(int(keyFrames.size()));

    auto* deleteButton = new QPushButton(QStringLiteral("Delete Frame"));
    deleteNumberBox = new QSpinBox;
    grid->addWidget(deleteButton, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Number")), 1, 1);
    grid->addWidget(deleteNumberBox, 1, 2);

    auto* copyButton = new QPushButton(QStringLiteral("Copy Frame"));
    copyNumberBox = new QSpinBox;
    positionBox = new QSpinBox;
    grid->addWidget(copyButton, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Number")), 2, 1);
    grid->addWidget(copyNumberBox, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("to Position")), 2, 3);
    grid->addWidget(positionBox, 2, 4);
    updateSpinRanges();

    connect(deleteButton, &QPushButton::clicked, this, &KeyFrameDialog::deleteFrame);
    connect(copyButton, &QPushButton::clicked, this, &KeyFrameDialog::copyFrame);
    return grid;
}

// Serves the first fill and each refill, since setCellWidget() replaces the widget a cell had
// before. `rows` must not exceed the number of key frames, because each row indexes the list
// directly.
void KeyFrameDialog::fillFrameTable(int rows)
{
    table->setRowCount(rows);
    // With the modes Standard, Standard and a predefined one, row 0 can be edited; row 1 cannot
    // because a predefined frame follows it, and row 2 cannot because it is predefined itself.
    for (int i = 0; i < rows; ++i) {
        // A frame a predefined frame turns from must keep its view.
        const bool editable = frameMode(i) == standardMode && frameMode(i + 1) == standardMode;
        SettingsMap& frame = keyFrames[std::size_t(i)];
        for (int c = 0; c < columnCount; ++c) {
            const FrameColumn& column = frameColumns[c];
            const QString text = textOf(frame, columnKey(column));
            if (column.combo) {
                auto* box = new QComboBox;
                box->addItems({QStringLiteral("false"), QStringLiteral("true")});
                box->setCurrentIndex(text == QLatin1String("true") ? 1 : 0);
                box->setEnabled(false);
                table->setCellWidget(i, c, box);
            } else {
                auto* edit = new QLineEdit(text);
                edit->setEnabled(c != 0 && editable);
                table->setCellWidget(i, c, edit);
            }
        }
    }
}

void KeyFrameDialog::updateSpinRanges()
{
    const int n = int(keyFrames.size());
    deleteNumberBox->setRange(1, n);
    copyNumberBox->setRange(1, n);
    // One more than the number of frames, so that a copy can go behind the last one: with 3
    // frames, position 4 appends.
    positionBox->setRange(1, n + 1);
}

void KeyFrameDialog::deleteFrame()
{
    const int n = int(keyFrames.size());
    const int k = deleteNumberBox->value();
    // With an empty list the box still holds 1, because Qt keeps the minimum when the maximum lies
    // below it; this check then ends the call.
    if (k < 1 || k > n)
        return;
    // k counts from 1, so frameMode(k - 1) is the frame to delete and frameMode(k) the one after
    // it. Deleting a predefined frame is not refused.
    if (frameMode(k - 1) == standardMode && k < n && frameMode(k) != standardMode) {
        messageBoxCritical(this, QStringLiteral("Export Video"),
                           QStringLiteral("One can not delete a 'Standart' frame in front of a predefined frame."));
        return;
    }
    keyFrames.erase(keyFrames.begin() + (k - 1));
    updateSpinRanges();
    fillFrameTable(int(keyFrames.size()));
}

// Inserts a copy of frame k so that it becomes frame p. A standard frame is copied whole; of a
// predefined one only the mode is taken, and the rest comes from the frame ahead of the insertion
// point. For p = 3 that is frame 2, index p - 2 = 1.
void KeyFrameDialog::copyFrame()
{
    const int n = int(keyFrames.size());
    const int k = copyNumberBox->value();
    const int p = std::clamp(positionBox->value(), 1, n + 1);
    if (k < 1 || k > n)
        return;
    const QString mode = frameMode(k - 1);
    const bool predefined = mode != standardMode;
    // Refusing position 1 also keeps the index p - 2 from becoming -1.
    if (predefined && p == 1) {
        messageBoxCritical(this, QStringLiteral("Export Video"),
                           QStringLiteral("The first key-frame is not allowed to be a predefined frame."));
        return;
    }
    // A predefined frame turns the view of whatever stands before it.
    SettingsMap copy = keyFrames[std::size_t(predefined ? p - 2 : k - 1)];
    if (predefined)
        copy.put(QStringLiteral("FrameMode"), mode);
    keyFrames.insert(keyFrames.begin() + (p - 1), copy);
    // After the insertion the copy sits at index p - 1 and the frame that stood there at p. If
    // that one is predefined, it now has a new predecessor, so it is rebuilt from the copy and
    // keeps only its own mode.
    if (!predefined && p < int(keyFrames.size()) && frameMode(p) != standardMode) {
        SettingsMap follower = copy;
        follower.put(QStringLiteral("FrameMode"), frameMode(p));
        keyFrames[std::size_t(p)] = follower;
    }
    updateSpinRanges();
    fillFrameTable(int(keyFrames.size()));
}

void KeyFrameDialog::clickedOk()
{
    for (int i = 0; i < table->rowCount() && i < int(keyFrames.size()); ++i) {
        SettingsMap& frame = keyFrames[std::size_t(i)];
        // Starts at 1 because the frame mode in column 0 cannot be edited. Read-only rows are
        // written as well, with the text they were filled with.
        for (int c = 1; c < columnCount; ++c) {
            const FrameColumn& column = frameColumns[c];
            auto* edit = qobject_cast<QLineEdit*>(table->cellWidget(i, c));
            if (column.stored == Stored::No || !edit)
                continue;
            const QString text = edit->text();
            const QString key = columnKey(column);
            if (column.stored == Stored::Number) {
                frame.put(key, text.toDouble());
            } else if (column.stored == Stored::Integer) {
                frame.put(key, text.toInt(nullptr, 10));
            } else {
                // Anything but two parts leaves the clipping range as it was.
                const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
                // "0.2,0.8" stores the pair 0.2 and 0.8, and so does "0.2,,0.8" because empty
                // parts are dropped; "0.2" alone changes nothing.
                if (parts.size() == 2)
                    frame.put(key, std::vector<double>{parts[0].toDouble(), parts[1].toDouble()});
            }
        }
    }
    accept();
}

}  // namespace tessaro
