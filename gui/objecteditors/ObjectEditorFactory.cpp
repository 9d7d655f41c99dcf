/*
 * Maps an object's type name to a new editor widget. Names of solids and composites are compared
 * whole; fibre names are then taken apart into prefix, profile word and the ending "Fiber", and
 * the word is handed to the editor for that prefix. A name that passes no test gives null.
 */
#include "gui/objecteditors/ObjectEditorFactory.h"

#include "gui/objecteditors/BoxTadWidget.h"
#include "gui/objecteditors/CombinedTadWidget.h"
#include "gui/objecteditors/ConvexPolyhedronTadWidget.h"
#include "gui/objecteditors/CurvedFiberTadWidget.h"
#include "gui/objecteditors/EllipsoidTadWidget.h"
#include "gui/objecteditors/GeneralCurvedFiberTadWidget.h"
#include "gui/objecteditors/HollowSphereTadWidget.h"
#include "gui/objecteditors/InfiniteFiberTadWidget.h"
#include "gui/objecteditors/IntersectedTadWidget.h"
#include "gui/objecteditors/PlanarPolyhedronTadWidget.h"
#include "gui/objecteditors/ShortFiberTadWidget.h"
#include "gui/objecteditors/SphereTadWidget.h"
#include "gui/objecteditors/TriangleTadWidget.h"

#include <QStringList>

namespace tessaro {

namespace {

// The profile word of a fibre type name "<prefix><Profile>Fiber", or empty.
QString fibreProfileWord(const QString& typeName, const QString& prefix)
{
    // A word outside this list gets no fibre editor; the comparison is case-sensitive.
    static const QStringList profiles = {QStringLiteral("Circular"),    QStringLiteral("Hollow"),
                                         QStringLiteral("Elliptical"),  QStringLiteral("Rectangular"),
                                         QStringLiteral("Angular"),     QStringLiteral("Rosetta"),
                                         QStringLiteral("Cellulose")};
    if (!typeName.startsWith(prefix) || !typeName.endsWith(QLatin1String("Fiber")))
        return {};
    // The 5 is the length of "Fiber". "ShortHollowFiber" has 16 characters, so 16 - 5 - 5 = 6 are
    // taken from position 5, which gives "Hollow". "ShortFiber" leaves an empty word, which is not
    // in the list.
    const QString word = typeName.mid(prefix.size(), typeName.size() - prefix.size() - 5);
    return profiles.contains(word) ? word : QString();
}

}  // namespace

TadSettingsWidget* createObjectEditor(const QString& typeName, int id)
{
    if (typeName == QLatin1String("Sphere"))
        return new SphereTadWidget(id);
    if (typeName == QLatin1String("HollowSphere"))
        return new HollowSphereTadWidget(id);
    if (typeName == QLatin1String("Ellipsoid"))
        return new EllipsoidTadWidget(id);
    if (typeName == QLatin1String("Box"))
        return new BoxTadWidget(id);
    if (typeName == QLatin1String("PlanarPolyhedron"))
        return new PlanarPolyhedronTadWidget(id);
    if (typeName == QLatin1String("ConvexPolyhedron"))
        return new ConvexPolyhedronTadWidget(id);
    if (typeName == QLatin1String("Triangle"))
        return new TriangleTadWidget(id);
    if (typeName == QLatin1String("CombinedObject"))
        return new CombinedTadWidget(id);
    if (typeName == QLatin1String("IntersectedObject"))
        return new IntersectedTadWidget(id);
    // "GeneralShort" before "Short" and "GeneralCurved" before "Curved" do
    // not clash: each prefix is matched at the start of the name.
    QString word = fibreProfileWord(typeName, QStringLiteral("Short"));
    // An empty word means that this prefix does not fit, so the next one is tried.
    if (!word.isEmpty())
        return new ShortFiberTadWidget(id, word);
    word = fibreProfileWord(typeName, QStringLiteral("GeneralShort"));
    // Both short forms share one editor class, so "General" is put back in front of the word to
    // tell them apart: "GeneralShortAngularFiber" passes on "GeneralAngular".
    if (!word.isEmpty())
        return new ShortFiberTadWidget(id, QStringLiteral("General") + word);
    word = fibreProfileWord(typeName, QStringLiteral("Infinite"));
    if (!word.isEmpty())
        return new InfiniteFiberTadWidget(id, word);
    word = fibreProfileWord(typeName, QStringLiteral("Curved"));
    if (!word.isEmpty())
        return new CurvedFiberTadWidget(id, word);
    word = fibreProfileWord(typeName, QStringLiteral("GeneralCurved"));
    // The general curved form has a class of its own, so the plain word is enough here.
    if (!word.isEmpty())
        return new GeneralCurvedFiberTadWidget(id, word);
    // Also reached by a known prefix with an unknown profile word.
    return nullptr;
}

}  // namespace tessaro
