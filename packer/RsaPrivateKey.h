// The signing side of RSA for the archive writer and lbx certify: private keys
// read from PEM files, the private operation and PKCS #1 v1.5 block-type-1
// padding, so that what a packager signs opens with the reader's OpenRsaBlock.
//
// Keys come from the PEM forms the openssl command line writes: "RSA PRIVATE
// KEY" (PKCS #1, a DER SEQUENCE of INTEGERs) and "PRIVATE KEY" (PKCS #8, the
// same wrapped in an OCTET STRING behind the rsaEncryption algorithm). Both
// signer and root keys must have a modulus of exactly 1024 bits: the stored
// form holds 128-byte numbers and every signed block is 128 bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "crypto/Rsa.h"

namespace lbx {

struct RsaPrivateKey {
  std::vector<std::uint8_t> modulus;          // n, big-endian, no leading zeros
  std::vector<std::uint8_t> publicExponent;   // e
  std::vector<std::uint8_t> privateExponent;  // d
  // Overwrites the private exponent before it is freed.
  ~RsaPrivateKey();
};

// Reads the PEM text of a private key. Empty text on success, else what is
// wrong, for the user.
std::string ParseRsaPrivateKeyPem(std::span<const std::uint8_t> pem, RsaPrivateKey* key);
// The same from a file.
std::string ReadRsaPrivateKeyFile(const std::string& path, RsaPrivateKey* key);

// Decodes base64 text, skipping line breaks and blanks; false for any other
// character or a broken end.
bool DecodeBase64(std::span<const std::uint8_t> text, std::vector<std::uint8_t>* bytes);

// The 258-byte stored form of the key's public half.
RsaPublicKey RsaPublicKeyOf(const RsaPrivateKey& key);

// m^d mod n into 128 bytes; false when the input is not below n.
bool RsaPrivateOperation(std::span<const std::uint8_t> input, const RsaPrivateKey& key, std::uint8_t* output);

// A 128-byte block that OpenRsaBlock opens to payload (at most 117 bytes):
// 0x00 0x01, 0xFF padding, 0x00, payload, raised to the private exponent.
bool SignRsaBlock(std::span<const std::uint8_t> payload, const RsaPrivateKey& key, std::uint8_t* block);

}  // namespace lbx
