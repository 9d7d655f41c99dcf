/*
 * Maps generator type names to their settings widgets and to their pictures. Both functions build
 * the fibre names from the same patterns of kind, length and profile, and compare or look up the
 * complete name. They work independently of each other, one through a chain of tests and the other
 * through a table built once, so a new generator type has to be entered in both. A name that
 * neither knows gives a null widget and the default picture.
 */
#include "gui/generatorwidgets/GeneratorWidgetFactory.h"

#include "gui/generatorwidgets/BoxGeneratorWidget.h"
#include "gui/generatorwidgets/BundleInfFiberGeneratorWidget.h"
#include "gui/generatorwidgets/BundleShortFiberGeneratorWidget.h"
#include "gui/generatorwidgets/CombinedGeneratorWidget.h"
#include "gui/generatorwidgets/ConvexPolyhedronGeneratorWidget.h"
#include "gui/generatorwidgets/CurvedFiberGeneratorWidget.h"
#include "gui/generatorwidgets/EllipsoidGeneratorWidget.h"
#include "gui/generatorwidgets/GeneralCurvedFiberGeneratorWidget.h"
#include "gui/generatorwidgets/HollowSphereGeneratorWidget.h"
#include "gui/generatorwidgets/InfFiberGeneratorWidget.h"
#include "gui/generatorwidgets/PaperGeneratorWidget.h"
#include "gui/generatorwidgets/PlanarPolyhedronGeneratorWidget.h"
#include "gui/generatorwidgets/PyramidGeneratorWidget.h"
#include "gui/generatorwidgets/ShortFiberGeneratorWidget.h"
#include "gui/generatorwidgets/SphereGeneratorWidget.h"

#include <QHash>

