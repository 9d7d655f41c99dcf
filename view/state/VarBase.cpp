/*
 * Supplies the neutral defaults of a view-state variable: checks that pass and set slots that do
 * nothing.
 */
#include "view/state/VarBase.h"

namespace tessaro {

VarBase::VarBase(const QString& name)
    : m_name(name)
{
    setObjectName(name);
}

VarBase::~VarBase() = default;

void VarBase::setName(const QString& name)
{
    // The name and the QObject object name must stay equal, so both change together.
    m_name = name;
    setObjectName(name);
}

bool VarBase::checkPreconditions(QString&) { return true; }
bool VarBase::checkParameters(QString&) { return true; }

// An unhandled type emits no changed signal either.
void VarBase::set(int) {}
void VarBase::set(float) {}
void VarBase::set(double) {}
void VarBase::set(bool) {}
void VarBase::set(QString) {}
void VarBase::set(std::vector<int>) {}
void VarBase::set(std::vector<double>) {}
void VarBase::set(int, int) {}

}  // namespace tessaro
