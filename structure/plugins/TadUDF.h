#pragma once

#include "structure/objectfactory/ObjectFactory.h"
#include "structure/plugins/Plugin.h"

namespace tessaro {

// The object plug-in: a library "TessaroTadObjectsUDF.so" in the plug-in
// folder whose exported makeTAD_UDF creates analytic objects of types the
// object factory does not know.
class TadUDF : public Plugin
{
public:
    static constexpr const char* libraryName = "TessaroTadObjectsUDF.so";

    // The process-wide object plug-in, created on first use.
    static TadUDF& instance();
    // Binds the library of the plug-in folder and installs its factory into
    // the object factory; nothing happens when there is no such file.
    void install();
    ObjectPluginFactory factory() const { return m_factory; }

protected:
    bool resolveFunctions() override;

private:
    TadUDF() = default;

    ObjectPluginFactory m_factory = nullptr;
};

}  // namespace tessaro
