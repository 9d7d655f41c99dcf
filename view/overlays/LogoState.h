#pragma once

#include "view/vars/Vars.h"

#include <QImage>

namespace tessaro {

// The product logo in a corner of a view: bit 0 of "Align" right, bit 1 top.
class LogoState : public RenderVars
{
    Q_OBJECT

public:
    explicit LogoState(Vars* parent = nullptr);

    Var<int> align;

    VarBase* clone() const override;
};

// The logo of the 2D view, whose state predates "2015" without a corner.
class Logo2D : public LogoState
{
    Q_OBJECT

public:
    explicit Logo2D(Vars* parent = nullptr);

    // Before "2015" only the shown flag is read and the corner is bottom left.
    void read(SettingsMap& map, int version) override;
    VarBase* clone() const override;

    // Paints the logo into its corner of image; the 70-pixel status strip,
    // when drawn, is kept free. Without fixed fractions the height follows
    // the picture's aspect.
    void draw(QImage& image, bool stripDrawn, double widthFraction, double heightFraction, bool fixedFractions) const;
    void draw(QImage& image, const QImage& picture, bool stripDrawn, double widthFraction, double heightFraction,
              bool fixedFractions) const;

private:
    // The last scaled picture: pictures of one size in a row scale once.
    mutable QImage m_scaled;
    mutable qint64 m_scaledFrom = 0;
};

// The application's logo picture, decoded once; empty while the resource
// is missing.
QImage logoPicture();

}  // namespace tessaro
