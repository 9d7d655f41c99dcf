#pragma once

#include "view/vars/Var.h"

#include <QStringList>

namespace tessaro {

// A text variable whose value is one of a fixed list of names; the index
// follows the text and is -1 for a text outside the list.
class VarEnum : public VarString
{
    Q_OBJECT

public:
    VarEnum(const QString& name, const QStringList& texts, int index, Vars* parent = nullptr);

    using VarString::set;
    int index() const { return m_index; }
    const QStringList& texts() const { return m_texts; }
    void set(QString value) override;
    void read(SettingsMap& map, int version) override;
    VarBase* clone() const override;

private:
    QStringList m_texts;
    int m_index;
};

}  // namespace tessaro