namespace tessaro {

// Names are compared whole and case-sensitively, so the order of the tests does not affect the
// result: "BundleInfiniteCircularFiberGenerator" passes the test for
// "InfiniteCircularFiberGenerator" without matching and is found further down. Profiles are handed
// on as the same words that occur in the names, because the widgets use them to choose their
// inputs.
GeneratorSettingsWidget* createGeneratorWidget(const QString& generatorName, int mode)
{
    if (generatorName == QLatin1String("SphereGenerator"))
        return new SphereGeneratorWidget(mode);
    if (generatorName == QLatin1String("HollowSphereGenerator"))
        return new HollowSphereGeneratorWidget(mode);
    if (generatorName == QLatin1String("EllipsoidGenerator"))
        return new EllipsoidGeneratorWidget(mode);
    if (generatorName == QLatin1String("BoxGenerator"))
        return new BoxGeneratorWidget(mode);
    if (generatorName == QLatin1String("PyramidGenerator"))
        return new PyramidGeneratorWidget(mode);
    if (generatorName == QLatin1String("PlanarPolyhedronGenerator"))
        return new PlanarPolyhedronGeneratorWidget(mode);
    if (generatorName == QLatin1String("ConvexPolyhedronGenerator"))
        return new ConvexPolyhedronGeneratorWidget(mode);
    if (generatorName == QLatin1String("CombinedGenerator"))
        return new CombinedGeneratorWidget(mode);
    // Straight fibres exist for all eight profiles. "ShortHollowFiberGenerator" fails both tests
    // for "Circular", then matches the second test for "Hollow" and gives
    // ShortFiberGeneratorWidget("Hollow", mode). The infinite kind does not receive the mode.
    for (const char* profile :
         {"Circular", "Hollow", "Rosetta", "Elliptical", "Cellulose", "Rectangular", "Angular", "Arbitrary"}) {
        const QString p = QString::fromLatin1(profile);
        if (generatorName == QStringLiteral("Infinite%1FiberGenerator").arg(p))
            return new InfFiberGeneratorWidget(p);
        if (generatorName == QStringLiteral("Short%1FiberGenerator").arg(p))
            return new ShortFiberGeneratorWidget(p, mode);
    }
    // Curved fibres are split by profile: these four get the plain curved widget, and the three in
    // the next loop get the general one, which has a torsion page.
    // "CurvedEllipticalFiberGenerator" without "General" therefore matches nothing.
    for (const char* profile : {"Circular", "Hollow", "Rosetta", "Angular"}) {
        if (generatorName == QStringLiteral("Curved%1FiberGenerator").arg(QLatin1String(profile)))
            return new CurvedFiberGeneratorWidget(QString::fromLatin1(profile));
    }
    for (const char* profile : {"Elliptical", "Cellulose", "Rectangular"}) {
        if (generatorName == QStringLiteral("GeneralCurved%1FiberGenerator").arg(QLatin1String(profile)))
            return new GeneralCurvedFiberGeneratorWidget(QString::fromLatin1(profile));
    }
    // Infinite bundles come in three profiles but short ones in two, so
    // "BundleShortRosettaFiberGenerator" ends up as null. The picture table has no entry for that
    // name either.
    for (const char* profile : {"Circular", "Elliptical", "Rosetta"}) {
        const QString p = QString::fromLatin1(profile);
        if (generatorName == QStringLiteral("BundleInfinite%1FiberGenerator").arg(p))
            return new BundleInfFiberGeneratorWidget(p);
        if (p != QLatin1String("Rosetta") && generatorName == QStringLiteral("BundleShort%1FiberGenerator").arg(p))
            return new BundleShortFiberGeneratorWidget(p, mode);
    }
    // In paper names the length comes before the profile, as in
    // "ShortCellulosePaperFiberGenerator". The constructor takes them the other way round, and as
    // both are strings the compiler would not notice a swap.
    for (const char* length : {"Short", "Infinite"}) {
        for (const char* profile : {"Circular", "Elliptical", "Cellulose", "Rectangular"}) {
            if (generatorName == QStringLiteral("%1%2PaperFiberGenerator").arg(QLatin1String(length), QLatin1String(profile)))
                return new PaperGeneratorWidget(mode, QString::fromLatin1(profile), QString::fromLatin1(length));
        }
    }
    // Callers have to test for null before they place the widget.
    return nullptr;
}

QString generatorIcon(const QString& generatorName)
{
    // The table is filled by the lambda on the first call and shared by all later ones. It is
    // const from then on, so calls only read it.
    static const QHash<QString, QString> icons = [] {
        QHash<QString, QString> table{
            {QStringLiteral("SphereGenerator"), QStringLiteral(":/Sphere")},
            {QStringLiteral("PlanarPolyhedronGenerator"), QStringLiteral(":/PlanPolyhedron")},
            {QStringLiteral("EllipsoidGenerator"), QStringLiteral(":/Ellipsoid")},
            {QStringLiteral("BoxGenerator"), QStringLiteral(":/Box")},
            {QStringLiteral("PyramidGenerator"), QStringLiteral(":/Pyramid")},
            {QStringLiteral("ConvexPolyhedronGenerator"), QStringLiteral(":/ConvexPolyhedron")},
            {QStringLiteral("CombinedGenerator"), QStringLiteral(":/CombinedObject")},
            {QStringLiteral("HollowSphereGenerator"), QStringLiteral(":/HollowSphere")},
            {QStringLiteral("CurvedCircularFiberGenerator"), QStringLiteral(":/CircularCrossSection")},
            {QStringLiteral("CurvedHollowFiberGenerator"), QStringLiteral(":/HollowCrossSection")},
            {QStringLiteral("CurvedRosettaFiberGenerator"), QStringLiteral(":/RosettaCrossSection")},
            {QStringLiteral("CurvedAngularFiberGenerator"), QStringLiteral(":/AngularCrossSection")},
            {QStringLiteral("GeneralCurvedEllipticalFiberGenerator"), QStringLiteral(":/EllipticalCrossSection")},
            {QStringLiteral("GeneralCurvedCelluloseFiberGenerator"), QStringLiteral(":/CelluloseCrossSection")},
            {QStringLiteral("GeneralCurvedRectangularFiberGenerator"),
             QStringLiteral(":/RectangularCrossSection")},
            {QStringLiteral("BundleInfiniteCircularFiberGenerator"), QStringLiteral(":/CircularBundle")},
            {QStringLiteral("BundleShortCircularFiberGenerator"), QStringLiteral(":/CircularBundle")},
            {QStringLiteral("BundleInfiniteEllipticalFiberGenerator"), QStringLiteral(":/EllipticalBundle")},
            {QStringLiteral("BundleShortEllipticalFiberGenerator"), QStringLiteral(":/EllipticalBundle")},
            {QStringLiteral("BundleInfiniteRosettaFiberGenerator"), QStringLiteral(":/RosettaBundle")},
        };
        // Adds the sixteen straight-fibre names. Short fibres have pictures of their own, infinite
        // ones show the cross-section: "ShortHollowFiberGenerator" gives ":/ShortHollow" and
        // "InfiniteHollowFiberGenerator" gives ":/HollowCrossSection".
        for (const char* profile :
             {"Circular", "Hollow", "Rosetta", "Elliptical", "Cellulose", "Rectangular", "Angular", "Arbitrary"}) {
            const QString p = QString::fromLatin1(profile);
            table.insert(QStringLiteral("Short%1FiberGenerator").arg(p), QStringLiteral(":/Short") + p);
            table.insert(QStringLiteral("Infinite%1FiberGenerator").arg(p), QStringLiteral(":/%1CrossSection").arg(p));
        }
        // Short and infinite paper fibres of one profile share the cross-section picture, so these
        // eight names lead to four pictures.
        for (const char* profile : {"Circular", "Elliptical", "Cellulose", "Rectangular"}) {
            const QString p = QString::fromLatin1(profile);
            for (const char* length : {"Short", "Infinite"})
                table.insert(QStringLiteral("%1%2PaperFiberGenerator").arg(QString::fromLatin1(length), p),
                             QStringLiteral(":/%1CrossSection").arg(p));
        }
        return table;
    }();
    // value() returns the fallback without adding the unknown name to the table.
    return icons.value(generatorName, QStringLiteral(":/DefaultObject"));
}

}  // namespace tessaro
