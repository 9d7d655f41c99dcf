#pragma once

#include "view/video/InterpolationDescription.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QCheckBox;
class QFrame;
class QListWidget;
class QListWidgetItem;
class QMenu;

namespace tessaro {

// The colours the property list hands to ticked properties: taking removes
// the last, an empty pool refills with the six standard colours first.
QColor takePoolColour(QList<QColor>& pool);
void givePoolColour(QList<QColor>& pool, const QColor& colour);

// One row of the property list: the property's check box and swatch, and for
// a vector property one check box and swatch per component.
class PropertyView_ListItem : public QWidget
{
    Q_OBJECT
public:
    PropertyView_ListItem(const InterpolationDescription& description, QMenu* addPropertyMenu,
                          QListWidgetItem* listEntry, QList<QColor>* pool, QWidget* parent);

    QString name() const { return m_name; }
    void setMainState(bool checked, bool setBox);
    void setComponentState(bool checked, int index, bool setBox);
    // What the context menu offers: "Hide" or "Show", then "Remove".
    QStringList menuEntries() const;

    QCheckBox* mainBox = nullptr;
    QCheckBox* expandBox = nullptr;
    QFrame* mainSwatch = nullptr;
    QList<QCheckBox*> componentBoxes;
    QList<QFrame*> componentSwatches;
    QColor mainColour;
    QList<QColor> componentColours;
    bool mainSelected = false;
    QList<bool> componentSelected;
    QListWidgetItem* listEntry;

signals:
    void Selected(int);
    void Deselected(int);
    void RemoveMe();

public slots:
    void stateChanged(int state);
    void stateChangedVec(int state);
    void ExpandRetract(int state);
    void customMenuRequested(QPoint position);
    void Hide();
    void Show();

private:
    QFrame* swatch();
    static void paint(QFrame* frame, const QColor& colour);

    QString m_name;
    InterpolationDescription m_description;
    int m_count;
    QMenu* m_addPropertyMenu;
    QList<QColor>* m_pool;
    bool m_busy = true;
};

// The list of the timeline editor's numeric properties.
class PropertyView : public QWidget
{
    Q_OBJECT
public:
    PropertyView(QList<QColor>* pool, QMenu* addPropertyMenu, QWidget* parent = nullptr);

    void selectAll();
    void deselectAll();
    void selectMatching(const QString& text);
    void clear();
    PropertyView_ListItem* row(int index) const;
    int rowCount() const;

    QListWidget* list;

signals:
    void selected(QString name, QColor colour);
    void deselected(QString name);
    void RemoveProperty(QString name);

public slots:
    void _Selected(int n);
    void _Deselected(int n);
    void addProperty(tessaro::InterpolationDescription description);
    void customMenuRequested(QPoint position);
    void RemoveMe_Reciever();
    void removeProperty_slot(QString name);

private:
    QList<QColor>* m_pool;
    QMenu* m_addPropertyMenu;
};

}  // namespace tessaro
