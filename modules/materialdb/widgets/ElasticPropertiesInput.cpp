/*
 * Shows one material law as text labels or, when the law is manual, as three edits lying in the
 * same grid cells. redraw() hides the parts and then shows those that the law's state and type
 * call for; setLaw() and the presence setters end in it. Typed numbers reach a law only through
 * currentLaw(), which builds a changed copy, and write() stores that copy.
 */
#include "modules/materialdb/widgets/ElasticPropertiesInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace tessaro {

namespace {

// Gives six significant digits: 0.3 stays "0.3", while 1234567 becomes "1.23457e+06".
QString number(double v)
{
    return QString::number(v, 'g', 6);
}

// Joins the first count entries, so {10, 5, 0} with count 2 gives "10; 5". The count must not
// exceed the length of the triple.
QString joined(const MaterialLaw::Triple& values, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << number(values[std::size_t(i)]);
    return parts.join(QStringLiteral("; "));
}

}  // namespace

ElasticPropertiesInput::ElasticPropertiesInput(InputGroup* group, const QString& key_)
    : QObject(group), key(key_)
{
    // A null group is allowed; the row then has no QObject parent and its owner must call write()
    // and read() itself.
    if (group)
        group->add(this);
    for (auto& label : m_labels) {
        label = new QLabel;
        label->setSizePolicy(QSizePolicy::MinimumExpanding, label->sizePolicy().verticalPolicy());
    }
    for (auto& edit : m_edits) {
        edit = new QLineEdit;
        // The edit is the validator's parent and deletes it.
        edit->setValidator(new QDoubleValidator(edit));
    }
    m_notDefined = new QLabel(QStringLiteral("not defined"));
    redraw();
}

ElasticPropertiesInput::~ElasticPropertiesInput()
{
    // The members are QPointers, so a widget that its parent has already deleted reads as null
    // here instead of dangling.
    for (auto& label : m_labels)
        deleteUnplacedPart(label);
    for (auto& edit : m_edits)
        deleteUnplacedPart(edit);
    deleteUnplacedPart(m_notDefined);
}

QLabel* ElasticPropertiesInput::valueLabel(int i) const { return m_labels[std::size_t(i)]; }
QLineEdit* ElasticPropertiesInput::valueEdit(int i) const { return m_edits[std::size_t(i)]; }
QLabel* ElasticPropertiesInput::notDefinedLabel() const { return m_notDefined; }

