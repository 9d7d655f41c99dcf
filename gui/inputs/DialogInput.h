#pragma once

#include <QString>

class QGridLayout;
class QHBoxLayout;
class QWidget;

namespace tessaro {

class SettingsMap;

// Presentation of an input. An input keeps no record of its mode: each
// setGUIMode re-applies visibility and palettes, so any mode may follow any other.
enum Mode
{
    Active = 0,
    Inactive = 1,  // greyed by the inactive palettes, still editable
    Fixed = 2,     // value shown read-only in the mirror edit
    Hidden = 3
};

// The interface of every input bound to a key of a parameter map. Concrete
// inputs are widgets with this as their second base; they are created without
// a Qt parent and belong to the page their layout is installed on.
class DialogInput
{
public:
    virtual ~DialogInput();

    virtual void write(SettingsMap& map) = 0;
    virtual void read(SettingsMap& map) = 0;
    // False with a sentence naming the input when the value is not acceptable.
    virtual bool check(QString& message);
    virtual void addToLayout(QGridLayout* grid, int row, int column) = 0;
    virtual int rowCount();
    virtual void setGUIMode(Mode mode);

    // The widget behind 15 pixels per indentation level; the grid that
    // receives the layout owns it.
    QHBoxLayout* makeLayout(QWidget* widget) const;

    // Indentation levels of the label; dialogs set it to show an input as
    // subordinate to the one above.
    int indent = 0;
};

// One keyword of the value-check syntax (case-insensitive): NONE, positive,
// non-negative, negative, min<x>, max<x>, larger<x>, smaller<x>. A failing
// keyword sets message and returns false; a passing one leaves it untouched.
bool checkValue(double value, const QString& name, const QString& keyword, QString& message);

// Shows or hides a part of an input. A part that has no parent yet is only
// released from an earlier hide, so that it appears with the page it is laid
// out on instead of as a window of its own.
void setPartVisible(QWidget* widget, bool visible);

// Frees a part of an input that was never laid out on a page (a page frees
// the parts it took itself).
template <typename Guard>
void deleteUnplacedPart(Guard& part)
{
    if (part && part->parentWidget() == nullptr)
        delete part.data();
}

}  // namespace tessaro
