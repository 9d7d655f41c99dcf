#include "gui/results/widgets/FileTypeList.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>
#include <utility>

namespace tessaro {

namespace {

const std::pair<const char*, const char*> descriptions[] = {
    {"log", "Solver log output"},
    {"pde", "Solver initialization file"},
    {"vap", "Velocity and pressure field"},
    {"hht", "Scalar result field"},
    {"tvf", "Volume fractions field"},
    {"tst", "Tessaro voxel structure"},
    {"leS", "Tessaro voxel structure"},
    {"les", "Tessaro voxel structure"},
    {"t32", "Tessaro 32-bit voxel structure"},
    {"tad", "Tessaro analytic data"},
    {"ejr", "EJ solver restart data"},
    {"est", "Electrostatic field"},
    {"tpp", "Particle position data"},
    {"tpt", "Particle trajectory data"},
    {"tfr", "Flow resistivity data"},
    {"dci", "Collision statistics"},
    {"cff", "Constituent material coefficients"},
    {"zur", "Displacements and Stresses"},
    {"krf", "Kestrane result file"},
    {"tsr", "Tessaro result file"},
    {"tmc", "Tessaro macro"},
    {"tps", "Tessaro dialog settings"},
    {"pas", "Pressure and saturation data"},
    {"tof", "Tessaro orientation data"},
    {"dst", "Tessaro distance transform data"},
    {"num", "Tessaro number data"},
};

enum
{
    KeepId = 1,
    DeleteId = 2
};

}  // namespace

FileTypeList::FileTypeList(InputGroup* group, const QString& title)
{
    if (group)
        group->add(this);
    setTitle(title);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("File Type"), this), 0, 0);
    m_keepHeader = new QLabel(QStringLiteral("Keep"), this);
    m_deleteHeader = new QLabel(QStringLiteral("Delete"), this);
    m_packHeader = new QLabel(QStringLiteral("Pack"), this);
    grid->addWidget(m_keepHeader, 0, 1);
    grid->addWidget(m_deleteHeader, 0, 2);
    grid->addWidget(m_packHeader, 0, 1);
    m_packHeader->hide();
    for (int r = 0; r < capacity; ++r) {
        Row& row = m_rows[static_cast<std::size_t>(r)];
        row.label = new QLabel(this);
        row.keep = new QRadioButton(this);
        row.remove = new QRadioButton(this);
        row.pack = new QCheckBox(this);
        row.choice = new QButtonGroup(this);
        row.choice->setExclusive(true);
        row.choice->addButton(row.keep, KeepId);
        row.choice->addButton(row.remove, DeleteId);
        grid->addWidget(row.label, r + 1, 0);
        grid->addWidget(row.keep, r + 1, 1);
        grid->addWidget(row.remove, r + 1, 2);
        grid->addWidget(row.pack, r + 1, 1, 1, 2);
        for (QWidget* w : {static_cast<QWidget*>(row.label), static_cast<QWidget*>(row.keep),
                           static_cast<QWidget*>(row.remove), static_cast<QWidget*>(row.pack)})
            w->hide();
    }
}

FileTypeList::~FileTypeList() = default;

QString FileTypeList::description(const QString& suffix)
{
    for (const auto& [known, text] : descriptions)
        if (suffix == QLatin1String(known))
            return QString::fromLatin1(text);
    return QStringLiteral("Unkown file type");
}

int FileTypeList::shownCount() const
{
    return std::min<int>(static_cast<int>(m_suffixes.size()), capacity);
}

void FileTypeList::setFileTypes(const QStringList& suffixes)
{
    m_suffixes = suffixes;
    rebuild();
}

void FileTypeList::setMode(int mode)
{
    m_mode = mode;
    rebuild();
}

void FileTypeList::rebuild()
{
    const bool pack = m_mode == Pack;
    m_keepHeader->setVisible(!pack);
    m_deleteHeader->setVisible(!pack);
    m_packHeader->setVisible(pack);
    const int shown = shownCount();
    for (int r = 0; r < capacity; ++r) {
        Row& row = m_rows[static_cast<std::size_t>(r)];
        const bool used = r < shown;
        if (used) {
            const QString& suffix = m_suffixes[r];
            row.label->setText(description(suffix) + QStringLiteral(" (*.") + suffix + QLatin1Char(')'));
            row.pack->setChecked(true);
            row.keep->setChecked(true);
        }
        row.label->setVisible(used);
        row.pack->setVisible(used && pack);
        row.keep->setVisible(used && !pack);
        row.remove->setVisible(used && !pack);
    }
}

QStringList FileTypeList::suffixesToDelete() const
{
    QStringList chosen;
    if (m_mode != CleanUp)
        return chosen;
    for (int r = 0; r < shownCount(); ++r)
        if (m_rows[static_cast<std::size_t>(r)].remove->isChecked())
            chosen << m_suffixes[r];
    return chosen;
}

QStringList FileTypeList::suffixesToPack() const
{
    QStringList chosen;
    if (m_mode != Pack)
        return chosen;
    for (int r = 0; r < shownCount(); ++r)
        if (m_rows[static_cast<std::size_t>(r)].pack->isChecked())
            chosen << m_suffixes[r];
    return chosen;
}

void FileTypeList::write(SettingsMap& map)
{
    map.put(QStringLiteral("SuffixesToDelete"), suffixesToDelete().join(QLatin1Char(',')), QString());
    map.put(QStringLiteral("SuffixesToPack"), suffixesToPack().join(QLatin1Char(',')), QString());
}

void FileTypeList::read(SettingsMap& map)
{
    // Rows not named keep their choice; unknown suffixes are ignored.
    for (const QString& suffix : map.getStringList(QStringLiteral("SuffixesToDelete"))) {
        const int r = static_cast<int>(m_suffixes.indexOf(suffix));
        if (r >= 0 && r < capacity)
            m_rows[static_cast<std::size_t>(r)].remove->setChecked(true);
    }
    for (const QString& suffix : map.getStringList(QStringLiteral("SuffixesToPack"))) {
        const int r = static_cast<int>(m_suffixes.indexOf(suffix));
        if (r >= 0 && r < capacity)
            m_rows[static_cast<std::size_t>(r)].pack->setChecked(true);
    }
}

void FileTypeList::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column, 1, 3);
}

void FileTypeList::setGUIMode(Mode mode)
{
    setVisible(mode != Hidden);
    // Inactive greys the rows like every other input but keeps them editable.
    setEnabled(mode == Active || mode == Inactive);
    setPalette(makeInactiveEditPalette(mode));
}

}  // namespace tessaro
