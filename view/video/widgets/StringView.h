#pragma once

#include "gui/plots/View1D.h"

#include <QList>

class QLineEdit;

namespace tessaro {

// The time ruler of one non-interpolated property: one dot per key frame and
// a main dot (the row's cursor), with an editable text field between each
// key frame's dot and the next one showing the value ("Content") that holds
// from that key frame on. Dots carry "IsMainDot" and "Content" as dynamic
// properties; fields carry "Owner", the index of their dot in `dots`.
class StringView : public View1D
{
    Q_OBJECT

public:
    explicit StringView(QWidget* parent);
    ~StringView() override;

    void addDot(View1D_Dot* dot) override;
    void removeDot(View1D_Dot* dot) override;
    // The ruler's clear-all, under its base's name.
    void removeAllDots() override;
    void setView(const Vector2d& view) override;

    // Sorted by position; the same dots as the ruler's own set, not owned.
    QList<View1D_Dot*> dots;
    // Created on first need and kept; unused ones are hidden.
    QList<QLineEdit*> textFields;
    // Set while the view itself writes a field's text.
    bool updating = false;

signals:
    void stateUpdate(tessaro::View1D_Dot* Owner);

public slots:
    void UpdateTextfields();
    void UpdateElements() override;

protected slots:
    void textChanged(const QString& newText);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool placeField(View1D_Dot* dot, int from, int to, int slot);
};

}  // namespace tessaro
