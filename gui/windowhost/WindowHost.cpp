/*
 * Keeps the window constructed last reachable through instance() until that same window is
 * destroyed.
 */
#include "gui/windowhost/WindowHost.h"

namespace tessaro {

namespace {

WindowHost* g_instance = nullptr;

}  // namespace

WindowHost::WindowHost()
{
    g_instance = this;
}

WindowHost::~WindowHost()
{
    if (g_instance == this)
        g_instance = nullptr;
}

WindowHost* WindowHost::instance()
{
    return g_instance;
}

}  // namespace tessaro
