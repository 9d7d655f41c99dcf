/*
 * Lets the user choose the pixel size, crop borders and transparency of a saved 3D image, and
 * moves these choices between widgets, records and settings maps. The records belong to the caller
 * and are edited in place: showSettings fills the widgets from them and readWidgets takes the
 * widgets back. Maps and .tps files reach the widgets only by way of the records, so loading reads
 * the map before it calls showSettings, and saving calls readWidgets before it writes. Four radio
 * buttons select how the size is set, and modeChanged keeps the enabled fields and the warning in
 * step with them.
 */
#include "app/viewcommands/dialogs/ResolutionDialog.h"

#include "app/viewcommands/CropSettings.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "app/viewcommands/ViewHost.h"
#include "core/results/FileHeader.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStyle>

#include <cmath>

namespace tessaro {

namespace {

// One row of the preset combo. Its position matters: presetSize and isWide work on the index, and
// a separator uses up an index too.
struct Preset
{
    // Shown in the combo and also searched by showSettings for the size, so the numbers in the
    // text must agree with width and height, with one blank on each side of the x.
    const char* text;
    int width;
    int height;
};

// Empty texts are separators.
const Preset presets[] = {
    {"VGA, \t 4:3 \t ( 640 x 480 )", 640, 480},
    {"SVGA, \t 4:3 \t ( 800 x 600 )", 800, 600},
    {"XGA, \t 4:3 \t ( 1024 x 768 )", 1024, 768},
    {"UXGA, \t 4:3 \t ( 1600 x 1200 )", 1600, 1200},
    {"", 0, 0},
    {"NTSC (DVD), \t 4:3 \t ( 704 x 480 )", 704, 480},
    {"PAL (DVD), \t 4:3 \t ( 704 x 576 )", 704, 576},
    {"", 0, 0},
    {"SD, \t 16:9 \t ( 1024 x 576 )", 1024, 576},
    {"HD, 720p, \t 16:9 \t ( 1280 x 720 )", 1280, 720},
    {"Full Hd, 1080p, \t 16:9 \t ( 1920 x 1080 )", 1920, 1080},
    {"Cinema, 4k, \t 16:9 \t ( 4096 x 2304 )", 4096, 2304},
};

constexpr int presetCount = static_cast<int>(std::size(presets));

// Names the block in the settings store and in .tps files. Saving and loading must use the same
// name, or the values are not found again.
const QString blockName = QStringLiteral("SaveImageDialog");
const QString filter = QStringLiteral("Tessaro Project Settings (*.tps)");

}  // namespace

// Index 9 gives 1280 x 720. The zero width catches the separators at 4 and 7, and the range check
// covers -1, the index of a combo without a selection.
QSize ResolutionDialog::presetSize(int index)
{
    if (index < 0 || index >= presetCount || presets[index].width == 0)
        return QSize(1024, 800);
    return QSize(presets[index].width, presets[index].height);
}

// Tied to the order of the table: 8 to 11 are the rows after the second separator. A row inserted
// before them shifts the range, and modeChanged would then compare with the wrong ratio.
bool ResolutionDialog::isWide(int index)
{
    return index >= 8 && index <= 11;
}

// The three pointers are kept and later dereferenced without a check, so the caller's objects must
// exist and outlive the dialog. showSettings comes last because it needs the widgets.
ResolutionDialog::ResolutionDialog(ResolutionSettings* resolution, CropSettings* crop, bool* transparency,
                                   QSize current)
    : TSDialog(nullptr, Qt::WindowFlags(), false, false),
      m_resolution(resolution),
      m_crop(crop),
      m_transparency(transparency),
      m_current(current)
{
    setWindowTitle(QStringLiteral("Image Size"));
    // Without a given size or a view host the size stays empty; widthChanged and readWidgets test
    // for that before they divide by its width.
    if (m_current.isEmpty() && ViewHost::instance())
        m_current = ViewHost::instance()->viewport3d().size();
    createButtons();
    setSaveButtonVisible(true);
    setLoadButtonVisible(true);
    setRestoreButtonVisible(false);
    setSetStartupButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    showSettings();
}

QLayout* ResolutionDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    // The four radio buttons share this dialog as parent, which makes them exclude each other; the
    // if chains in modeChanged and readWidgets build on that.
    currentButton = new QRadioButton(QStringLiteral("Current Resolution"), this);
    currentButton->setToolTip(QStringLiteral("Select this for Powerpoint and Web use of the exportet image."));
    keepAspectButton = new QRadioButton(QStringLiteral("Custom Resolution (Keep Aspect Ratio)"), this);
    keepAspectButton->setToolTip(
        QStringLiteral("Select this for Print use of the exportet image, such as press-ready flyers and posters."));
    customButton = new QRadioButton(QStringLiteral("Custom Resolution"), this);
    presetButton = new QRadioButton(QStringLiteral("Preset"), this);
    grid->addWidget(currentButton, 0, 0, 1, 3);
    grid->addWidget(keepAspectButton, 1, 0, 1, 3);
    grid->addWidget(customButton, 2, 0, 1, 3);
    widthSpin = new QSpinBox(this);
    heightSpin = new QSpinBox(this);
    // The minimum of 1 also applies to values set from code: an empty view size appears here as 1
    // x 1.
    widthSpin->setRange(1, 20000);
    heightSpin->setRange(1, 20000);
    grid->addWidget(new QLabel(QStringLiteral("Width"), this), 3, 0);
    grid->addWidget(widthSpin, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Height"), this), 4, 0);
    grid->addWidget(heightSpin, 4, 1);
    grid->addWidget(presetButton, 5, 0, 1, 3);
    presetCombo = new QComboBox(this);
    // Separators are inserted at their table position, so a combo index can be used directly as an
    // index into presets.
    for (const Preset& p : presets) {
        if (*p.text)
            presetCombo->addItem(QString::fromLatin1(p.text));
        else
            presetCombo->insertSeparator(presetCombo->count());
    }
    grid->addWidget(presetCombo, 6, 0, 1, 3);
    warningIcon = new QLabel(this);
    warningIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    warningIcon->hide();
    warningText = new QLabel(this);
    grid->addWidget(warningIcon, 7, 0);
    grid->addWidget(warningText, 7, 1, 1, 2);
    cropCheck = new QCheckBox(QStringLiteral("Cropping"), this);
    unitCombo = new QComboBox(this);
    unitCombo->addItems({QStringLiteral("Pixel"), QStringLiteral("%")});
    grid->addWidget(cropCheck, 8, 0);
    grid->addWidget(unitCombo, 8, 1);
    const char* tips[4] = {"Top Border", "Bot Border", "Left Border", "Right Border"};
    // Places the spins like the edges of an image: top in row 9, left and right in row 11 at
    // columns 0 and 2, bottom in row 12.
    const int rows[4] = {9, 12, 11, 11};
    const int columns[4] = {1, 1, 0, 2};
    for (int i = 0; i < 4; ++i) {
        borders[i] = new QSpinBox(this);
        borders[i]->setRange(0, 99);
        borders[i]->setToolTip(QString::fromLatin1(tips[i]));
        grid->addWidget(borders[i], rows[i], columns[i]);
    }
    transparencyCheck = new QCheckBox(QStringLiteral("save transparent image"), this);
    grid->addWidget(transparencyCheck, 15, 0, 1, 2);

    // Connected only after the widgets are filled, since setRange lifting 0 to 1 and the first
    // combo item becoming current would already emit signals.
    connect(widthSpin, qOverload<int>(&QSpinBox::valueChanged), this, &ResolutionDialog::widthChanged);
    // clicked is emitted for the user's clicks but not for setChecked, so showSettings has to call
    // modeChanged itself.
    for (QRadioButton* b : {currentButton, keepAspectButton, customButton, presetButton})
        connect(b, &QRadioButton::clicked, this, &ResolutionDialog::modeChanged);
    connect(presetCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &ResolutionDialog::modeChanged);
    connect(heightSpin, qOverload<int>(&QSpinBox::valueChanged), this, &ResolutionDialog::modeChanged);
    connect(cropCheck, &QCheckBox::toggled, this, &ResolutionDialog::cropModeChanged);
    return grid;
}

// Derives the height from the width at the view's ratio: with a view of 800 x 600, a width of 1000
// gives 1000 * 600 / 800 = 750. The modeChanged run that follows comes back here, but setting 750
// again emits nothing, which ends the loop.
void ResolutionDialog::widthChanged()
{
    if (!keepAspectButton->isChecked() || m_current.width() <= 0)
        return;
    // The height's change runs modeChanged, which refreshes the warning.
    heightSpin->setValue(static_cast<int>(
        std::lround(double(widthSpin->value()) * m_current.height() / m_current.width())));
}

// Both sides must divide: 1920 x 1080 passes (240 and 135 times 8), while 1000 x 750 warns because
// 750 leaves 6.
void ResolutionDialog::divisibilityWarning(int width, int height)
{
    const bool off = width % 8 != 0 || height % 8 != 0;
    warningIcon->setVisible(off);
    warningText->setText(off ? QStringLiteral("Warning Resolution not divisible by 8") : QString());
}

void ResolutionDialog::modeChanged()
{
    if (customButton->isChecked()) {
        widthSpin->setEnabled(true);
        heightSpin->setEnabled(true);
        presetCombo->setEnabled(false);
    } else if (keepAspectButton->isChecked()) {
        widthSpin->setEnabled(true);
        heightSpin->setEnabled(false);
        presetCombo->setEnabled(false);
        widthChanged();
        divisibilityWarning(widthSpin->value(), heightSpin->value());
    } else if (currentButton->isChecked()) {
        widthSpin->setEnabled(false);
        heightSpin->setEnabled(false);
        // Blocked because a changed height would otherwise run modeChanged again from within
        // itself.
        const QSignalBlocker w(widthSpin);
        const QSignalBlocker h(heightSpin);
        widthSpin->setValue(m_current.width());
        heightSpin->setValue(m_current.height());
        presetCombo->setEnabled(false);
        divisibilityWarning(m_current.width(), m_current.height());
    } else if (presetButton->isChecked()) {
        widthSpin->setEnabled(false);
        heightSpin->setEnabled(false);
        presetCombo->setEnabled(true);
        const bool wide = isWide(presetCombo->currentIndex());
        ViewHost* host = ViewHost::instance();
        if (!host)
            return;
        // Takes effect on the 3D view at once, not on OK, and also when showSettings finds a
        // stored preset.
        host->setAspectMode3d(wide ? 3 : 2);
        const QRect view = host->viewport3d();
        if (view.height() <= 0)
            return;
        const double r = double(view.width()) / view.height();
        // A view of 1280 x 1000 has the ratio 1.28, which is 0.053 away from 4:3 and therefore
        // warns; 1600 x 900 matches 16:9. The tolerance of 0.01 absorbs whole-pixel rounding.
        const double d = std::fabs(r - (wide ? 16.0 / 9.0 : 4.0 / 3.0));
        const bool off = d > 0.01;
        warningIcon->setVisible(off);
        warningText->setText(off ? QStringLiteral("Warning: Selected aspect ratio does not match current!\nChange "
                                                  "current 3D aspect ratio")
                                 : QString());
    }
}

void ResolutionDialog::cropModeChanged(bool on)
{
    unitCombo->setVisible(on);
    for (QSpinBox* b : borders)
        b->setVisible(on);
    // The crop switch goes into the caller's record here, which is why readWidgets does not read
    // cropCheck.
    m_crop->mode = on ? 1 : 0;
    resize(width(), height() + 10);
    adjustSize();
    resize(size());
}

// Takes the widgets into the caller's records. Keep-aspect stores a factor instead of pixels, so
// the result follows the view's later size; custom and preset sizes both become Fixed.
void ResolutionDialog::readWidgets()
{
    ResolutionSettings& r = *m_resolution;
    if (customButton->isChecked()) {
        r.mode = ResolutionSettings::Fixed;
        r.fixedWidth = widthSpin->value();
        r.fixedHeight = heightSpin->value();
    } else if (keepAspectButton->isChecked() && m_current.width() > 0) {
        r.mode = ResolutionSettings::Scaled;
        // A width of 1600 for a view 800 wide gives the scale 2.0. The height needs no storing, as
        // it follows from the same ratio.
        r.scale = double(widthSpin->value()) / m_current.width();
    } else if (currentButton->isChecked() || keepAspectButton->isChecked()) {
        // Without a view size there is nothing to scale.
        r.mode = ResolutionSettings::Current;
    } else {
        const QSize size = presetSize(presetCombo->currentIndex());
        r.mode = ResolutionSettings::Fixed;
        r.fixedWidth = size.width();
        r.fixedHeight = size.height();
    }
    m_crop->top = borders[0]->value();
    m_crop->bottom = borders[1]->value();
    m_crop->left = borders[2]->value();
    m_crop->right = borders[3]->value();
    // Compares the shown text, so the item's wording in buildWidgets and this literal must change
    // together.
    m_crop->percent = unitCombo->currentText() == QStringLiteral("%");
    *m_transparency = transparencyCheck->isChecked();
}

// Fills the widgets from the records. Signals are blocked or not yet meaningful while the parts
// disagree; the calls to modeChanged and cropModeChanged near the end then bring the enabled and
// visible states up to date once.
void ResolutionDialog::showSettings()
{
    const ResolutionSettings& r = *m_resolution;
    {
        // Unblocked, the new width would run widthChanged under the mode button that was checked
        // before.
        const QSignalBlocker w(widthSpin);
        const QSignalBlocker h(heightSpin);
        widthSpin->setValue(r.width(m_current.width()));
        heightSpin->setValue(r.height(m_current.height()));
    }
    if (r.mode == ResolutionSettings::Scaled) {
        keepAspectButton->setChecked(true);
    } else if (r.mode == ResolutionSettings::Fixed) {
        // A fixed size is stored without its origin, so the preset is found again by its text:
        // 1280 and 720 give "1280 x 720", which is part of entry 9.
        int match = -1;
        const QString size = QString::number(r.fixedWidth) + QStringLiteral(" x ") + QString::number(r.fixedHeight);
        for (int i = 0; i < presetCombo->count(); ++i)
            if (presetCombo->itemText(i).contains(size))
                match = i;
        if (match >= 0) {
            presetButton->setChecked(true);
            const QSignalBlocker blocker(presetCombo);
            presetCombo->setCurrentIndex(match);
        } else {
            // No preset has this size: OK must keep it, not a preset's.
            customButton->setChecked(true);
        }
    } else {
        currentButton->setChecked(true);
        widthSpin->setEnabled(false);
        heightSpin->setEnabled(false);
    }
    {
        // Blocked since cropModeChanged is called below in any case; toggled alone would be silent
        // when the check state stays the same, leaving the borders' visibility unset.
        const QSignalBlocker blocker(cropCheck);
        cropCheck->setChecked(m_crop->mode == 1);
    }
    unitCombo->setCurrentIndex(m_crop->percent ? 1 : 0);
    const int values[4] = {m_crop->top, m_crop->bottom, m_crop->left, m_crop->right};
    for (int i = 0; i < 4; ++i)
        borders[i]->setValue(values[i]);
    modeChanged();
    cropModeChanged(m_crop->mode == 1);
    transparencyCheck->setChecked(*m_transparency);
}

// Writes at the map's current prefix, so the caller sets the block first. The caller's records are
// updated on the way.
void ResolutionDialog::dialogToMap(SettingsMap* map)
{
    readWidgets();
    m_resolution->write(*map);
    m_crop->write(*map);
    map->put(QStringLiteral("IncludeTransparency"), *m_transparency);
}

bool ResolutionDialog::mapToDialog(SettingsMap* map)
{
    // Both reads run before the results are combined, so a failing crop block does not keep the
    // resolution from being read.
    const bool crop = m_crop->read(*map);
    const bool resolution = m_resolution->read(*map);
    *m_transparency = map->getBool(QStringLiteral("IncludeTransparency"), false);
    showSettings();
    return crop && resolution;
}

void ResolutionDialog::clickedOk()
{
    readWidgets();
    SettingsMap& current = SettingsStore::instance().current;
    // The push is matched by pop(1), as the store's map is shared and must get its prefix back.
    current.push(blockName);
    dialogToMap(&current);
    current.pop(1);
    accept();
}

void ResolutionDialog::clickedSave()
{
    const QString fileName = selectSaveFileName(blockName, filter, this);
    if (!fileName.isEmpty())
        saveFile(fileName);
}

// Writes a header, the dialog's name and the values as one text. Returns false after the user has
// been told of a failure.
bool ResolutionDialog::saveFile(const QString& fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        messageBoxCritical(nullptr, QStringLiteral("Cannot save settings"),
                           QStringLiteral("Cannot open file for writing."), MsgOk, MsgOk);
        return false;
    }
    SettingsMap values;
    values.setPrefix(blockName);
    dialogToMap(&values);
    // Back to the root before the text is made, so that the values stand under the block name
    // which loadFile pushes.
    values.resetPrefix();
    QString valueText;
    values.toText(valueText, true, false);
    SettingsMap::alignMapText(valueText);
    const QString text = QStringLiteral("<Header>\n") + FileHeader().toText() + QStringLiteral("</Header>\n\n")
                         + QStringLiteral("<Dialog>\n  Name ") + blockName + QStringLiteral("\n</Dialog>\n\n")
                         + valueText;
    const QByteArray bytes = text.toUtf8();
    // QSaveFile replaces the target only in commit, so a short write or a failed commit leaves an
    // existing file as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        messageBoxCritical(nullptr, QStringLiteral("Cannot save settings"),
                           QStringLiteral("Error while writing file '") + fileName + QStringLiteral("'."), MsgOk,
                           MsgOk);
        return false;
    }
    return true;
}

