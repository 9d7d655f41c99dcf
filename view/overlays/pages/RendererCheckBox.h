#pragma once

#include <QCheckBox>

namespace tessaro {

class VarBool;

// A check box bound both ways to a boolean view variable.
class RendererCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    RendererCheckBox(VarBool& variable, const QString& text, QWidget* page);
};

}  // namespace tessaro
