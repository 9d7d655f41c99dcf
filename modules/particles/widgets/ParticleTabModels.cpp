/*
 * Fills the material grid and links each material's two model boxes to parameter columns in the
 * particle table. setMaterialType() decides which pass-through entries a box offers, the
 * set...Model() methods turn a stored code into a box entry, and the change...Model() methods
 * write the headers and default cells of the chosen model. The boxes themselves hold the
 * selection; m_passThroughTexts and m_firstLibraryEntry translate it back to a code and a library.
 * The grid has to exist before types or models are set, and a material's type has to be set before
 * its pass-through model. Choosing a model overwrites parameter cells, so stored cell values must
 * be written after it.
 */
#include "modules/particles/widgets/ParticleTab.h"

#include "core/text/TextFormat.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "gui/inputs/MaterialIcon.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTableWidgetItem>

namespace tessaro {

namespace {

// Pass-through texts by list position; the position maps to the model code.
const QStringList& builtinPassThroughTexts()
{
    // passThroughEntries() and setPassThroughModel() pick these texts by fixed index, and
    // makeMaterialGrid() appends the library entries from position 6 on. Adding or reordering a
    // text therefore means adapting those indices and kCodeOfPosition together.
    static const QStringList texts{
        QStringLiteral("All particles pass"),
        QStringLiteral("Const. absorption rate"),
        QStringLiteral("Clogging"),
        QStringLiteral("Const. efficiency"),
        QStringLiteral("Velocity-dependent efficiency"),
        QStringLiteral("Impassable"),
    };
    return texts;
}

// Position and code differ: "Clogging" at position 2 has code 3, and "Impassable" at position 5
// has code 1. Library entries start at position 6, all share code 6 and have no element here.
constexpr int kCodeOfPosition[6] = {0, 2, 3, 4, 5, 1};

const char* const kRestitutionTip =
    "Restitution = 0: all energy is lost at collisions.\nRestitution = 1: no  energy is lost at collisions.";
const char* const kAlphaSpeedTip =
    "Column Speed & Alpha : look-up table for the deposition rate at different velocities.\nSpeed = magnitude of "
    "the particle velocity.\n";
const char* const kAlphaTip =
    "Column Speed & Alpha : look-up table for the deposition rate at different velocities.\nAlpha  = 0  : the "
    "probablity of a particle passing through a voxel is 1.\nAlpha  = inf: the probablity of a particle passing "
    "through a voxel is 0.\n";
const char* const kThicknessTip = "The medium thickness corresponding to the provided Efficiency value.\n";
const char* const kEfficiencyTip =
    "Efficiency = the probability of the particle to get filtered when traveling through a media of the provided "
    "Thickness.\n";
const char* const kEfficiencySpeedTip =
    "Column Speed & Efficiency : look-up table for the filter efficiency at different particle velocities.\nSpeed "
    "= magnitude of the particle velocity.\n";
const char* const kEfficiencyTableTip =
    "Column Speed & Efficiency : look-up table for the filter efficiency at different particle velocities.\n"
    "Efficiency = the probability of the particle to get filtered when traveling through a media of the provided "
    "Thickness.\n";

QString modelTypeLabel(int type)
{
    switch (type) {
    case ParticleTab::Solid:
        return QStringLiteral("(Solid)");
    case ParticleTab::Porous:
        return QStringLiteral("(Porous)");
    case ParticleTab::DepositedParticles:
        return QStringLiteral("(Deposited Particles)");
    default:
        return QString();
    }
}

QString libraryEntry(const QString& path)
{
    // Only the text before the first dot of the file name is kept, so "lib/model.v2.so" becomes
    // "UDF: model". Libraries in different folders can thus end up with the same entry text.
    const QString name = path.section(QLatin1Char('/'), -1);
    return QStringLiteral("UDF: ") + name.section(QLatin1Char('.'), 0, 0);
}

// A stored path that names an older release's ".dll" also matches the ".so"
// built for the same library.
int findLibrary(const std::vector<ParticleTab::UdfLibrary>& libraries, const QString& path)
{
    // Exact matches are tried over the whole list first, so a library stored under its own name
    // wins over a ".so" counterpart that stands earlier in the list.
    for (std::size_t j = 0; j < libraries.size(); ++j) {
        if (libraries[j].path == path)
            return int(j);
    }
    if (path.endsWith(QStringLiteral(".dll"))) {
        // Swaps the four characters of ".dll" for ".so": "udf/model.dll" is looked up as
        // "udf/model.so". The folder part has to match as well.
        const QString shared = path.left(path.size() - 4) + QStringLiteral(".so");
        for (std::size_t j = 0; j < libraries.size(); ++j) {
            if (libraries[j].path == shared)
                return int(j);
        }
    }
    // The callers treat -1 differently: setCollisionModel() falls back to the first built-in
    // model, setPassThroughModel() to the first library.
    return -1;
}

}  // namespace

void ParticleTab::makeMaterialGrid(QGridLayout* grid)
{
    grid->addWidget(new QLabel(QStringLiteral("ID")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Name")), 0, 1);
    passThroughHeader = new QLabel(QStringLiteral("Pass Through Model"));
    grid->addWidget(passThroughHeader, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Collision Model")), 0, 3);
    // Starts again from the built-in texts, so that library j sits at position 6 + j;
    // setPassThroughModel() relies on this offset.
    m_passThroughTexts = builtinPassThroughTexts();
    for (const UdfLibrary& library : m_passThroughLibraries)
        m_passThroughTexts << libraryEntry(library.path);
    const QStringList collisionEntries = collisionModelNames();
    // Material 0 gets no widgets and its array elements stay null, so methods that index the boxes
    // need an id from 1 to 15. The id doubles as the grid row because row 0 holds the captions.
    for (int id = 1; id < kMaterials; ++id) {
        const auto m = std::size_t(id);
        iconLabels[m] = new QLabel;
        iconLabels[m]->setPixmap(makeMaterialIcon(id));
        typeLabels[m] = new QLabel;
        passThroughBoxes[m] = new QComboBox;
        collisionBoxes[m] = new QComboBox;
        // The collision entries are the same for all materials and are filled in here. The
        // pass-through box stays empty until setMaterialType() knows which models fit the type.
        collisionBoxes[m]->addItems(collisionEntries);
        // Entries arrive with the material types and libraries, often after the
        // panel is shown. Each box keeps the width of its longest entry and the
        // page scrolls sideways instead of cutting the entries.
        for (QComboBox* box : {passThroughBoxes[m], collisionBoxes[m]}) {
            box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            box->setSizePolicy(QSizePolicy::Minimum, box->sizePolicy().verticalPolicy());
        }
        grid->addWidget(iconLabels[m], id, 0);
        grid->addWidget(typeLabels[m], id, 1);
        grid->addWidget(passThroughBoxes[m], id, 2);
        grid->addWidget(collisionBoxes[m], id, 3);
        // Connected after addItems(), because filling an empty combo box selects its first entry
        // and would already run changeCollisionModel().
        connect(collisionBoxes[m], &QComboBox::currentIndexChanged, this, [this, id] { changeCollisionModel(id); });
        connect(passThroughBoxes[m], &QComboBox::currentIndexChanged, this, [this, id] { changePassThruModel(id); });
    }
}

QStringList ParticleTab::collisionModelNames() const
{
    // The position in this list is the model code, 0 to 2. Libraries follow from index 3, which
    // collisionModel() and collisionLibraryIndex() depend on.
    QStringList names{QStringLiteral("Caught on first touch"), QStringLiteral("Hamaker"), QStringLiteral("Sieving")};
    for (const UdfLibrary& library : m_collisionLibraries)
        names << libraryEntry(library.path);
    return names;
}

QStringList ParticleTab::passThroughEntries(int type) const
{
    const QStringList& t = m_passThroughTexts;
    // Everything behind the six built-in texts, which is an empty list when no library was found.
    QStringList libraries = t.mid(6);
    const bool filter = m_submodule == 1 || m_submodule == 2;
    switch (type) {
    case Solid:
        return {t[5]};
    case Porous:
        if (!filter)
            return {t[0], t[5]};
        // "Clogging" is moved behind the other built-in models, so a box index is not a position
        // in m_passThroughTexts: "Const. efficiency" is at box index 2 but text position 3. The
        // libraries must stay last, because setMaterialType() finds the first of them by counting
        // back from the end.
        return QStringList{t[0], t[1], t[3], t[4], t[5], t[2]} + libraries;
    case DepositedParticles:
        if (!filter)
            return {t[0]};
        // Deposited particles are not offered "Impassable", so their libraries start at index 5
        // instead of 6.
        return QStringList{t[0], t[1], t[3], t[4], t[2]} + libraries;
    default:
        return {};
    }
}

void ParticleTab::setMaterialType(int id, int type)
{
    if (id < 0 || id >= kMaterials)
        return;
    const auto m = std::size_t(id);
    m_materialType[m] = type;
    // The type of material 0 is recorded, but there is no box to refill.
    if (id == 0)
        return;
    QComboBox* box = passThroughBoxes[m];
    // Text and index are both remembered, since the same text can move. "Impassable" is index 0
    // for a solid and index 4 for a porous material in the filter life-time submodules.
    const QString previous = box->currentText();
    const int previousIndex = box->currentIndex();
    const QStringList entries = passThroughEntries(type);
    {
        // The refill passes through other selections; only the one it ends
        // on counts as the user's choice.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(entries);
        // The selection is carried over by text. If the new type does not offer it, the box stays
        // on its first entry, as when a material set to "Clogging" becomes solid and ends on
        // "Impassable".
        const int again = entries.indexOf(previous);
        if (again >= 0)
            box->setCurrentIndex(again);
    }
    typeLabels[m]->setText(modelTypeLabel(type));
    const bool withLibraries = (m_submodule == 1 || m_submodule == 2) && (type == Porous || type == DepositedParticles);
    // With two libraries a porous material has 8 entries, so the first library is at index 6.
    // Without libraries the value equals the entry count, which no box index reaches.
    m_firstLibraryEntry[m] = int(entries.size()) - (withLibraries ? int(m_passThroughLibraries.size()) : 0);
    // The signals were blocked during the refill, so the model change is applied by hand. An
    // unchanged selection must not go through changePassThruModel(), which would replace the
    // user's parameter values by the defaults.
    if (box->currentText() != previous || box->currentIndex() != previousIndex)
        changePassThruModel(id);
    else
        updateColumnVisibility();
}

void ParticleTab::updateMaterialType(int id, bool porous)
{
    setMaterialType(id, porous ? Porous : Solid);
    updateMaterialRows();
}

int ParticleTab::collisionModel(int id) const
{
    const int index = collisionBoxes[std::size_t(id)]->currentIndex();
    if (index < 0)
        return 0;
    // All libraries share code 3; collisionLibraryIndex() tells which one is meant. An empty
    // selection counts as code 0.
    return index >= 3 ? 3 : index;
}

int ParticleTab::passThroughModel(int id) const
{
    // Looked up by text because the box order depends on the material type. Equal library texts do
    // no harm here, since each position from 6 on gives code 6.
    const int position = m_passThroughTexts.indexOf(passThroughBoxes[std::size_t(id)]->currentText());
    if (position < 0)
        return 0;
    return position >= 6 ? 6 : kCodeOfPosition[position];
}

int ParticleTab::collisionLibraryIndex(int id) const
{
    const int index = collisionBoxes[std::size_t(id)]->currentIndex();
    // Box index 4 means library 1. The upper bound keeps callers from indexing past the library
    // list.
    return index >= 3 && index - 3 < int(m_collisionLibraries.size()) ? index - 3 : -1;
}

int ParticleTab::passThroughLibraryIndex(int id) const
{
    // The code is checked first, because the index of a built-in entry says nothing about
    // libraries. For deposited particles with first library entry 5, box index 6 gives library 1.
    if (passThroughModel(id) != 6)
        return -1;
    // By position, not by text: two libraries may share an entry text.
    const int lib = passThroughBoxes[std::size_t(id)]->currentIndex() - m_firstLibraryEntry[std::size_t(id)];
    return lib >= 0 && lib < int(m_passThroughLibraries.size()) ? lib : -1;
}

void ParticleTab::setParameterHeader(int id, int column, const QString& text, const QString& toolTip)
{
    auto* item = new QTableWidgetItem(text);
    item->setIcon(QIcon(makeMaterialColorSwatch(id)));
    item->setToolTip(toolTip);
    // The table takes ownership of the item and deletes the header item it replaces, so headers
    // can be set again on each model change.
    table->setHorizontalHeaderItem(column, item);
}

void ParticleTab::setDefaultCells(int column, const QString& text, const QString& toolTip)
{
    // Without the blocker each changed cell would emit cellChanged and redraw the distribution
    // graph. The tool tip is set after the text because the loop relies on the cell holding an
    // item by then.
    const QSignalBlocker block(table);
    for (int r = 0; r < table->rowCount(); ++r) {
        setCellText(r, column, text);
        table->item(r, column)->setToolTip(toolTip);
    }
}

void ParticleTab::changeCollisionModel(int id)
{
    // The boxes can change before makeSizePage() has created the table; there are no columns to
    // label at that point.
    if (table == nullptr)
        return;
    // Material 2 has its collision block at 9 + 16 * 2 = 41, up to column 56.
    const int k = collisionColumn(id);
    switch (collisionModel(id)) {
    case 1:
        setParameterHeader(id, k + 1, QStringLiteral("Adhesion\n [J]"), QString());
        setParameterHeader(id, k, QStringLiteral("Restitution\n(in [0,1])"), QString::fromUtf8(kRestitutionTip));
        setDefaultCells(k + 1, QStringLiteral("1e-20"), QString());
        setDefaultCells(k, QStringLiteral("0.5"), QString::fromUtf8(kRestitutionTip));
        break;
    case 2:
        // Sieving uses the same first column as Hamaker for the restitution and leaves the
        // adhesion column beside it untouched.
        setParameterHeader(id, k, QStringLiteral("Restitution\n(in [0,1])"), QString::fromUtf8(kRestitutionTip));
        setDefaultCells(k, QStringLiteral("0.5"), QString::fromUtf8(kRestitutionTip));
        break;
    case 3: {
        const int lib = collisionLibraryIndex(id);
        if (lib < 0)
            break;
        const UdfLibrary& library = m_collisionLibraries[std::size_t(lib)];
        // Only the headers are written for a library; the cells keep their texts, unlike in
        // changePassThruModel(), which also fills in defaults.
        for (int i = 0; i < library.parameterCount; ++i) {
            // A library may name fewer parameters than it has. The rest are numbered from 1, so
            // the third parameter without a name is headed "Parameter 3".
            const QString header = i < library.parameterNames.size()
                                       ? library.parameterNames[i]
                                       : QStringLiteral("Material\nParameter %1").arg(i + 1);
            setParameterHeader(id, k + i, header, QString());
        }
        break;
    }
    default:
        break;
    }
    updateColumnVisibility();
}

void ParticleTab::changePassThruModel(int id)
{
    if (table == nullptr)
        return;
    // The pass-through blocks follow all 16 collision blocks: material 2 starts at 9 + 16 * 18 =
    // 297.
    const int p = passThroughColumn(id);
    // The speed and value defaults are comma-separated tables with four entries each, so the
    // defaults in the neighbouring column need the same length.
    const QString speeds = QStringLiteral("1e-06,1,20,100");
    switch (passThroughModel(id)) {
    case 2:
    case 3:
        // The first column of the block is left out here; codes 4 and 5 keep the media thickness
        // there. The second column is a speed for codes 2, 3 and 5 but an efficiency for code 4,
        // so headers and cells are rewritten on each change.
        setParameterHeader(id, p + 1, QStringLiteral("Speed\n [m/s]"), QString::fromUtf8(kAlphaSpeedTip));
        setParameterHeader(id, p + 2, QStringLiteral("Alpha\n [1/s]"), QString::fromUtf8(kAlphaTip));
        setDefaultCells(p + 1, speeds, QString::fromUtf8(kAlphaSpeedTip));
        setDefaultCells(p + 2, QStringLiteral("1,900,10000,100000"), QString::fromUtf8(kAlphaTip));
        break;
    case 4:
        setParameterHeader(id, p, QStringLiteral("Media\nThickness [m]"), QString::fromUtf8(kThicknessTip));
        setParameterHeader(id, p + 1, QStringLiteral("Efficiency\n [1]"), QString::fromUtf8(kEfficiencyTip));
        setDefaultCells(p, QStringLiteral("0.001"), QString::fromUtf8(kThicknessTip));
        setDefaultCells(p + 1, QStringLiteral("0.9"), QString::fromUtf8(kEfficiencyTip));
        break;
    case 5:
        setParameterHeader(id, p, QStringLiteral("Media\nThickness [m]"), QString::fromUtf8(kThicknessTip));
        setParameterHeader(id, p + 1, QStringLiteral("Speed\n [m/s]"), QString::fromUtf8(kEfficiencySpeedTip));
        setParameterHeader(id, p + 2, QStringLiteral("Efficiency\n [1]"), QString::fromUtf8(kEfficiencyTableTip));
        setDefaultCells(p, QStringLiteral("0.001"), QString::fromUtf8(kThicknessTip));
        setDefaultCells(p + 1, speeds, QString::fromUtf8(kEfficiencySpeedTip));
        setDefaultCells(p + 2, QStringLiteral("0.6,0.7,0.8,0.9"), QString::fromUtf8(kEfficiencyTableTip));
        break;
    case 6: {
        const int lib = passThroughLibraryIndex(id);
        if (lib < 0)
            break;
        const UdfLibrary& library = m_passThroughLibraries[std::size_t(lib)];
        for (int i = 0; i < library.parameterCount; ++i) {
            const QString header = i < library.parameterNames.size()
                                       ? library.parameterNames[i]
                                       : QStringLiteral("Pass-Through\nParameter %1").arg(i + 1);
            setParameterHeader(id, p + i, header, QString());
            // Library defaults go by parameter position: 0.0001 for the first, 0.9 for the second
            // and 1 for the others.
            setDefaultCells(p + i, i == 0 ? QStringLiteral("0.0001") : i == 1 ? QStringLiteral("0.9")
                                                                               : QStringLiteral("1"),
                            QString());
        }
        break;
    }
    default:
        break;
    }
    updateColumnVisibility();
}

void ParticleTab::updateMaterialRows()
{
    for (int id = 1; id < kMaterials; ++id) {
        const auto m = std::size_t(id);
        const int type = m_materialType[m];
        // Deposited particles have no row in submodules 0 and 3, where their only pass-through
        // entry is "All particles pass".
        const bool hidden = type == Absent || type == PoreSpace ||
                            (type == DepositedParticles && (m_submodule == 0 || m_submodule == 3));
        // This method only hides. Code that shows widgets, such as showPassThru(), has to call it
        // afterwards so that the rows of absent materials vanish again.
        if (!hidden)
            continue;
        for (QWidget* w : std::initializer_list<QWidget*>{iconLabels[m], typeLabels[m], passThroughBoxes[m],
                                                          collisionBoxes[m]})
            w->hide();
    }
}

void ParticleTab::showPassThru(bool show)
{
    if (show) {
        passThroughHeader->show();
        for (int id = 1; id < kMaterials; ++id)
            passThroughBoxes[std::size_t(id)]->show();
    } else {
        // Hidden boxes still supply the model codes, so they are set to "Impassable" before they
        // disappear. Showing them later does not bring back the earlier selections.
        for (int id = 1; id < kMaterials; ++id)
            setPassThroughModel(id, 1, QString());
        // The deposit material is the exception and ends on "All particles pass"; the list for
        // deposited particles has no "Impassable" entry for the loop to select.
        setPassThroughModel(kDepositMaterial, 0, QString());
        passThroughHeader->hide();
        for (int id = 1; id < kMaterials; ++id)
            passThroughBoxes[std::size_t(id)]->hide();
    }
    updateMaterialRows();
}

void ParticleTab::setCollisionModel(int id, int code, const QString& libraryFile)
{
    QComboBox* box = collisionBoxes[std::size_t(id)];
    int index = 0;
    if (code == 1 || code == 2) {
        index = code;
    } else if (code == 3) {
        const int lib = findLibrary(m_collisionLibraries, libraryFile);
        // A library that is not found falls back to "Caught on first touch", as does an unknown
        // code.
        index = lib >= 0 ? 3 + lib : 0;
    }
    // setCurrentIndex() is silent when the index does not change, yet headers and defaults are
    // needed in any case. The signal is therefore blocked and the change applied by hand, exactly
    // once.
    const QSignalBlocker block(box);
    box->setCurrentIndex(index);
    changeCollisionModel(id);
}

void ParticleTab::setPassThroughModel(int id, int code, const QString& libraryFile)
{
    QComboBox* box = passThroughBoxes[std::size_t(id)];
    const QStringList& t = m_passThroughTexts;
    int index = -1;
    if (code == 6) {
        // A library no longer found gives the first one; without any the
        // selection stays.
        if (!m_passThroughLibraries.empty()) {
            const int lib = std::max(0, findLibrary(m_passThroughLibraries, libraryFile));
            const int first = m_firstLibraryEntry[std::size_t(id)];
            // The box must really list the library at this index. A solid material offers no
            // libraries, so the check fails and its selection stays.
            if (box->count() > first + lib && box->itemText(first + lib) == t[6 + lib])
                index = first + lib;
        }
    } else {
        // "Impassable" serves code 1 and any code the loop does not know; the loop covers only the
        // five positions before it.
        QString text = t[5];
        for (int position = 0; position < 5; ++position) {
            if (kCodeOfPosition[position] == code)
                text = t[position];
        }
        index = box->findText(text);
    }
    // findText() gives -1 when the material type does not offer the model, for example "Clogging"
    // on a solid. Passing that on would clear the selection.
    if (index >= 0) {
        const QSignalBlocker block(box);
        box->setCurrentIndex(index);
    }
    // Runs even if the selection stayed, so the parameter cells of the current model are reset to
    // their defaults.
    changePassThruModel(id);
}

}  // namespace tessaro
