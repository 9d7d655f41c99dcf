#include "view/viewers/raycast/VarEnum.h"

namespace tessaro {

VarEnum::VarEnum(const QString& name, const QStringList& texts, int index, Vars* parent)
    : VarString(name, texts.value(index), parent), m_texts(texts), m_index(texts.indexOf(m_value))
{
}

void VarEnum::set(QString value)
{
    // Listeners of the change signals read the index: it follows the text
    // before they are told.
    m_index = static_cast<int>(m_texts.indexOf(value));
    VarString::set(value);
    m_index = static_cast<int>(m_texts.indexOf(m_value));
}

void VarEnum::read(SettingsMap& map, int) { set(map.getString(name(), QString())); }

VarBase* VarEnum::clone() const { return new VarEnum(name(), m_texts, m_index); }

}  // namespace tessaro
