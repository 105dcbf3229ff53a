// The trust anchor of digital signatures: the root RSA public key built into
// the program. Its value is a setting of the build (LBX_SIGNATURE_ROOT_KEY,
// cmake/LbxSignatureKey.cmake) and its definition a generated source.
#pragma once

#include "crypto/Rsa.h"

namespace lbx {

const RsaPublicKey& SignatureRootKey();

}  // namespace lbx