void ResolutionDialog::clickedLoad()
{
    const QString fileName = selectFile(blockName, filter, nullptr, this);
    if (!fileName.isEmpty())
        loadFile(fileName);
}

// An unreadable file, or No to the question about an older release, returns before the records or
// widgets are touched.
void ResolutionDialog::loadFile(const QString& fileName)
{
    SettingsStore::instance().current.clearError();
    SettingsMap map;
    if (!map.readFile(fileName)) {
        messageBoxWarning(this, QStringLiteral("Cannot load settings"),
                          QStringLiteral("StringMap is corrupt:\n") + map.errorText());
        return;
    }
    map.resetPrefix();
    // Stays -1 for a file without a Header block, which is then compared like a very old release.
    int release = -1;
    if (map.contains(QStringLiteral("Header"))) {
        map.push(QStringLiteral("Header"));
        QString headerText;
        map.toText(headerText, false, true);
        FileHeader header;
        header.parse(headerText);
        release = header.getReleaseNumber();
        map.pop(1);
    }
    if (release < Release2017
        && messageBoxQuestion(
               this, QStringLiteral("Tessaro"),
               QStringLiteral("This .tps file was saved in a previous Tessaro version.\nPossibly some data cannot be "
                              "read due to a modified syntax.\n\nHint: if the data cannot be read, open the old .tps "
                              "file in a text editor.\nRetrieve the missing values and manually enter them into the "
                              "dialog.\nThen save a new .tps file for further use.\nTry loading the file anyway?"),
               MsgYes | MsgNo, MsgYes)
               == MsgNo)
        return;
    map.push(blockName);
    const bool crop = m_crop->read(map);
    const bool resolution = m_resolution->read(map);
    *m_transparency = map.getBool(QStringLiteral("IncludeTransparency"), false);
    map.pop(1);
    // Shown even when a read failed, so the widgets match whatever the records now hold before the
    // warning appears.
    showSettings();
    if (!crop || !resolution)
        messageBoxWarning(this, QStringLiteral("Cannot load settings"),
                          QStringLiteral("StringMap is corrupt:\n") + map.errorText());
}

}  // namespace tessaro
