#pragma once

#include "gui/inputs/DialogInput.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QString>

namespace tessaro {

class InputGroup;

// A number between two bounds, typed or set with a slider between "Stable"
// and "Fast" (relaxation factors of the flow solvers). The slider works in
// hundredths of the value.
class SliderDoubleInput : public QLineEdit, public DialogInput
{
    Q_OBJECT

public:
    SliderDoubleInput(InputGroup* group, const QString& label, const QString& key, const QString& toolTip,
                      double minimum, double maximum);
    ~SliderDoubleInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    void hide();
    void show();

    QSlider* slider() const { return bar; }
    QLabel* labelWidget() const { return label; }

public slots:
    void setSlider();
    void setEdit(int position);

private:
    bool acceptable() const;

    QPointer<QLabel> label;
    QPointer<QLabel> leftLabel;
    QPointer<QLabel> rightLabel;
    QPointer<QSlider> bar;
    QPointer<QGridLayout> inner;
    QString key;
    double minimum;
    double maximum;
};

}  // namespace tessaro
