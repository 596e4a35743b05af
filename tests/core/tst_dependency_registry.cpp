/*
 * Checks DependencyRegistry: a lazily registered entry is built only on its first find, once, and
 * gets one onInit call; put builds and initialises at once; an entry put as permanent stays after
 * remove while others go; and findInRegistry looks in whichever registry is current, which goes
 * back to null when that registry is destroyed.
 */
#include "core/dependency_registry.h"

#include <QTest>

namespace {
struct Counted {
    // The counter is static and outlives each registry, so the lazy test resets it before
    // counting.
    static inline int built = 0;
    int initCalls = 0;
    Counted() { ++built; }
    void onInit() { ++initCalls; }
};
struct Plain {
    int value = 7;
};
} // namespace

class TestDependencyRegistry : public QObject {
    Q_OBJECT
private slots:
    void lazyEntriesAreBuiltOnceOnFirstLookupAndInitialised() {
        DependencyRegistry registry;
        // Reset here so the counts below hold whatever ran before in the same process.
        Counted::built = 0;
        registry.lazyPut<Counted>([] { return std::make_unique<Counted>(); });
        QVERIFY(registry.isRegistered<Counted>());
        QCOMPARE(Counted::built, 0);
        Counted* first = registry.find<Counted>();
        QVERIFY(first);
        QCOMPARE(registry.find<Counted>(), first);
        QCOMPARE(Counted::built, 1);
        QCOMPARE(first->initCalls, 1);
        QCOMPARE(registry.find<Plain>(), nullptr);
    }

    void putInitialisesAtOnceAndPermanentEntriesSurviveRemove() {
        DependencyRegistry registry;
        // The true argument makes the entry permanent, so remove<Counted>() below leaves it in
        // place.
        Counted& kept = registry.put(std::make_unique<Counted>(), true);
        QCOMPARE(kept.initCalls, 1);
        registry.put(std::make_unique<Plain>());
        registry.remove<Counted>();
        registry.remove<Plain>();
        QCOMPARE(registry.find<Counted>(), &kept);
        QVERIFY(!registry.isRegistered<Plain>());
    }

    void eachRegistryIsFreshAndTheCurrentOneIsFoundGlobally() {
        auto first = std::make_unique<DependencyRegistry>();
        first->put(std::make_unique<Plain>());
        DependencyRegistry::setCurrent(first.get());
        QCOMPARE(findInRegistry<Plain>()->value, 7);
        first.reset();
        // Destroying the current registry clears current(), so findInRegistry cannot reach a freed
        // object.
        QCOMPARE(DependencyRegistry::current(), nullptr);
        DependencyRegistry second;
        DependencyRegistry::setCurrent(&second);
        QCOMPARE(findInRegistry<Plain>(), nullptr);
        // Cleared so no later code finds this stack object once the test returns.
        DependencyRegistry::setCurrent(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestDependencyRegistry)
#include "tst_dependency_registry.moc"
