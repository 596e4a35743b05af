/*
 * Checks that reading adapter counters returns nothing for an unknown or empty alias, and returns
 * a value for every alias that adapterAliases() lists.
 */
#include "harness.h"

#include "platform/windows/adapter_counters.h"

TEST_CASE("adapter_counters", unknownAdapterFailsCleanly) {
    CHECK(!wincore::readAdapterCounters(L"KorvaneVPN-no-such-adapter").has_value());
    CHECK(!wincore::readAdapterCounters(L"").has_value());
}

TEST_CASE("adapter_counters", everyListedAdapterHasCounters) {
    const auto aliases = wincore::adapterAliases();
    // Every machine (and Wine) has at least the loopback adapter.
    CHECK(!aliases.empty());
    for (const auto& alias : aliases) {
        // The row names the alias, so a failure says which adapter had no counters.
        harness::Row scope(harness::describe(alias));
        CHECK(wincore::readAdapterCounters(alias).has_value());
    }
}
