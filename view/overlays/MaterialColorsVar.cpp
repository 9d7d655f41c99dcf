/*
 * Makes a TSColors object usable as a variable of a view state, forwarding its change signal as
 * the variable's own. Reads and writes go straight to the object in use, shared or owned, while
 * assign copies between two such objects.
 */
#include "view/overlays/MaterialColorsVar.h"

#include "core/settings/SettingsMap.h"
#include "view/state/ColorOptions.h"
#include "view/vars/Var.h"

namespace tessaro {

// m_colors takes its pointer from m_own, so m_own must stay declared before it in the class.
MaterialColorsVar::MaterialColorsVar(TSColors* shared)
    : VarBase(QStringLiteral("MaterialColors")),
      m_own(shared ? nullptr : std::make_unique<TSColors>()),
      m_colors(shared ? shared : m_own.get())
{
    connect(m_colors, &TSColors::changed, this, qOverload<>(&VarBase::changed));
}

// Defined here because the unique_ptr needs the complete TSColors, which the header only declares.
MaterialColorsVar::~MaterialColorsVar() = default;

void MaterialColorsVar::write(SettingsMap& map) { m_colors->write(map); }

void MaterialColorsVar::read(SettingsMap& map, int)
{
    // A state without the block keeps the colours: read as such it would
    // leave no valid scheme.
    if (map.contains(QStringLiteral("MaterialColors:Scheme")))
        m_colors->read(map);
}

bool MaterialColorsVar::checkParameters(QString& message)
{
    // The other schemes do not put user colours to use, so out-of-range channels pass there.
    if (m_colors->schemeIndex() != TSColors::UserDefined)
        return true;
    const VarCheck<int> channel = rangeCheck(0, 255);
    for (int m = 0; m < 16; ++m) {
        const RGB& rgb = m_colors->userColors[std::size_t(m)];
        const QString key = QStringLiteral("Material") + twoDigitMaterialID(m) + QStringLiteral("RGB");
        if (!checkEachElement(key, std::vector<int>(rgb.begin(), rgb.end()), channel, message))
            return false;
    }
    return true;
}

VarBase* MaterialColorsVar::clone() const
{
    auto* copy = new MaterialColorsVar;
    copy->assign(*this);
    return copy;
}

void MaterialColorsVar::assign(const VarBase& other)
{
    const auto* same = dynamic_cast<const MaterialColorsVar*>(&other);
    // Two variables that share one colour object have nothing to copy.
    if (!same || same->name() != name() || same->m_colors == m_colors)
        return;
    const TSColors& from = *same->m_colors;
    m_colors->setScheme(from.schemeWord());
    m_colors->userColors = from.userColors;
    m_colors->blackColors = from.blackColors;
    m_colors->backgroundColor = from.backgroundColor;
    // The colour sets above are assigned directly, so the change is announced by hand once all of
    // them are in place.
    emit m_colors->changed();
}

}  // namespace tessaro
