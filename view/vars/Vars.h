#pragma once

#include "view/vars/Var.h"

#include <memory>
#include <vector>

namespace tessaro {

// A group of view-state variables. Members write and read in list order
// under the group name as key prefix (none for an empty name); a change of
// any member is re-emitted as the group's changed().
class Vars : public VarBase
{
    Q_OBJECT

public:
    explicit Vars(const QString& name, Vars* parent = nullptr);
    ~Vars() override;

    // Not owned: members are the owner's own objects.
    void add(VarBase* child);
    void removeChild(VarBase* child);
    const std::vector<VarBase*>& children() const { return m_children; }

    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    bool checkPreconditions(QString& message) override;
    bool checkParameters(QString& message) override;
    // A group of clones, owning them.
    VarBase* clone() const override;
    // Member by member, in list order.
    void assign(const VarBase& other) override;

public slots:
    void forward();

protected:
    void writeChildren(SettingsMap& map);
    void readChildren(SettingsMap& map, int version);
    void pushName(SettingsMap& map) const;
    void popName(SettingsMap& map) const;
    // The group frees the variable with itself (the members of a clone).
    void own(VarBase* child);

private:
    std::vector<VarBase*> m_children;
    std::vector<std::unique_ptr<VarBase>> m_owned;
};

// Program-wide: view groups write all their members, shown or not.
extern bool writeAllViewKeys;

// A renderer's group: a "<name>Shown" flag at the parent's level and the
// members under the group name, read and written only while shown.
class RenderVars : public Vars
{
    Q_OBJECT

public:
    explicit RenderVars(const QString& name, Vars* parent = nullptr);

    VarBool& shown() { return m_shown; }
    const VarBool& shown() const { return m_shown; }
    bool isShown() const { return m_shown.value(); }
    // A group of alternatives keeps the selection itself: the flag then has
    // no key of its own and is neither written nor read.
    void dropShownKey() { m_shownKeyed = false; }
    bool hasShownKey() const { return m_shownKeyed; }
    bool isValid() const { return m_valid; }

    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    bool checkPreconditions(QString& message) override;
    bool checkParameters(QString& message) override;
    // A plain group of the same name with clones of the members; the flag
    // starts shown, values follow by assign.
    VarBase* clone() const override;
    void assign(const VarBase& other) override;

public slots:
    void setValid(bool valid);

signals:
    void validated(bool valid);

private:
    RendererEnabled m_shown;
    bool m_shownKeyed = true;
    bool m_valid = false;
};

}  // namespace tessaro
