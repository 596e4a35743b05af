/*
 * The current registry is one file-level pointer; a registry being destroyed clears it only while
 * it is still current.
 */
#include "core/dependency_registry.h"

namespace {
DependencyRegistry* g_current = nullptr;
}

DependencyRegistry::~DependencyRegistry() {
    if (g_current == this)
        g_current = nullptr;
}

DependencyRegistry* DependencyRegistry::current() {
    return g_current;
}

void DependencyRegistry::setCurrent(DependencyRegistry* registry) {
    g_current = registry;
}
