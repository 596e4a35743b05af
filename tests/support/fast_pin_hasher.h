#pragma once
// Argon2id at libsodium's minimum cost: the client's form and code path, in well under a millisecond, so tests
// that set and check PINs many times stay quick. tst_pin_hasher runs the real parameters.
#include "platform/linux/argon2id_pin_hasher.h"

#include <memory>

inline std::shared_ptr<const PinHasher> fastPinHasher() {
    return std::make_shared<Argon2idPinHasher>(1, 8u * 1024u);
}
