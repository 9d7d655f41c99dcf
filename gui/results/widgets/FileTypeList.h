#pragma once

#include "gui/inputs/DialogInput.h"

#include <QGroupBox>
#include <QString>
#include <QStringList>

#include <array>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QRadioButton;

namespace tessaro {

class InputGroup;

// The file types found in a result folder, one row per suffix: in clean-up
// mode each type is kept or deleted, in pack mode each is packed or not. The
// decision is carried by "SuffixesToDelete" and "SuffixesToPack" under the
// prefix of the dialog that holds the box. Every rebuild starts from keeping
// all types or packing all of them.
class FileTypeList : public QGroupBox, public DialogInput
{
    Q_OBJECT

public:
    enum
    {
        CleanUp = 0,
        Pack = 1
    };
    // The rows the box can show; suffixes beyond them are not offered.
    static constexpr int capacity = 32;

    FileTypeList(InputGroup* group, const QString& title);
    ~FileTypeList() override;

    void setFileTypes(const QStringList& suffixes);
    void setMode(int mode);
    int mode() const { return m_mode; }
    const QStringList& fileTypes() const { return m_suffixes; }

    QStringList suffixesToDelete() const;
    QStringList suffixesToPack() const;

    // The same operations under the names the result-folder packing uses.
    void setPackMode(int mode) { setMode(mode); }
    void setSuffixes(const QStringList& suffixes) { setFileTypes(suffixes); }
    QStringList getSuffixesToDelete() const { return suffixesToDelete(); }
    QStringList getSuffixesToPack() const { return suffixesToPack(); }

    // "Unkown file type" for a suffix not in the table (spelled so).
    static QString description(const QString& suffix);

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    void setGUIMode(Mode mode) override;

    // Row r + 1 shows suffix r.
    QLabel* rowLabel(int row) const { return m_rows[static_cast<std::size_t>(row)].label; }
    QRadioButton* keepButton(int row) const { return m_rows[static_cast<std::size_t>(row)].keep; }
    QRadioButton* deleteButton(int row) const { return m_rows[static_cast<std::size_t>(row)].remove; }
    QCheckBox* packBox(int row) const { return m_rows[static_cast<std::size_t>(row)].pack; }
    QLabel* keepHeader() const { return m_keepHeader; }
    QLabel* deleteHeader() const { return m_deleteHeader; }
    QLabel* packHeader() const { return m_packHeader; }

private:
    struct Row
    {
        QLabel* label = nullptr;
        QRadioButton* keep = nullptr;
        QRadioButton* remove = nullptr;
        QCheckBox* pack = nullptr;
        QButtonGroup* choice = nullptr;
    };

    int shownCount() const;
    void rebuild();

    QStringList m_suffixes;
    int m_mode = CleanUp;
    QLabel* m_keepHeader = nullptr;
    QLabel* m_deleteHeader = nullptr;
    QLabel* m_packHeader = nullptr;
    std::array<Row, capacity> m_rows;
};

}  // namespace tessaro
