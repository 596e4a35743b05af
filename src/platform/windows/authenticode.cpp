/*
 * Verifies a file's Authenticode signature with WinVerifyTrust and names its signer.
 * checkInstallerSignature keeps the verification state open so that signerSubject can read the
 * first signer's certificate from it, then closes that state. The verdict stays NotTrusted unless
 * verification succeeds.
 */
#include "platform/windows/authenticode.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

namespace wincore {

namespace {

std::wstring signerSubject(HANDLE stateData) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(stateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (certificate == nullptr || certificate->pCert == nullptr)
        return {};
    // A first call with no buffer returns the length needed including the terminator, so a length
    // of 1 means an empty name.
    const DWORD length = CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    if (length <= 1)
        return {};
    std::wstring name(length, L'\0');
    CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), length);
    // Drops the counted terminator, e.g. a 6-character name reports 7 and keeps 6.
    name.resize(length - 1);
    return name;
}

} // namespace

SignatureCheck checkInstallerSignature(const std::wstring& path, const std::wstring& expectedPublisher) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.c_str();

    WINTRUST_DATA trust{};
    trust.cbStruct = sizeof trust;
    trust.dwUIChoice = WTD_UI_NONE;
    trust.fdwRevocationChecks = WTD_REVOKE_NONE;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &file;
    // Keep the verification state so the signer can be read from it; closed below.
    trust.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(nullptr, &action, &trust);

    SignatureCheck check;
    if (status == ERROR_SUCCESS) {
        check.signer = signerSubject(trust.hWVTStateData);
        // An empty expected publisher never matches, so a valid signature then counts as
        // WrongPublisher.
        const bool expected = !expectedPublisher.empty() && check.signer == expectedPublisher;
        check.verdict = expected ? SignatureVerdict::Trusted : SignatureVerdict::WrongPublisher;
    }

    // Releases the state opened by the verify call, whatever its status was.
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(nullptr, &action, &trust);
    return check;
}

} // namespace wincore
