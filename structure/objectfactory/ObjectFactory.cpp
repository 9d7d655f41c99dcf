/*
 * Turns the type name at the map's current prefix into an object and has that object read its own
 * parameters. A name is looked up in a fixed table of solids, then taken apart as a fibre name,
 * and goes to the plug-in hook when both fail. Whatever the source, the new object must read its
 * keys before the caller gets it. Composites come back into the same function for their parts, so
 * nested objects follow the same path. The hook is a file-wide pointer that stays in force until
 * it is set again.
 */
#include "structure/objectfactory/ObjectFactory.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/CompositeFrame.h"
#include "structure/objects/ConvexPolyhedronTAD.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/HollowSphereTAD.h"
#include "structure/objects/IntersectedObjectTAD.h"
#include "structure/objects/PlanarPolyhedronTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/SurfaceTAD.h"
#include "structure/objects/TriangleTAD.h"

#include <functional>
#include <map>

namespace tessaro {

namespace {

using Maker = std::function<std::unique_ptr<BaseTAD>()>;

template <typename T>
Maker maker()
{
    return [] { return std::make_unique<T>(); };
}

const std::map<QString, Maker>& typeTable()
{
    // Built on the first call and constant afterwards, so the iterator createTAD takes from it
    // stays valid. QString keys compare case-sensitively, which makes "sphere" a different name
    // from "Sphere".
    static const std::map<QString, Maker> table{
        {QStringLiteral("Sphere"), maker<SphereTAD>()},
        {QStringLiteral("HollowSphere"), maker<HollowSphereTAD>()},
        {QStringLiteral("Ellipsoid"), maker<EllipsoidTAD>()},
        {QStringLiteral("Box"), maker<BoxTAD>()},
        {QStringLiteral("PlanarPolyhedron"), maker<PlanarPolyhedronTAD>()},
        {QStringLiteral("ConvexPolyhedron"), maker<ConvexPolyhedronTAD>()},
        {QStringLiteral("Triangle"), maker<TriangleTAD>()},
        {QStringLiteral("Surface"), maker<SurfaceTAD>()},
        {QStringLiteral("CombinedObject"), maker<CombinedObjectTAD>()},
        {QStringLiteral("IntersectedObject"), maker<IntersectedObjectTAD>()},
    };
    return table;
}

// "Infinite", "Short", "GeneralShort", "Curved" or "GeneralCurved", a profile
// type name and "Fiber";
// null for any other name.
std::unique_ptr<BaseTAD> makeFibre(const QString& name)
{
    const QString suffix = QStringLiteral("Fiber");
    if (!name.endsWith(suffix))
        return nullptr;
    // None of these prefixes begins another, so at most one form fits a name. Kind 2 differs from
    // kind 1 just in the flag handed to FiniteFiberTAD.
    const struct
    {
        const char* prefix;
        int kind;
    } forms[] = {{"GeneralShort", 2}, {"GeneralCurved", 4}, {"Short", 1}, {"Infinite", 0}, {"Curved", 3}};
    for (const auto& form : forms) {
        const QLatin1String prefix(form.prefix);
        if (!name.startsWith(prefix))
            continue;
        // What is left between prefix and suffix: "GeneralShortCircularFiber" has 25 characters,
        // so mid(12, 25 - 12 - 5) gives "Circular". "ShortFiber" leaves an empty profile name.
        const QString profile = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        // The profile made here is dropped at once; it just proves the name is known before a
        // fibre is built from it.
        if (!createFiberProfile(profile))
            return nullptr;
        if (form.kind == 0)
            return std::make_unique<InfiniteFiberTAD>(profile);
        if (form.kind == 3)
            return std::make_unique<CurvedFiberTAD>(profile);
        if (form.kind == 4)
            return std::make_unique<GeneralFiberTAD>(profile);
        return std::make_unique<FiniteFiberTAD>(profile, form.kind == 2);
    }
    return nullptr;
}

// While this is null, an unknown name ends in the "not supported" text.
ObjectPluginFactory g_pluginFactory = nullptr;

}  // namespace

void setObjectPluginFactory(ObjectPluginFactory factory)
{
    g_pluginFactory = factory;
}

std::unique_ptr<BaseTAD> createTAD(SettingsMap& map, QString& errorText)
{
    // Composites read their parts through this function.
    CompositeFrame::setPartFactory(&createTAD);
    // Tested first: a getter would record the missing key as a map error.
    const QString typeKey = QStringLiteral("Type");
    const QString name = map.contains(typeKey) ? map.getString(typeKey) : QString();
    const auto& table = typeTable();
    const auto it = table.find(name);
    std::unique_ptr<BaseTAD> object = it != table.end() ? it->second() : makeFibre(name);
    if (!object && g_pluginFactory != nullptr) {
        // A declined name ends the call with the caller's text unchanged.
        object.reset(g_pluginFactory(name));
        if (!object)
            return nullptr;
    }
    // Reached without an object just when no plug-in factory is installed.
    if (!object) {
        errorText = QStringLiteral("The object type ") + name + QStringLiteral(" is not supported");
        return nullptr;
    }

    // Collects the object's message apart from errorText, so a successful call leaves the caller's
    // text as it was.
    QString e;
    if (!object->readFromMap(map, e)) {
        logDebug("Object parameters error:%s.\n", e.toUtf8().constData());
        errorText = QStringLiteral("Object parameters error:") + e;
        return nullptr;
    }
    return object;
}

}  // namespace tessaro
