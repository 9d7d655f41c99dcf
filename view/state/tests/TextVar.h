#pragma once

#include "view/state/VarBase.h"

#include "core/settings/SettingsMap.h"

namespace tessaro::testing {

// A string variable as the view-state classes build them: set stores a
// different value and reports it, an equal value ends the round trip.
class TextVar : public VarBase
{
    Q_OBJECT

public:
    using VarBase::VarBase;
    using VarBase::set;

    QString value;
    int setCalls = 0;

    void set(QString text) override
    {
        ++setCalls;
        if (text == value)
            return;
        value = text;
        emit changed(value);
        emit changed();
    }
    void write(SettingsMap& map) override { map.put(name(), value, QString()); }
    void read(SettingsMap& map, int) override { set(map.getString(name())); }
    VarBase* clone() const override
    {
        auto* copy = new TextVar(name());
        copy->value = value;
        return copy;
    }
    void assign(const VarBase& other) override
    {
        if (auto* text = dynamic_cast<const TextVar*>(&other); text && text->name() == name())
            set(text->value);
    }
};

}  // namespace tessaro::testing