void ElasticPropertiesInput::addToLayout(QGridLayout* grid, int row, int column)
{
    // Edits share the cells of their labels: E, Poisson ratio, expansion.
    const int columns[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
        grid->addWidget(m_labels[std::size_t(i)], row, column + columns[i]);
    grid->addWidget(m_edits[0], row, column + 1);
    grid->addWidget(m_edits[1], row, column + 2);
    // There is no edit for the shear modulus, so edit 2 skips offset 3 and shares the cell of
    // label 3, the expansion.
    grid->addWidget(m_edits[2], row, column + 4);
    grid->addWidget(m_notDefined, row, column + 1, 1, 3);
    redraw();
}

void ElasticPropertiesInput::redraw()
{
    // Hiding comes first because the branches below return early and show just their own parts;
    // without it, parts of the previous state would remain on screen.
    for (auto& label : m_labels)
        setPartVisible(label, false);
    for (auto& edit : m_edits)
        setPartVisible(edit, false);
    setPartVisible(m_notDefined, false);
    if (m_hideAbsent && !m_present)
        return;
    // Reached by an absent row only when hiding is off; it then stays visible in the inactive
    // colours.
    const Mode look = m_present ? Active : Inactive;
    for (auto& label : m_labels)
        label->setPalette(makeInactivePalette(look));
    for (auto& edit : m_edits)
        edit->setPalette(makeInactiveEditPalette(look));
    m_notDefined->setPalette(makeInactivePalette(look));

    if (m_law.state() == PropertyState::NotDefined) {
        setPartVisible(m_notDefined, true);
        return;
    }
    // A manual law is isotropic, so the first entry of each triple holds its value.
    if (m_law.state() == PropertyState::Manual) {
        m_edits[0]->setText(number(m_law.youngsModuli()[0]));
        m_edits[1]->setText(number(m_law.poissonRatios()[0]));
        m_edits[2]->setText(number(m_law.thermalExpansions()[0]));
        for (auto& edit : m_edits)
            setPartVisible(edit, true);
        // Label 2 is the shear cell between the edits; the dash keeps it from looking empty.
        m_labels[2]->setText(QStringLiteral("-"));
        setPartVisible(m_labels[2], true);
        return;
    }

    const QString none = QStringLiteral("-");
    // These defaults stand for a law type without a case below: dashes for the moduli and the
    // first expansion value.
    QString e = none, nu = none, g = none, a = number(m_law.thermalExpansions()[0]);
    switch (m_law.type()) {
    case MaterialLawType::Isotropic:
    case MaterialLawType::NeoHookIsotropic:
    case MaterialLawType::MooneyRivlinIsotropic:
        e = number(m_law.youngsModuli()[0]);
        nu = number(m_law.poissonRatios()[0]);
        break;
    // Two directions differ here, which takes two values each for E, Poisson ratio and expansion
    // but one shear modulus.
    case MaterialLawType::TransverseIsotropic:
        e = joined(m_law.youngsModuli(), 2);
        nu = joined(m_law.poissonRatios(), 2);
        g = number(m_law.shearModuli()[0]);
        a = joined(m_law.thermalExpansions(), 2);
        break;
    case MaterialLawType::Orthotropic:
        e = joined(m_law.youngsModuli(), 3);
        nu = joined(m_law.poissonRatios(), 3);
        g = joined(m_law.shearModuli(), 3);
        a = joined(m_law.thermalExpansions(), 3);
        break;
    // The tensor takes the place of E, Poisson ratio and shear modulus; the expansion still has
    // three values of its own.
    case MaterialLawType::AnisotropicTensor:
        e = nu = g = QStringLiteral("def. by tensor");
        a = joined(m_law.thermalExpansions(), 3);
        break;
    default:
        break;
    }
    // Placed after the switch so that it overrides the expansion text of whichever case ran.
    if (!m_law.allowThermalExpansion())
        a = none;
    const QString texts[4] = {e, nu, g, a};
    for (int i = 0; i < 4; ++i) {
        m_labels[std::size_t(i)]->setText(texts[i]);
        setPartVisible(m_labels[std::size_t(i)], true);
    }
}

MaterialLaw ElasticPropertiesInput::currentLaw() const
{
    // The edits go into a copy, so asking for the law leaves m_law as it was.
    MaterialLaw law = m_law;
    if (law.state() == PropertyState::Manual) {
        law.setType(MaterialLawType::Isotropic);
        law.setAllowThermalExpansion(true);
        law.setYoungsModuli({m_edits[0]->text().toDouble(), 0.0, 0.0});
        law.setPoissonRatios({m_edits[1]->text().toDouble(), 0.0, 0.0});
        law.setThermalExpansions({m_edits[2]->text().toDouble(), 0.0, 0.0});
    }
    return law;
}

void ElasticPropertiesInput::setLaw(const MaterialLaw& law)
{
    m_law = law;
    redraw();
}

void ElasticPropertiesInput::write(SettingsMap& map)
{
    currentLaw().write(map, key);
}

void ElasticPropertiesInput::read(SettingsMap& map)
{
    // Starting from a default law keeps values of the old one from surviving the read. The 5 is
    // the format version of the map.
    MaterialLaw fresh;
    fresh.read(map, 5, key);
    setLaw(fresh);
}

void ElasticPropertiesInput::setPresent(bool present)
{
    m_present = present;
    redraw();
}

void ElasticPropertiesInput::setHideAbsent(bool hide)
{
    m_hideAbsent = hide;
    redraw();
}

}  // namespace tessaro
