#pragma once

#include "gui/dialogs/TSDialog.h"
#include "solverrun/inputs/RemoveOverlapOptions.h"

#include <QString>

namespace tessaro {

class BoolInput;
class DoubleInput;
class UintInput;

// Edits overlap-removal options it does not own; the parameter map is never
// touched. OK copies the widgets into the options without checking them.
class RemoveOverlapDialog : public TSDialog
{
    Q_OBJECT

public:
    RemoveOverlapDialog(RemoveOverlapOptions& options, const QString& unit, double factor);

    UintInput* iterations = nullptr;
    UintInput* svpUnchanged = nullptr;
    DoubleInput* overlapSVP = nullptr;
    BoolInput* allowShift = nullptr;
    UintInput* numberOfShifts = nullptr;
    UintInput* shiftDistance = nullptr;
    BoolInput* allowRotation = nullptr;
    UintInput* numberOfRotations = nullptr;
    BoolInput* allowDeformation = nullptr;
    DoubleInput* maximalAngle = nullptr;
    BoolInput* useIsolationDistance = nullptr;
    DoubleInput* isolationDistance = nullptr;

public slots:
    void clickedOk() override;
    void maxAngleActive();
    void useIsoDist();

protected:
    QLayout* buildWidgets() override;

private:
    RemoveOverlapOptions& m_options;
    QString m_unit;
    double m_factor;
};

}  // namespace tessaro
