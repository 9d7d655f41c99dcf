#pragma once

#include "view/vars/Var.h"

#include <vector>

namespace tessaro {

class VolumeField;

// The name of a loaded volume field and the components found for it; the
// components belong to the core.
class VarField : public VarString
{
    Q_OBJECT

public:
    VarField(const QString& name, int requiredComponents, Vars* parent = nullptr);

    using VarString::set;
    void set(QString value) override;
    // Looks the components up again after the loaded fields changed.
    void refresh();
    // The required number of components, each present with values.
    bool isValid() const;
    int componentCount() const { return static_cast<int>(m_components.size()); }
    const std::vector<VolumeField*>& components() const { return m_components; }
    VarBase* clone() const override;

signals:
    void range(double lo, double hi);

public slots:
    void fieldDeleted();

private:
    int m_required;
    std::vector<VolumeField*> m_components;
};

}  // namespace tessaro
