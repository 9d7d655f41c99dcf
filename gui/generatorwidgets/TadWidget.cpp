/*
 * Builds a form for an input file's name and grid, and keeps lengths, voxel counts and voxel
 * length in step while they are edited. The length, count and voxel-length edits send textChanged
 * to handlers that store the value, lengths in metres, and rewrite the dependent edits. Because
 * setText emits the same signal, two editing flags and some signal blockers stop such a rewrite
 * from running back into the field that began it. A chosen file or a settings map fills the form
 * through showDomain. getDomain goes the other way for check and dialogToMap, and reads the edits,
 * not the members.
 */
#include "gui/generatorwidgets/TadWidget.h"

#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>
#include <limits>
#include <memory>

namespace tessaro {

namespace {

// Shared by mapToDialog and dialogToMap, so that the domain is read and written under the same
// prefix.
const QString automaticPrefix = QStringLiteral("automatic");
const char* const axisLetters[3] = {"X", "Y", "Z"};

// Half away from zero. False for a quotient that is no count: a voxel length
// of 0 or a non-finite or out-of-range result leaves the count as it is.
bool countOf(double length, double voxelLength, int& count)
{
    // The negated comparison also turns away NaN, which a test for <= 0.0 would let through.
    if (!(voxelLength > 0.0))
        return false;
    const double n = std::round(length / voxelLength);
    // The range is tested on the double, because converting an out-of-range double to int is
    // undefined. Length 1 with voxel length 0.3 gives 3.33 and so 3; length -1 gives -3 and is
    // refused.
    if (!std::isfinite(n) || n < 0.0 || n > double(std::numeric_limits<int>::max()))
        return false;
    count = int(n);
    return true;
}

QLabel* rightAligned(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The validator belongs to owner, while the edit has no parent until a layout of the widget takes
// it in.
QLineEdit* doubleEdit(QWidget* owner)
{
    auto* edit = new QLineEdit;
    auto* validator = new QDoubleValidator(owner);
    // The texts are written and read in the C locale, whatever the desktop's.
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    return edit;
}

}  // namespace

TadWidget::TadWidget()
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    // This inner layout has no parent yet. Its widgets become children of the form when addLayout
    // hangs it into grid, so that call must stay.
    auto* fileRow = new QGridLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("File Name")), 0, 0);
    fileNameEdit = new QLineEdit;
    fileNameEdit->setEnabled(false);
    fileRow->addWidget(fileNameEdit, 0, 1);
    browseButton = new QPushButton(QStringLiteral("Browse..."));
    fileRow->addWidget(browseButton, 0, 2);
    grid->addLayout(fileRow, 0, 0, 1, 5);

    for (int i = 0; i < 7; ++i) {
        unitLabels[i] = new QLabel(QStringLiteral("m"));
        unitLabels[i]->setFixedWidth(50);
        unitLabels[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    for (int a = 0; a < 3; ++a) {
        const QString letter = QString::fromLatin1(axisLetters[a]);
        m_lengthLabels[a] = rightAligned(QStringLiteral("Length ") + letter);
        lengthEdits[a] = doubleEdit(this);
        m_countLabels[a] = rightAligned(QStringLiteral("N") + letter);
        countEdits[a] = new QLineEdit;
        // The range limits typing only. setText is not held back by a validator, so a computed
        // count or one from a file may exceed 10000 and still be shown.
        countEdits[a]->setValidator(new QIntValidator(0, 10000, this));
        grid->addWidget(m_lengthLabels[a], 2 + a, 0);
        grid->addWidget(lengthEdits[a], 2 + a, 1);
        grid->addWidget(unitLabels[a], 2 + a, 2);
        grid->addWidget(m_countLabels[a], 2 + a, 3);
        grid->addWidget(countEdits[a], 2 + a, 4);

        m_originLabels[a] = rightAligned(QStringLiteral("Origin ") + letter);
        originEdits[a] = doubleEdit(this);
        m_periodicLabels[a] = rightAligned(QStringLiteral("Periodic ") + letter);
        periodicBoxes[a] = new QCheckBox;
        grid->addWidget(m_originLabels[a], 5 + a, 0);
        grid->addWidget(originEdits[a], 5 + a, 1);
        grid->addWidget(unitLabels[3 + a], 5 + a, 2);
        grid->addWidget(m_periodicLabels[a], 5 + a, 3);
        grid->addWidget(periodicBoxes[a], 5 + a, 4);
    }
    m_voxelLengthLabel = rightAligned(QStringLiteral("Voxel Length"));
    voxelLengthEdit = doubleEdit(this);
    grid->addWidget(m_voxelLengthLabel, 8, 0);
    grid->addWidget(voxelLengthEdit, 8, 1);
    grid->addWidget(unitLabels[6], 8, 2);

    // textChanged, unlike textEdited, also fires for setText in code. countChanged relies on this
    // to pass a new voxel length on to the other axes, and the editing flags exist because of it.
    connect(lengthEdits[0], &QLineEdit::textChanged, this, &TadWidget::lengthXChanged);
    connect(lengthEdits[1], &QLineEdit::textChanged, this, &TadWidget::lengthYChanged);
    connect(lengthEdits[2], &QLineEdit::textChanged, this, &TadWidget::lengthZChanged);
    connect(countEdits[0], &QLineEdit::textChanged, this, &TadWidget::NXChanged);
    connect(countEdits[1], &QLineEdit::textChanged, this, &TadWidget::NYChanged);
    connect(countEdits[2], &QLineEdit::textChanged, this, &TadWidget::NZChanged);
    connect(voxelLengthEdit, &QLineEdit::textChanged, this, &TadWidget::voxelLengthChanged);
    connect(browseButton, &QPushButton::clicked, this, &TadWidget::browse);
}

TadWidget::~TadWidget() = default;

QString TadWidget::fileName() const
{
    return fileNameEdit->text();
}

// Six significant digits are kept, so a text read back can differ slightly from the stored value:
// 0.000123456789 m at factor 1e6 shows as 123.457 and reads back as 0.000123457 m.
QString TadWidget::lengthText(double metres) const
{
    return QString::number(metres * m_unitFactor, 'g', 6);
}

double TadWidget::editValue(const QLineEdit* edit) const
{
    return edit->text().toDouble() / m_unitFactor;
}

bool TadWidget::mapToDialog(SettingsMap& map, const QString& key)
{
    fileNameEdit->setText(map.getString(key, QString()));
    Domain domain;
    domain.read(map, PresentRelease, automaticPrefix);
    showDomain(domain);
    return true;
}

// Stores the fields as they stand and does not call check(), so true says nothing about their
// validity.
bool TadWidget::dialogToMap(SettingsMap& map, const QString& key)
{
    map.put(key, fileNameEdit->text());
    Domain domain;
    getDomain(domain);
    domain.write(map, PresentRelease, automaticPrefix);
    return true;
}

bool TadWidget::check(QString& message)
{
    Domain domain;
    getDomain(domain);
    QString domainText;
    if (!domain.check(domainText)) {
        message += domainText;
        return false;
    }
    const QString name = fileNameEdit->text();
    if (name.isEmpty()) {
        message += QStringLiteral("No file name given. Choose a *.tad input file.");
        return false;
    }
    // A folder is no input file either.
    const QFileInfo info(name);
    if (!info.isFile()) {
        message += QStringLiteral("File '") + name + QStringLiteral("'does not exist.");
        return false;
    }
    // suffix() is the part after the last dot and the comparison is case-sensitive: "a.b.tad"
    // passes, "a.TAD" does not.
    if (info.suffix() != QStringLiteral("tad")) {
        message += QStringLiteral("File '") + name + QStringLiteral("'is not a *.tad file.");
        return false;
    }
    return true;
}

void TadWidget::getDomain(Domain& domain) const
{
    Vec3<double> origin;
    int counts[3];
    std::array<bool, 3> periodic{};
    for (int a = 0; a < 3; ++a) {
        origin[a] = editValue(originEdits[a]);
        counts[a] = countEdits[a]->text().toInt();
        periodic[a] = periodicBoxes[a]->isChecked();
    }
    // The length edits are not used here; counts and voxel length decide the size. With length 1
    // and voxel length 0.3 the count is 3, so the domain spans 0.9.
    domain.setByVoxelNumber(origin, counts[0], counts[1], counts[2], editValue(voxelLengthEdit), periodic);
}

void TadWidget::showDomain(const Domain& domain)
{
    m_lengthEditing = false;
    m_voxelLengthEditing = false;
    // Domain::lengths and the counts follow the domain mode: n·h for counts,
    // round(L/h) for lengths, both as stored otherwise.
    const Vec3<double> lengths = domain.lengths();
    const int counts[3] = {domain.getNX(), domain.getNY(), domain.getNZ()};
    for (int a = 0; a < 3; ++a) {
        m_origin[a] = domain.origin[a];
        m_lengths[a] = lengths[a];
        m_counts[a] = counts[a];
    }
    m_voxelLength = domain.voxelLength();

    // With a fixed periodicity the boxes win over the domain. The first differing axis triggers a
    // single warning that lists all three axes, hence the break.
    if (!m_periodicityFree) {
        for (int a = 0; a < 3; ++a) {
            if (domain.periodic[a] != periodicBoxes[a]->isChecked()) {
                const auto bit = [](bool on) { return on ? 1 : 0; };
                messageBoxWarning(this, QStringLiteral("*.tad File"),
                                  QStringLiteral("Periodicity in *.tad file: (%1,%2,%3) \nThis command always uses: "
                                                 "(%4,%5,%6)")
                                      .arg(bit(domain.periodic[0]))
                                      .arg(bit(domain.periodic[1]))
                                      .arg(bit(domain.periodic[2]))
                                      .arg(bit(periodicBoxes[0]->isChecked()))
                                      .arg(bit(periodicBoxes[1]->isChecked()))
                                      .arg(bit(periodicBoxes[2]->isChecked())));
                break;
            }
        }
    }

    {
        // Unblocked, this text would run voxelLengthChanged, which derives the counts anew and
        // could replace those of the domain. The count edits are blocked for the reverse reason:
        // countChanged would recompute the voxel length.
        const QSignalBlocker block(voxelLengthEdit);
        voxelLengthEdit->setText(lengthText(m_voxelLength));
    }
    for (int a = 0; a < 3; ++a) {
        // No handler is connected to the origin edits, so they need no blocker.
        originEdits[a]->setText(lengthText(m_origin[a]));
        if (m_periodicityFree)
            periodicBoxes[a]->setChecked(domain.periodic[a]);
        {
            const QSignalBlocker block(countEdits[a]);
            countEdits[a]->setText(QString::number(m_counts[a]));
        }
        const QSignalBlocker block(lengthEdits[a]);
        lengthEdits[a]->setText(lengthText(m_lengths[a]));
    }
    logDebug("x = %lf, y = %lf, z = %lf.\n", m_lengths[0], m_lengths[1], m_lengths[2]);
    logDebug("voxel length = %lf\n", m_voxelLength);
    logDebug("nx = %d, ny = %d, nz = %d\n", m_counts[0], m_counts[1], m_counts[2]);
}

// Clearing m_periodicityFree makes showDomain compare the boxes with a domain instead of setting
// them. Call this before a domain is shown, or its periodicity is taken over without the warning.
void TadWidget::setPeriodicity(bool x, bool y, bool z)
{
    m_periodicityFree = false;
    const bool states[3] = {x, y, z};
    for (int a = 0; a < 3; ++a) {
        periodicBoxes[a]->setChecked(states[a]);
        periodicBoxes[a]->setEnabled(false);
    }
}

// Disabling stops user input only. showDomain and changeUnit still write these edits, and their
// handlers stay connected.
void TadWidget::disableLengths()
{
    for (int a = 0; a < 3; ++a) {
        lengthEdits[a]->setEnabled(false);
        m_lengthLabels[a]->setEnabled(false);
        unitLabels[a]->setEnabled(false);
    }
}

void TadWidget::disableVoxelCounts()
{
    for (int a = 0; a < 3; ++a) {
        countEdits[a]->setEnabled(false);
        m_countLabels[a]->setEnabled(false);
    }
}

void TadWidget::disableVoxelLength()
{
    voxelLengthEdit->setEnabled(false);
    m_voxelLengthLabel->setEnabled(false);
    unitLabels[6]->setEnabled(false);
}

void TadWidget::setOriginDisabled(bool disabled)
{
    for (int a = 0; a < 3; ++a) {
        originEdits[a]->setEnabled(!disabled);
        m_originLabels[a]->setEnabled(!disabled);
        unitLabels[3 + a]->setEnabled(!disabled);
    }
}

// Changes only whether the boxes can be clicked; whether showDomain may set them depends on
// m_periodicityFree alone.
void TadWidget::setPeriodicDisabled(bool disabled)
{
    for (int a = 0; a < 3; ++a) {
        periodicBoxes[a]->setEnabled(!disabled);
        m_periodicLabels[a]->setEnabled(!disabled);
    }
}

void TadWidget::browse()
{
    const QString name = selectFile(QStringLiteral("TadFile"), QStringLiteral("Tessaro Analytic Data (*.tad)"),
                                    nullptr, this);
    if (name.isEmpty())
        return;
    chooseFile(name);
}

void TadWidget::chooseFile(const QString& name)
{
    const QFileInfo info(name);
    if (!info.exists()) {
        messageBoxWarning(this, QString(), QStringLiteral("File does not exist."));
        return;
    }
    const QString path = info.absoluteFilePath();
    logDebug("file: %s\n", path.toUtf8().constData());
    // The domain is held outside the block so that it outlives the file object, which is gone
    // before showDomain possibly opens a message box.
    std::unique_ptr<Domain> domain;
    {
        TadFile file(path);
        if (file.open(1, PresentRelease)) {
            domain = file.domain();
            file.close();
        }
    }
    if (domain)
        showDomain(*domain);
    // The name is taken even when no domain was obtained; the grid fields then keep their earlier
    // values.
    fileNameEdit->setText(path);
}

void TadWidget::changeUnit(const QString& unit)
{
    // An unrecognised unit keeps factor 1, so the numbers are shown in metres under the label
    // "unknown".
    double factor = 1.0;
    QString label = unit;
    if (unit == QStringLiteral("mm"))
        factor = 1000.0;
    else if (unit == micrometreText())
        factor = 1e6;
    else if (unit != QStringLiteral("m"))
        label = QStringLiteral("unknown");

    // All texts must be read before m_unitFactor changes, since editValue divides by it. Going
    // from m to mm, "0.001" is read as 0.001 m and rewritten as "1"; with the new factor already
    // set it would be read as 0.000001 m.
    const double voxelLength = editValue(voxelLengthEdit);
    std::array<double, 3> lengths{};
    std::array<double, 3> origin{};
    for (int a = 0; a < 3; ++a) {
        lengths[a] = editValue(lengthEdits[a]);
        origin[a] = editValue(originEdits[a]);
    }
    m_unitFactor = factor;
    // Only the display changes: the counts must not follow the rewritten texts.
    m_voxelLength = voxelLength;
    {
        const QSignalBlocker block(voxelLengthEdit);
        voxelLengthEdit->setText(lengthText(voxelLength));
    }
    for (int a = 0; a < 3; ++a) {
        m_lengths[a] = lengths[a];
        m_origin[a] = origin[a];
        const QSignalBlocker block(lengthEdits[a]);
        lengthEdits[a]->setText(lengthText(lengths[a]));
        originEdits[a]->setText(lengthText(origin[a]));
    }
    for (QLabel* unitLabel : unitLabels)
        unitLabel->setText(label);
}

void TadWidget::lengthXChanged(const QString& text)
{
    lengthChanged(0, text);
}

void TadWidget::lengthYChanged(const QString& text)
{
    lengthChanged(1, text);
}

void TadWidget::lengthZChanged(const QString& text)
{
    lengthChanged(2, text);
}

void TadWidget::NXChanged(const QString& text)
{
    countChanged(0, text);
}

void TadWidget::NYChanged(const QString& text)
{
    countChanged(1, text);
}

void TadWidget::NZChanged(const QString& text)
{
    countChanged(2, text);
}

void TadWidget::lengthChanged(int axis, const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Stored before the ok test, so the member follows the text: unreadable input such as a
    // half-typed "1e" gives 0, while the count stays as it was.
    m_lengths[axis] = value / m_unitFactor;
    if (!ok)
        return;
    int count = 0;
    if (!countOf(m_lengths[axis], m_voxelLength, count))
        return;
    // showCount may lead into countChanged, which must not derive a voxel length now. Length 1 at
    // voxel length 0.3 gives count 3; without the flag the voxel length would become 0.333333 and
    // the other axes' counts would follow it.
    m_lengthEditing = true;
    showCount(axis, count);
    m_lengthEditing = false;
}

void TadWidget::countChanged(int axis, const QString& text)
{
    bool ok = false;
    const int count = text.toInt(&ok);
    // Kept up to date even on the early return below, because showCount relies on this when it
    // writes a new text.
    m_counts[axis] = count;
    // A count of 0 gives no voxel length.
    if (!ok || count <= 0 || m_lengthEditing || m_voxelLengthEditing)
        return;
    // This axis keeps its length and the voxel length gives way. The setText then runs
    // voxelLengthChanged, which recounts all axes: for lengths 1, 2 and 3, typing 100 for X gives
    // 0.01 and counts 100, 200 and 300. For counts up to 10000 the six-digit rounding is too small
    // to alter the typed count: 1/3 is shown as 0.333333, and 1/0.333333 still rounds to 3.
    m_voxelLength = m_lengths[axis] / count;
    voxelLengthEdit->setText(lengthText(m_voxelLength));
}

void TadWidget::voxelLengthChanged(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    m_voxelLength = value / m_unitFactor;
    if (!ok || !(value > 0.0))
        return;
    // Set across the whole loop, so that countChanged only stores each new count. Otherwise the
    // first rounded count would overwrite the voxel length being typed.
    m_voxelLengthEditing = true;
    // Lengths stay and counts are rounded per axis: 1, 2 and 3 at voxel length 0.3 give 3, 7 and
    // 10. An axis for which countOf fails keeps its count.
    for (int a = 0; a < 3; ++a) {
        int count = 0;
        if (countOf(m_lengths[a], m_voxelLength, count))
            showCount(a, count);
    }
    m_voxelLengthEditing = false;
}

void TadWidget::showCount(int axis, int count)
{
    // The edit the user is typing in keeps its text (and cursor) when it
    // already holds this count.
    bool ok = false;
    // ok is filled by toInt before && reads it. It tells an empty edit from a real 0, as both
    // yield 0; the empty one gets the text "0".
    if (countEdits[axis]->text().toInt(&ok) == count && ok) {
        // No text changes on this path, so countChanged does not run and the member has to be set
        // here.
        m_counts[axis] = count;
        return;
    }
    countEdits[axis]->setText(QString::number(count));
}

}  // namespace tessaro
