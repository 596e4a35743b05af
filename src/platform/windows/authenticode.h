#pragma once
// Checks a downloaded installer before it is run elevated: a valid Authenticode signature that chains to a
// trusted root, made by the expected publisher.

#include <string>

namespace wincore {

enum class SignatureVerdict {
    Trusted,
    NotTrusted,     ///< unsigned, altered after signing, untrusted chain, or unreadable file
    WrongPublisher, ///< validly signed, but by someone else (or no publisher was configured)
};

struct SignatureCheck {
    SignatureVerdict verdict = SignatureVerdict::NotTrusted;
    std::wstring signer; ///< the signing certificate's subject name, when the signature was valid
};

/// `expectedPublisher` is compared exactly with the signer's subject name.
SignatureCheck checkInstallerSignature(const std::wstring& path, const std::wstring& expectedPublisher);

} // namespace wincore
