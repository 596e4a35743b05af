// libsodium is not part of the Windows build: PBKDF2 through Qt.
#include "platform/common/pbkdf2_pin_hasher.h"

std::unique_ptr<PinHasher> makeSystemPinHasher() {
    return std::make_unique<Pbkdf2PinHasher>();
}
