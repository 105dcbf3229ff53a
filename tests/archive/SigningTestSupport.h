// The keys the tests sign with: the build folder's root key (its private half,
// when the build has it) and two signer keys, all made when the build was
// configured (cmake/LbxSignatureKey.cmake), read with the packer's own PEM
// reader so that the Windows build under Wine uses them as well.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "packer/ArchiveSigner.h"
#include "packer/RsaPrivateKey.h"

namespace lbx::signingtest {

struct TestKeys {
  RsaPrivateKey root;
  RsaPrivateKey signerA;
  RsaPrivateKey signerB;
  std::string problem;  // empty when all three were read
};

inline const TestKeys& Keys() {
  static const TestKeys keys = [] {
    TestKeys k;
    const std::string root = LBX_TEST_ROOT_KEY;
    const std::string folder = LBX_TEST_SIGNING_DIR;
    if (root.empty()) {
      k.problem = "this build's root key has no private half here (LBX_SIGNATURE_ROOT_KEY is a public key)";
      return k;
    }
    k.problem = ReadRsaPrivateKeyFile(root, &k.root);
    if (k.problem.empty()) k.problem = ReadRsaPrivateKeyFile(folder + "/signer-a.pem", &k.signerA);
    if (k.problem.empty()) k.problem = ReadRsaPrivateKeyFile(folder + "/signer-b.pem", &k.signerB);
    return k;
  }();
  return keys;
}

#define LBX_REQUIRE_SIGNING_KEYS()                        \
  do {                                                    \
    if (!::lbx::signingtest::Keys().problem.empty()) {    \
      GTEST_SKIP() << ::lbx::signingtest::Keys().problem; \
    }                                                     \
  } while (0)

inline std::vector<std::uint8_t> Certificate(const RsaPrivateKey& root, const RsaPrivateKey& signer,
                                             const std::string& name) {
  std::vector<std::uint8_t> certificate(format::kSignerCertificateSize);
  EXPECT_EQ(BuildSignerCertificate(root, signer, name, certificate.data()), "");
  return certificate;
}

}  // namespace lbx::signingtest
