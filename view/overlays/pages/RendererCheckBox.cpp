/*
 * Copies the variable's value before connecting both directions; an unchanged value makes
 * setChecked() emit no toggled, which ends the echo.
 */
#include "view/overlays/pages/RendererCheckBox.h"

#include "view/vars/Var.h"

namespace tessaro {

RendererCheckBox::RendererCheckBox(VarBool& variable, const QString& text, QWidget* page)
    : QCheckBox(text, page)
{
    setChecked(variable.value());
    connect(this, &QCheckBox::toggled, &variable, qOverload<bool>(&VarBase::set));
    connect(&variable, qOverload<bool>(&VarBase::changed), this, &QCheckBox::setChecked);
}

}  // namespace tessaro
