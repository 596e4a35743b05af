/*
 * Checks that the installer signature check refuses an unsigned copy of this test program, a text
 * file named like a program, and a missing path, each with the NotTrusted verdict.
 */
#include "harness.h"
#include "win_test_support.h"

#include "platform/windows/authenticode.h"

#include <fstream>

using wincore::SignatureVerdict;

namespace {

constexpr wchar_t publisher[] = L"WireGuard LLC";

// GetTempPathW returns the folder with a trailing backslash, so the name is appended directly.
std::wstring temporaryFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    return std::wstring(folder) + name;
}

} // namespace

TEST_CASE("authenticode", unsignedProgramIsRefused) {
    // This test program is built unsigned, so it stands in for an unsigned installer.
    const std::wstring installer = temporaryFile(L"korvane-unsigned-installer.exe");
    const std::wstring self = testing::executableFolder() + L"windows_core_tests.exe";
    CHECK(CopyFileW(self.c_str(), installer.c_str(), FALSE));
    const auto check = wincore::checkInstallerSignature(installer, publisher);
    // The copy is deleted before any CHECK, because a failing CHECK throws and would leave the
    // file behind.
    DeleteFileW(installer.c_str());
    CHECK(check.verdict == SignatureVerdict::NotTrusted);
    // An unsigned file reports no signer name at all.
    CHECK(check.signer.empty());
}

TEST_CASE("authenticode", missingOrNonProgramFileIsRefused) {
    const std::wstring text = temporaryFile(L"korvane-not-a-program.exe");
    std::ofstream(text.c_str()) << "MZ but not really a program";
    const auto fromText = wincore::checkInstallerSignature(text, publisher);
    // Deleted before the check for the same reason: a throwing CHECK would skip the cleanup.
    DeleteFileW(text.c_str());
    CHECK(fromText.verdict == SignatureVerdict::NotTrusted);

    const auto missing = wincore::checkInstallerSignature(temporaryFile(L"korvane-missing.exe"), publisher);
    CHECK(missing.verdict == SignatureVerdict::NotTrusted);
}
