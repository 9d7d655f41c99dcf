/*
 * Edits one material of the absorption database at a time, held in memory until saveIfModified
 * writes it back to its .snv file. Choosing a material runs mediaChanged, which offers to save the
 * old one, reads the new file and puts one shared entry per thickness into thicknessBox, the
 * working store of the entries. From there refreshTableAndGraph feeds the table and the graph, and
 * setupCompressionPreview decides whether a predicted curve for a compressed layer is added. The
 * modified flag and currentMaterial tie these steps together: the flag asks for a save, and the
 * name says which file it goes to.
 */
#include "modules/acoustics/dialogs/SonivarInputDlg.h"

#include "core/startup/MessageBox.h"
#include "modules/acoustics/dialogs/SonivarNewThicknessDlg.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>


namespace tessaro::Sonivar {

namespace {

// The two arrays are paired by index: entry 9 means an absorption of 16 at 800. Their length is
// repeated as a literal in loadExampleData, so all three have to change together.
const int exampleFrequencies[18] = {100, 125, 160, 200, 250, 315, 400, 500, 630,
                                    800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000};
const int exampleAbsorption[18] = {0, 0, 1, 1, 2, 3, 5, 8, 11, 16, 21, 27, 35, 44, 54, 64, 75, 84};

}  // namespace

SonivarInputDlg::SonivarInputDlg()
{
    createButtons();
    setRestoreButtonVisible(false);
    setSetStartupButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    setSaveButtonVisible(false);
    setLoadButtonVisible(false);
    setWindowTitle(QStringLiteral("Edit Sonivar Database (") + databasePath() + QLatin1Char(')'));
}

SonivarInputDlg::~SonivarInputDlg() = default;

QString SonivarInputDlg::materialFile(const QString& name) const
{
    // Material names double as file names, which is why materialNames, the inverse of this, can
    // fill the selection box without reading a file.
    return databasePath() + QLatin1Char('/') + name + QStringLiteral(".snv");
}

VliessDataPtr SonivarInputDlg::thicknessEntry(int index) const
{
    // The box holds shared pointers as item data, so the caller gets the stored entry itself and
    // not a copy; writing through it changes what is saved later. An index of -1, the box's value
    // for no selection, gives null.
    return index < 0 ? nullptr : thicknessBox->itemData(index, Qt::UserRole).value<VliessDataPtr>();
}

VliessDataList SonivarInputDlg::thicknessEntries() const
{
    VliessDataList entries;
    for (int i = 0; i < thicknessBox->count(); ++i)
        entries.push_back(thicknessEntry(i));
    return entries;
}

QLayout* SonivarInputDlg::buildWidgets()
{
    auto* selection = new QGroupBox(QStringLiteral("Material Selection"));
    auto* sg = new QGridLayout(selection);
    materialBox = new QComboBox;
    // The names are added before the signal is connected. Filling an empty box selects its first
    // item, and mediaChanged would then run while the widgets it uses do not exist yet; the
    // explicit call at the end of this method loads that first material instead.
    materialBox->addItems(materialNames());
    auto* addMaterial = new QPushButton(QStringLiteral("New..."));
    addMaterial->setToolTip(QStringLiteral("Add a new material to database"));
    deleteMaterialButton = new QPushButton(QStringLiteral("Delete..."));
    deleteMaterialButton->setToolTip(QStringLiteral("Delete this material from database"));
    sg->addWidget(materialBox, 1, 1);
    sg->addWidget(addMaterial, 1, 2);
    sg->addWidget(deleteMaterialButton, 1, 3);
    connect(materialBox, &QComboBox::currentTextChanged, this, &SonivarInputDlg::mediaChanged);
    connect(addMaterial, &QPushButton::clicked, this, &SonivarInputDlg::addMediaClicked);
    connect(deleteMaterialButton, &QPushButton::clicked, this, &SonivarInputDlg::deleteMediaClicked);

    constantsGroup = new QGroupBox(QStringLiteral("Material Constants"));
    auto* cg = new QGridLayout(constantsGroup);
    grammageEdit = new QLineEdit(QStringLiteral("400"));
    grammageEdit->setToolTip(QStringLiteral("Medium grammage (\"Flaechengewicht\")"));
    densityEdit = new QLineEdit(QStringLiteral("1370"));
    densityEdit->setToolTip(QStringLiteral("Density of constituent fiber material"));
    cg->addWidget(new QLabel(QStringLiteral("Grammage")), 1, 1);
    cg->addWidget(grammageEdit, 1, 2);
    cg->addWidget(new QLabel(QStringLiteral("g/m") + QChar(0x00B2)), 1, 3);
    cg->addWidget(new QLabel(QStringLiteral("Material density")), 2, 1);
    cg->addWidget(densityEdit, 2, 2);
    cg->addWidget(new QLabel(QStringLiteral("kg/m") + QChar(0x00B3)), 2, 3);
    connect(grammageEdit, &QLineEdit::textChanged, this, &SonivarInputDlg::materialConstantsChanged);
    connect(densityEdit, &QLineEdit::textChanged, this, &SonivarInputDlg::materialConstantsChanged);

    valuesGroup = new QGroupBox(QStringLiteral("Absorption Values"));
    auto* vg = new QGridLayout(valuesGroup);
    thicknessBox = new QComboBox;
    thicknessBox->setEditable(false);
    thicknessBox->setMinimumContentsLength(17);
    thicknessBox->setToolTip(QStringLiteral("Thickness of selected medium sample (values shown in table below)"));
    auto* newEntry = new QPushButton(QStringLiteral("&New..."));
    newEntry->setToolTip(QStringLiteral("Add measured/simulated data for new thickness"));
    editEntryButton = new QPushButton(QStringLiteral("&Edit..."));
    editEntryButton->setToolTip(QStringLiteral("Change data for current thickness"));
    deleteEntryButton = new QPushButton(QStringLiteral("&Delete..."));
    deleteEntryButton->setToolTip(QStringLiteral("Delete data for current thickness"));
    vg->addWidget(new QLabel(QStringLiteral("Thickness")), 1, 1);
    vg->addWidget(thicknessBox, 1, 2, 1, 2);
    vg->addWidget(newEntry, 2, 1);
    vg->addWidget(editEntryButton, 2, 2);
    vg->addWidget(deleteEntryButton, 2, 3);
    vg->addLayout(createTable(true), 3, 1, 1, 3);
    connect(newEntry, &QPushButton::clicked, this, &SonivarInputDlg::newThicknessButtonClicked);
    connect(editEntryButton, &QPushButton::clicked, this, &SonivarInputDlg::editThicknessButtonClicked);
    connect(deleteEntryButton, &QPushButton::clicked, this, &SonivarInputDlg::deleteThicknessButtonClicked);
    // These three act on an existing entry and follow comboBoxNonEmpty. The New button is left
    // out, because it is the way to add the first thickness.
    for (QWidget* w : std::initializer_list<QWidget*>{thicknessBox, editEntryButton, deleteEntryButton})
        connect(this, &SonivarInputDlg::comboBoxNonEmpty, w, &QWidget::setEnabled);
    connect(thicknessBox, &QComboBox::currentIndexChanged, this, &SonivarInputDlg::fiberThicknessChanged);

    compressionGroup = new QGroupBox(QStringLiteral("Predict Compression"));
    auto* pg = new QGridLayout(compressionGroup);
    minimumLabel = new QLabel;
    maximumLabel = new QLabel;
    compressionSlider = new QSlider(Qt::Horizontal);
    // Slider positions are tenths of a millimetre, so 10 stands for 1.0 mm.
    // setupCompressionPreview replaces this range whenever a preview is possible.
    compressionSlider->setMinimum(10);
    compressionSlider->setTracking(true);
    compressionSlider->setToolTip(QStringLiteral("Visualize predicted absorption for given compression"));
    pg->addWidget(minimumLabel, 1, 1);
    pg->addWidget(compressionSlider, 1, 2);
    pg->addWidget(maximumLabel, 1, 3);
    connect(compressionSlider, &QSlider::valueChanged, this, &SonivarInputDlg::compressionThicknessChanged);

    auto* grid = new QGridLayout;
    grid->addWidget(selection, 1, 1);
    grid->addWidget(constantsGroup, 2, 1);
    grid->addWidget(valuesGroup, 3, 1);
    grid->addWidget(compressionGroup, 4, 1);
    grid->addLayout(createGraph(), 1, 2, 4, 1);
    grid->setColumnStretch(2, 1);

    emit comboBoxNonEmpty(false);
    auto* example = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+X")), this);
    connect(example, &QShortcut::activated, this, &SonivarInputDlg::loadExampleData);
    setupCompressionPreview();
    // The material box and its New button are not in this list, so a first material can still be
    // created when the database is empty and everything else is disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{constantsGroup, valuesGroup, compressionGroup, deleteMaterialButton})
        connect(this, &SonivarInputDlg::enableGUI, w, &QWidget::setEnabled);
    connect(this, &SonivarInputDlg::enableGUI, this, &SonivarBaseDlg::setTableEnabled);
    // Runs last because it reads or sets nearly every widget made above and emits both enabling
    // signals, whose connections must already be in place.
    mediaChanged();
    return grid;
}

void SonivarInputDlg::saveIfModified()
{
    if (!modified)
        return;
    // The question and the file name use currentMaterial and not the box's text: when this is
    // called from mediaChanged, the box already shows the newly chosen material while the entries
    // still belong to the old one.
    const unsigned answer = messageBoxQuestion(this, QStringLiteral("Material modified"),
                                               QStringLiteral("Do you want to save changes to material ") +
                                                   currentMaterial + QLatin1Char('?'),
                                               MsgYes | MsgNo, MsgYes);
    // Answering No leaves the modified flag set and does not stop the caller; a caller that goes
    // on to discard the data has to clear the flag itself.
    if (answer != MsgYes)
        return;
    // Text that is not a whole number is written as 0, since toInt returns 0 when it fails.
    writeMaterialFile(materialFile(currentMaterial), thicknessEntries(), grammageEdit->text().toInt(nullptr, 10),
                      densityEdit->text().toInt(nullptr, 10));
    modified = false;
}

void SonivarInputDlg::clearThicknessList()
{
    {
        // Clearing a filled box signals index -1, which fiberThicknessChanged answers by calling
        // this method again; the blocker prevents that nested run.
        const QSignalBlocker block(thicknessBox);
        thicknessBox->clear();
    }
    emit comboBoxNonEmpty(false);
    refreshTableAndGraph();
    compressionSlider->setEnabled(false);
}

void SonivarInputDlg::appendEntry(const VliessDataPtr& entry)
{
    // The item text is a copy of the name, so a later change of entry->name must also be passed to
    // the box, as editThicknessButtonClicked does.
    thicknessBox->addItem(entry->name, QVariant::fromValue(entry));
}

void SonivarInputDlg::mediaChanged()
{
    // Has to come before the list is cleared, because the entries to be saved exist only in
    // thicknessBox.
    saveIfModified();
    clearThicknessList();
    if (materialBox->count() == 0 || materialBox->currentIndex() < 0) {
        emit comboBoxNonEmpty(false);
        setTableCurves({});
        setGraphCurves({});
        grammageEdit->setText(QStringLiteral("400"));
        densityEdit->setText(QStringLiteral("1370"));
        setupCompressionPreview();
        refreshTableAndGraph();
        // Setting the two edits above fires materialConstantsChanged when their text differs,
        // which marks the material as modified. The flag is therefore cleared after them.
        modified = false;
        emit enableGUI(false);
        return;
    }
    const QString name = materialBox->currentText();
    VliessDataList entries;
    int grammage = grammageEdit->text().toInt();
    int density = densityEdit->text().toInt();
    readMaterialFile(materialFile(name), entries, grammage, density);
    clearThicknessList();
    grammageEdit->setText(QString::number(grammage));
    densityEdit->setText(QString::number(density));
    {
        // With signals on, the first added item would become current and trigger a refresh while
        // the rest of the list is still missing. The single refresh below covers the complete
        // list.
        const QSignalBlocker block(thicknessBox);
        for (const VliessDataPtr& entry : entries)
            appendEntry(entry);
        if (!entries.empty())
            thicknessBox->setCurrentIndex(0);
    }
    setupCompressionPreview();
    refreshTableAndGraph();
    emit comboBoxNonEmpty(thicknessBox->count() > 0);
    // Changes only now, after the old material has been dealt with. The flag is reset after it
    // because filling in grammage and density counts as an edit, and without the reset the next
    // switch would ask to save an untouched material.
    currentMaterial = name;
    modified = false;
    emit enableGUI(true);
}

void SonivarInputDlg::addMediaClicked()
{
    for (;;) {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("New Material"), QStringLiteral("Material Name:"),
                                                   QLineEdit::Normal, QString(), &ok);
        // Cancel and an empty name both end the loop; only a name that is already taken asks
        // again.
        if (!ok || name.isEmpty())
            return;
        if (materialBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
            messageBoxCritical(this, QStringLiteral("Duplicate material name"),
                               QStringLiteral("Material name already exists!"));
            continue;
        }
        saveIfModified();
        // The file is created first, with no entries and the default constants, so that
        // mediaChanged below finds it and loads the new material like an existing one.
        writeMaterialFile(materialFile(name), {}, 400, 1370);
        {
            // Adding to an empty box and moving the selection would each signal a change; blocking
            // them leaves exactly one load, the explicit call below.
            const QSignalBlocker block(materialBox);
            materialBox->addItem(name);
            materialBox->setCurrentIndex(materialBox->count() - 1);
        }
        // After the answer No the flag is still set, and mediaChanged would put the same question
        // a second time.
        modified = false;
        mediaChanged();
        return;
    }
}

