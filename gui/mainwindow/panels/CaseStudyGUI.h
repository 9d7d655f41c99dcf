#pragma once

#include <QGroupBox>

namespace tessaro {

class GuiComboBox;

// The module panel "Case Studies": one predefined-macro page per folder of
// "CaseStudies" in the installation that holds macros or scripts.
class CaseStudyGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit CaseStudyGUI(QWidget* parent = nullptr);

    GuiComboBox* comboBox = nullptr;
};

}  // namespace tessaro
