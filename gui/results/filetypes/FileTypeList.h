#pragma once

#include "gui/inputs/DialogInput.h"

#include <QGroupBox>
#include <QStringList>

#include <vector>

class QAbstractButton;
class QGridLayout;

namespace tessaro {

class InputGroup;

// The file types of a result folder, one row each, marked to keep or delete
// (clean-up mode) or to pack (pack mode). At most 32 rows; rows of files
// without a suffix are not shown.
class FileTypeList : public QGroupBox, public DialogInput
{
    Q_OBJECT

public:
    static constexpr int MaxRows = 32;

    FileTypeList(InputGroup* group, const QString& title);

    // 0 clean-up, 1 pack; rebuilds the rows.
    void setPackMode(int mode);
    void setSuffixes(const QStringList& suffixes);
    QStringList getSuffixesToDelete() const;
    QStringList getSuffixesToPack() const;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    // "<description> (*.<suffix>)".
    static QString rowText(const QString& suffix);

private:
    struct Row
    {
        QString suffix;
        QAbstractButton* keep = nullptr;
        QAbstractButton* remove = nullptr;
        QAbstractButton* pack = nullptr;
    };

    void rebuild();

    int m_mode = 0;
    QStringList m_suffixes;
    std::vector<Row> m_rows;
    QWidget* m_body = nullptr;
};

}  // namespace tessaro