void SonivarInputDlg::deleteMediaClicked()
{
    const unsigned answer = messageBoxQuestion(this, QStringLiteral("Delete Material"),
                                               QStringLiteral("Are you sure that you want to delete material ") +
                                                   currentMaterial + QLatin1Char('?'),
                                               MsgYes | MsgNo, MsgNo);
    if (answer != MsgYes)
        return;
    QFile::remove(materialFile(currentMaterial));
    // Without this, mediaChanged would offer to save the deleted material, and Yes would write its
    // file again.
    modified = false;
    {
        const QSignalBlocker block(materialBox);
        materialBox->removeItem(materialBox->findText(currentMaterial, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    // Loads whichever material the box selected after the removal, or resets and disables the
    // editing widgets if none is left.
    mediaChanged();
}

void SonivarInputDlg::newThicknessButtonClicked()
{
    // The dialog gets an entry preset with the default frequencies at absorption 0. It enters the
    // box only after the dialog is accepted (result 1), so cancelling simply drops it.
    auto entry = std::make_shared<VliessData>();
    for (int f : defaultFrequencies())
        entry->curve.push_back({double(f), 0.0});
    SonivarNewThicknessDlg dialog(entry, defaultFrequencies());
    dialog.setWindowTitle(QStringLiteral("Enter Absorption Values"));
    if (dialog.exec() != 1)
        return;
    appendEntry(entry);
    thicknessBox->setCurrentIndex(thicknessBox->count() - 1);
    refreshTableAndGraph();
    emit comboBoxNonEmpty(true);
    // A second, different thickness can make the preview possible, and a thicker sample moves the
    // slider's upper end, so the preview is set up again after each change to the entries.
    setupCompressionPreview();
    modified = true;
}

void SonivarInputDlg::editThicknessButtonClicked()
{
    const VliessDataPtr current = thicknessEntry(thicknessBox->currentIndex());
    if (!current)
        return;
    // The dialog works on a copy so that cancelling leaves the stored entry untouched. On
    // acceptance the values are assigned through the old pointer; the box keeps the same object,
    // and only its item text needs updating.
    auto copy = std::make_shared<VliessData>(*current);
    SonivarNewThicknessDlg dialog(copy, defaultFrequencies());
    dialog.setWindowTitle(QStringLiteral("Edit Absorption Values"));
    if (dialog.exec() != 1)
        return;
    *current = *copy;
    thicknessBox->setItemText(thicknessBox->currentIndex(), current->name);
    refreshTableAndGraph();
    setupCompressionPreview();
    modified = true;
}

void SonivarInputDlg::deleteThicknessButtonClicked()
{
    const int index = thicknessBox->currentIndex();
    if (index < 0)
        return;
    const unsigned answer = messageBoxWarning(this, QStringLiteral("Delete Thickness"),
                                              QStringLiteral("Delete data for thickness ") +
                                                  thicknessBox->itemText(index) + QLatin1Char('?'),
                                              MsgOk | MsgCancel, MsgCancel);
    if (answer != MsgOk)
        return;
    thicknessBox->removeItem(index);
    // Comes before the refresh so that a prediction based on the deleted entry is gone or
    // recalculated when the graph is filled.
    setupCompressionPreview();
    refreshTableAndGraph();
    emit comboBoxNonEmpty(thicknessBox->count() > 0);
    modified = true;
}

void SonivarInputDlg::fiberThicknessChanged(int index)
{
    if (index != -1) {
        refreshTableAndGraph();
        return;
    }
    // Index -1 means the last entry was removed. Clearing the empty box again is harmless and also
    // disables the entry controls and the slider.
    clearThicknessList();
}

void SonivarInputDlg::materialConstantsChanged()
{
    // Runs for typed text and for setText alike, so code that fills the edits from a file has to
    // clear the flag afterwards.
    modified = true;
    setupCompressionPreview();
}

void SonivarInputDlg::refreshTableAndGraph()
{
    const VliessDataPtr current = thicknessBox ? thicknessEntry(thicknessBox->currentIndex()) : nullptr;
    // The table shows the selected thickness alone, while the graph compares all of them. The
    // prediction is added to the graph's list only; it never enters thicknessBox, so saving a
    // material does not write it.
    setTableCurves(current ? VliessDataList{current} : VliessDataList{});
    VliessDataList all = thicknessBox ? thicknessEntries() : VliessDataList{};
    if (predicted)
        all.push_back(predicted);
    setGraphCurves(all);
}

void SonivarInputDlg::setupCompressionPreview()
{
    predicted.reset();
    compressionSlider->setEnabled(false);
    minimumLabel->clear();
    maximumLabel->clear();
    if (thicknessBox->count() < 2)
        return;
    const double g = grammageEdit->text().toDouble();
    const double rho = densityEdit->text().toDouble();
    // Grammage in g/m² divided by density in kg/m³ gives millimetres, the thickness of the fibre
    // material without any pores. With 400 and 1370 this is about 0.29, raised to the lower limit
    // of 1; with 3000 and 1370 it is about 2.19, rounded up to 3.
    const double dmin = std::ceil(std::max(1.0, g / rho));
    const VliessDataList entries = thicknessEntries();
    double tmax = 0.0;
    bool allEqual = true;
    for (const VliessDataPtr& e : entries) {
        tmax = std::max(tmax, e->thickness);
        allEqual = allEqual && e->thickness == entries.front()->thickness;
    }
    // A density of 0 makes dmin infinite (or undefined): no preview.
    if (allEqual || !(dmin <= tmax))
        return;
    // Must exist before setRange: a changed range can move the slider and signal at once, and
    // compressionThicknessChanged does nothing while predicted is null.
    predicted = std::make_shared<VliessData>();
    compressionSlider->setEnabled(true);
    // For dmin 1 and tmax 3 the slider runs from 10 to 30. The conversion cuts off further
    // decimals, so a largest thickness of 2.55 mm ends at 25, or 2.5 mm.
    compressionSlider->setRange(int(dmin * 10.0), int(tmax * 10.0));
    minimumLabel->setText(QString::number(dmin, 'g', 6) + QStringLiteral("mm"));
    maximumLabel->setText(QString::number(tmax, 'g', 6) + QStringLiteral("mm"));
    // Called directly because the slider signals only when its value changes, and the new range
    // may leave it where it was; the fresh prediction would then have no curve.
    compressionThicknessChanged(compressionSlider->value());
}

void SonivarInputDlg::compressionThicknessChanged(int position)
{
    if (!predicted)
        return;
    const double t = position / 10.0;
    predicted->kind = VliessData::Compressed;
    predicted->thickness = t;
    predicted->name = QStringLiteral("Compressed: ") + QString::number(t, 'g', 6) + QStringLiteral("mm");
    const double g = grammageEdit->text().toDouble();
    const double rho = densityEdit->text().toDouble();
    VliessDataList fitted;
    // Only entries that are not themselves of the compressed kind feed the fit, so predicted data
    // does not influence the prediction.
    for (const VliessDataPtr& e : thicknessEntries())
        if (e->kind != VliessData::Compressed)
            fitted.push_back(e);
    const auto [k0, n] = fitPermeabilityPowerLaw(g, rho, fitted);
    predicted->curve.clear();
    // compressedLayerAbsorption receives no separate frequency list, so the curve has to hold its
    // x-values beforehand; the zeros are placeholders for the absorption. Position 25, for
    // example, gives a curve for a layer of 2.5 mm.
    for (int f : defaultFrequencies())
        predicted->curve.push_back({double(f), 0.0});
    compressedLayerAbsorption(t, porosityAtThickness(g, rho, t), k0, n, predicted->curve);
    refreshTableAndGraph();
}

void SonivarInputDlg::loadExampleData()
{
    saveIfModified();
    clearThicknessList();
    auto example = std::make_shared<VliessData>();
    example->name = QStringLiteral("Example");
    example->kind = VliessData::Measured;
    example->thickness = 3.0;
    for (int i = 0; i < 18; ++i)
        example->curve.push_back({double(exampleFrequencies[i]), double(exampleAbsorption[i])});
    appendEntry(example);
    emit comboBoxNonEmpty(true);
    grammageEdit->setText(QStringLiteral("400"));
    densityEdit->setText(QStringLiteral("1370"));
    // One entry is too few for a preview, so this call drops any earlier prediction before the
    // refresh redraws the graph with the example alone.
    setupCompressionPreview();
    refreshTableAndGraph();
}

void SonivarInputDlg::clickedOk()
{
    // The dialog closes whatever the answer is; No discards the changes made since the last save.
    saveIfModified();
    accept();
}

}  // namespace tessaro::Sonivar
