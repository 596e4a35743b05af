#pragma once
// What route factories hand to the screens they build: the running client's shared objects. Only route
// factories use this; screens receive what they need in their constructor.

#include "controller/app_context.h"

namespace RouteContext {
/// The running client's context; route factories run only while there is one.
inline AppContext& app() {
    return *AppContext::current();
}

/// The controller of type T in the client's registry, built there on first use.
template <typename T> T& controller() {
    return *app().registry.find<T>();
}
} // namespace RouteContext
