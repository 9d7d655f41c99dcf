// Composites read their parts through the object factory, which installs
// itself with the first object it makes; these tests read composites
// directly, so the factory is installed for the whole run.

#include "structure/objectfactory/ObjectFactory.h"
#include "structure/objects/CompositeFrame.h"

namespace {

const bool partFactoryInstalled = (tessaro::CompositeFrame::setPartFactory(&tessaro::createTAD), true);

}  // namespace
