#pragma once
// What start-up builds and the rest of the process shares: the seams, the preference store, the
// API client and the dependency registry. Owned by the host (or a test) for the life of the process.

#include "storage/preference_store.h"
#include "data/api/api_client.h"
#include "platform/platform_services.h"
#include "core/dependency_registry.h"

#include <memory>

struct AppContext {
    std::unique_ptr<PlatformServices> services;
    std::unique_ptr<PreferenceStore> preferences;
    /// The one backend client, shared by the controllers and the inbox.
    std::unique_ptr<ApiClient> apiClient;
    DependencyRegistry registry;

    /// The context of the running process; set by whoever owns it.
    static AppContext* current();
    static void setCurrent(AppContext* context);
};
