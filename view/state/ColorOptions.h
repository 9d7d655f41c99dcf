#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace tessaro {

class SettingsMap;

using RGB = std::array<int, 3>;

// The material colours of the views under one of six schemes. The user
// table, the black-background table and the background colour are kept
// whatever the scheme; the scheme decides which one a view sees.
class TSColors : public QObject
{
    Q_OBJECT

public:
    enum Scheme
    {
        UserDefined = 0,
        DataBase = 1,
        ColorsWithBg = 2,
        BlackAndWhite = 3,
        Gray = 4,
        ReversedGray = 5
    };
    // The scheme words in index order.
    static const std::array<const char*, 6>& schemeWords();

    // Map positioned at "Tessaro:ColorOptions": the block "MaterialColors".
    void read(SettingsMap& map);
    void write(SettingsMap& map) const;
    // Under the user scheme every user colour channel must lie in 0..255;
    // other schemes never show the user table, so they always pass.
    bool check(QString& message) const;
    // A freshly constructed set (construction values, not this one's).
    std::unique_ptr<TSColors> clone() const;

    // Channel 0 red, 1 green, 2 blue of material 0..15, 0..255.
    std::uint8_t getMaterialColor(int material, int channel) const;
    std::uint8_t getBackgroundRed() const { return background(0); }
    std::uint8_t getBackgroundGreen() const { return background(1); }
    std::uint8_t getBackgroundBlue() const { return background(2); }
    // The shipped colour of a material, whatever the user chose: previews of
    // materials outside the views show it. 0 for a key that is not there.
    static std::uint8_t getBuiltinMaterialColor(int material, int channel);

    // The word is looked up; -1 when it is not a scheme word. The word is
    // kept either way, so a stored state is written back as it was read.
    void setScheme(const QString& word);
    int schemeIndex() const { return m_scheme; }
    QString schemeWord() const;

    std::array<RGB, 16> userColors{};
    std::array<RGB, 16> blackColors{};
    RGB backgroundColor{};

signals:
    void changed();

private:
    std::uint8_t background(int channel) const;

    int m_scheme = UserDefined;
    QString m_schemeWord = QStringLiteral("USER_DEFINED");
};

// Which material IDs the views draw.
class TSVisibility : public QObject
{
    Q_OBJECT

public:
    TSVisibility();

    // Map positioned at "Tessaro:ColorOptions": the block "MaterialVisibility".
    void read(SettingsMap& map);
    void write(SettingsMap& map) const;

    // Out-of-range IDs are invisible and cannot be set.
    bool isVisible(int material) const;
    void setVisible(int material, bool visible);

signals:
    void changed();

private:
    std::array<bool, 16> m_visible;
};

// The one colour and visibility choice of the application, read from the
// current settings when it is first used.
class ColorOptions
{
public:
    static ColorOptions& instance();

    TSColors colors;
    TSVisibility visibility;

    // Re-reads both sets from a settings map (the current settings by default).
    void readFrom(SettingsMap& map);

private:
    ColorOptions();
};

// "Material07RGB" style key part: the ID as two digits.
QString twoDigitMaterialID(int material);

}  // namespace tessaro
