/*
 * Tests the registry helpers against real values at the locations the code uses. Each test wraps
 * the value in ScopedRegistryValue, so whatever was there before is put back when the test ends.
 * The reads follow type rules: a string read wants text and a DWORD read wants a DWORD. Missing,
 * mistyped and unreadable values each map to a stated result.
 */
#include "harness.h"
#include "win_test_support.h"

#include "platform/windows/registry.h"

using testing::ScopedRegistryValue;

TEST_CASE("registry", machineIdReadsTheWrittenValue) {
    ScopedRegistryValue value(wincore::machineIdValue.root, wincore::machineIdValue.subKey,
                              wincore::machineIdValue.name);
    value.setString(L"{5C8E2A41-7D0B-4F1A-9E6C-3B2D1A0F9E87}");
    // value_or turns an empty optional into a visible marker, so these checks tell an empty string
    // apart from no result.
    CHECK_EQ(wincore::readMachineId().value_or(L"(failed)"), std::wstring(L"{5C8E2A41-7D0B-4F1A-9E6C-3B2D1A0F9E87}"));

    // A long value needs more than a first guess of the size.
    const std::wstring longId(600, L'7');
    // 600 characters plus the terminator are 1202 bytes.
    value.setString(longId);
    CHECK_EQ(wincore::readMachineId().value_or(L"(failed)"), longId);
}

TEST_CASE("registry", machineIdIsEmptyWhenMissingOrNotText) {
    ScopedRegistryValue value(wincore::machineIdValue.root, wincore::machineIdValue.subKey,
                              wincore::machineIdValue.name);
    value.remove();
    // A missing value gives an empty string, not an empty optional, and so does a DWORD in the
    // next step.
    CHECK_EQ(wincore::readMachineId().value_or(L"(failed)"), std::wstring());
    value.setDword(42);
    CHECK_EQ(wincore::readMachineId().value_or(L"(failed)"), std::wstring());
}

TEST_CASE("registry", machineIdThatCannotBeReadIsNothing) {
    // A key handle that is not open stands for any failure other than a missing value.
    const wincore::RegistryValue unreadable{reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234)),
                                            wincore::machineIdValue.subKey, wincore::machineIdValue.name};
    // Unlike a missing value, a read that fails this way gives no value at all.
    CHECK(!wincore::readMachineId(unreadable).has_value());
}

TEST_CASE("registry", dwordReadsNeedADword) {
    const wincore::RegistryValue location{HKEY_CURRENT_USER, L"Software\\KorvaneVPN\\CoreTests", L"Number"};
    ScopedRegistryValue value(location.root, location.subKey, location.name);
    value.setDword(0);
    // Zero is a present value, so the optional holds 0 rather than being empty.
    CHECK_EQ(wincore::readRegistryDword(location), std::optional<DWORD>(0));
    // The text "0" is refused: a string is not converted to a number.
    value.setString(L"0");
    CHECK(!wincore::readRegistryDword(location).has_value());
    value.remove();
    CHECK(!wincore::readRegistryDword(location).has_value());
}

TEST_CASE("registry", runAtLoginValueIsWrittenAndRemoved) {
    const wincore::RegistryValue& run = wincore::runAtLoginValue;
    ScopedRegistryValue restore(run.root, run.subKey, run.name);
    // Starts from no value so that the write has to create it; the scoped object restores the
    // earlier state afterwards.
    restore.remove();
    const std::wstring command = L"\"C:\\Program Files\\KorvaneVPN\\KorvaneVPN.exe\" --autostart";
    CHECK_EQ(wincore::writeRegistryString(run, command), LSTATUS(ERROR_SUCCESS));
    CHECK_EQ(wincore::readRegistryString(run).value_or(L"(missing)"), command);
    CHECK_EQ(wincore::removeRegistryValue(run), LSTATUS(ERROR_SUCCESS));
    CHECK(!wincore::readRegistryString(run).has_value());
    // Removing what is not there is no failure: the switch is off either way.
    CHECK_EQ(wincore::removeRegistryValue(run), LSTATUS(ERROR_SUCCESS));
}
