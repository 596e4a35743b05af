/*
 * Keeps one process-wide context pointer; setting it also points the registry's current instance
 * at that context's registry, or clears it.
 */
#include "app_context.h"

namespace {
AppContext* g_context = nullptr;
}

AppContext* AppContext::current() {
    return g_context;
}

void AppContext::setCurrent(AppContext* context) {
    g_context = context;
    DependencyRegistry::setCurrent(context ? &context->registry : nullptr);
}
