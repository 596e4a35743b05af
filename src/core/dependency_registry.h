#pragma once
// Typed registry of the long-lived controllers, looked up by type anywhere in the client.
// Entries are built eagerly (put) or on first lookup (lazyPut); a type with an `onInit()` member has it called
// once, right after the registry first holds it. Permanent entries survive remove<T>().

#include <QtGlobal>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

class DependencyRegistry {
public:
    DependencyRegistry() = default;
    ~DependencyRegistry();
    DependencyRegistry(const DependencyRegistry&) = delete;
    DependencyRegistry& operator=(const DependencyRegistry&) = delete;

    /// The registry that screens use; set by whoever owns the current one (the app, or a test).
    static DependencyRegistry* current();
    static void setCurrent(DependencyRegistry* registry);

    template <typename T> T& put(std::unique_ptr<T> instance, bool permanent = false) {
        T& ref = *instance;
        Entry& entry = m_entries[typeid(T)];
        entry.instance = std::shared_ptr<void>(std::move(instance));
        entry.permanent = permanent;
        entry.factory = nullptr;
        callOnInit(ref);
        return ref;
    }

    template <typename T> void lazyPut(std::function<std::unique_ptr<T>()> factory) {
        Entry& entry = m_entries[typeid(T)];
        if (entry.instance)
            return;
        entry.factory = [factory = std::move(factory)]() { return std::shared_ptr<void>(factory()); };
        entry.onInit = [](void* object) { callOnInit(*static_cast<T*>(object)); };
    }

    template <typename T> bool isRegistered() const { return m_entries.count(typeid(T)) != 0; }

    /// The instance, built now if it was registered lazily; nullptr when T is not registered.
    template <typename T> T* find() {
        auto it = m_entries.find(typeid(T));
        if (it == m_entries.end())
            return nullptr;
        Entry& entry = it->second;
        if (!entry.instance && entry.factory) {
            entry.instance = entry.factory();
            entry.factory = nullptr;
            if (entry.onInit)
                entry.onInit(entry.instance.get());
        }
        return static_cast<T*>(entry.instance.get());
    }

    /// Removes T unless it is permanent.
    template <typename T> void remove() {
        auto it = m_entries.find(typeid(T));
        if (it != m_entries.end() && !it->second.permanent)
            m_entries.erase(it);
    }

private:
    template <typename T> static void callOnInit(T& object) {
        if constexpr (requires { object.onInit(); })
            object.onInit();
    }

    struct Entry {
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> factory;
        std::function<void(void*)> onInit;
        bool permanent = false;
    };
    std::unordered_map<std::type_index, Entry> m_entries;
};

/// Lookup in the current registry; nullptr when absent.
template <typename T> T* findInRegistry() {
    DependencyRegistry* registry = DependencyRegistry::current();
    return registry ? registry->find<T>() : nullptr;
}
