#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace tessaro {

// The parts every distribution line shows: a name label, a summary line and
// an "Edit ..." button that opens the record's dialog.

// The "Edit ..." button with its tool tip, without a parent.
QToolButton* makeEditButton(const QString& toolTip);

// The summaries name modes such as "<Uniformly in Bounded Box>", longer than
// a line edit's default width: from now on the line grows to its text, and
// keeps any wider room a host gave it for its longest summary.
void growToSummary(QLineEdit* summaryLine);

// The three parts in one row of a margin-less grid installed on owner, the
// label column at least 100 pixels wide.
void layOutDistributionLine(QWidget* owner, QLabel* nameLabel, QLineEdit* summaryLine, QToolButton* editButton);

}  // namespace tessaro
