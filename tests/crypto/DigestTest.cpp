// MD5, SHA-256 and SHA-512: the published test vectors, streaming across block
// boundaries, the wipe after Final, and the edge behaviour of the one-shot
// forms that password-derived keys depend on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/Md5.h"
#include "crypto/Sha256.h"
#include "crypto/Sha512.h"
#include "tests/crypto/CryptoTestSupport.h"

namespace lbx {
namespace {

using test::Bytes;
using test::ToHex;

// One digest behind a common face, so the shared properties run for all three.
struct DigestKind {
  const char* name;
  // Must not exceed 256, because the tests build each context in a raw 256-byte buffer. The wipe
  // and no-output tests also use it as the number of context bytes to inspect.
  std::size_t contextSize;
  // Number of leading digest bytes turned into hex. The shared output buffers hold 64 bytes, which
  // SHA-512 fills completely.
  std::size_t digestSize;
  std::size_t blockSize;
  // The three calls take an untyped context, and each captureless lambda below casts it back to
  // its own type. The storage passed in must therefore be large enough and aligned for that type.
  void (*init)(void* context);
  void (*update)(void* context, const void* data, std::uint32_t length);
  void (*final)(void* context, std::uint8_t* digest);
};

const DigestKind kMd5 = {"MD5", sizeof(Md5Context), 16, 64,
                         [](void* c) { Md5Init(static_cast<Md5Context*>(c)); },
                         [](void* c, const void* d, std::uint32_t n) { Md5Update(static_cast<Md5Context*>(c), d, n); },
                         [](void* c, std::uint8_t* o) { Md5Final(static_cast<Md5Context*>(c), o); }};
const DigestKind kSha256 = {"SHA256", sizeof(Sha256Context), 32, 64,
                            [](void* c) { Sha256Init(static_cast<Sha256Context*>(c)); },
                            [](void* c, const void* d, std::uint32_t n) { Sha256Update(static_cast<Sha256Context*>(c), d, n); },
                            [](void* c, std::uint8_t* o) { Sha256Final(static_cast<Sha256Context*>(c), o); }};
const DigestKind kSha512 = {"SHA512", sizeof(Sha512Context), 64, 128,
                            [](void* c) { Sha512Init(static_cast<Sha512Context*>(c)); },
                            [](void* c, const void* d, std::uint32_t n) { Sha512Update(static_cast<Sha512Context*>(c), d, n); },
                            [](void* c, std::uint8_t* o) { Sha512Final(static_cast<Sha512Context*>(c), o); }};

// Feeds the message in the given pieces (the rest in one last piece).
std::string DigestInPieces(const DigestKind& kind, const Bytes& message, const std::vector<std::size_t>& pieces) {
  // Raw storage serves whichever context type the kind casts it to. It starts uninitialised, so
  // init has to run before the first update.
  alignas(16) std::uint8_t context[256];
  std::uint8_t digest[64];
  kind.init(context);
  std::size_t at = 0;
  // The pieces may not add up to more than the message. Otherwise the remainder computed after the
  // loop would wrap below zero and the last update would read past the end.
  for (std::size_t piece : pieces) {
    kind.update(context, message.data() + at, static_cast<std::uint32_t>(piece));
    at += piece;
  }
  // Runs even when nothing is left, so an empty message or pieces that cover everything end in an
  // update of length zero, which must leave the digest unchanged.
  kind.update(context, message.data() + at, static_cast<std::uint32_t>(message.size() - at));
  kind.final(context, digest);
  return ToHex(digest, kind.digestSize);
}

// With no pieces listed, the whole text goes through one single update, which is the plain
// reference the split variants are compared with.
std::string Digest(const DigestKind& kind, const std::string& text) {
  return DigestInPieces(kind, test::ToBytes(text), {});
}

// The kind is held by pointer so that one table can mix all three digests. The expected text must
// be lower-case hex, since that is what ToHex produces.
struct Vector {
  const DigestKind* kind;
  std::string message;
  const char* digest;
};

// 56 bytes long: with the 0x80 marker and the 8-byte length it needs 65 bytes, one more than a
// 64-byte block, so the padding spills into a second block.
const char kTwoBlock256[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// The same case for 128-byte blocks: 112 message bytes, one marker byte and a 16-byte length make
// 129.
const char kTwoBlock512[] =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

TEST(DigestTest, PublishedVectors) {
  const Vector vectors[] = {
      // RFC 1321, appendix A.5.
      {&kMd5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {&kMd5, "a", "0cc175b9c0f1b6a831c399e269772661"},
      {&kMd5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {&kMd5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {&kMd5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {&kMd5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {&kMd5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // FIPS 180-2, appendices B and C: one block, two blocks.
      {&kSha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {&kSha256, kTwoBlock256, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {&kSha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {&kSha512, "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
       "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {&kSha512, kTwoBlock512,
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
       "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
      {&kSha512, "",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
       "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(Digest(*v.kind, v.message), v.digest) << v.kind->name << " of \"" << v.message << "\"";
  }
}

TEST(DigestTest, MillionLetterA) {
  // Fed in uneven pieces, so partial-block buffering is exercised on the way.
  const Bytes message(1000000, 'a');
  std::vector<std::size_t> pieces;
  // Step sizes run 1, 4, 13, 40, 121, 364, 72 and so on, staying between 1 and 1021. The strict
  // comparison stops before the message is used up, so DigestInPieces still has at least one byte
  // for its last update.
  for (std::size_t at = 0, step = 1; at + step < message.size(); at += step, step = step * 3 % 1021 + 1) {
    pieces.push_back(step);
  }
  EXPECT_EQ(DigestInPieces(kSha256, message, pieces),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(DigestInPieces(kSha512, message, pieces),
            "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
            "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b");
}

TEST(DigestTest, SplittingTheInputDoesNotChangeTheDigest) {
  std::mt19937 rng(1321);
  const Bytes message = test::RandomBytes(rng, 700);
  for (const DigestKind* kind : {&kMd5, &kSha256, &kSha512}) {
    // 1 + 63 fills a 64-byte block exactly, then 65 fills another and leaves one byte over. For
    // SHA-512 the same last piece crosses the 128-byte boundary by one. The pieces total 129, so
    // the closing update is empty.
    const Bytes first129(message.begin(), message.begin() + 129);
    EXPECT_EQ(DigestInPieces(*kind, first129, {1, 63, 65}), DigestInPieces(*kind, first129, {})) << kind->name;
    // Pieces that end just before, on and after block and padding boundaries.
    EXPECT_EQ(DigestInPieces(*kind, message, {0, 55, 1, 8, 63, 1, 111, 17, 128, 127, 2}),
              DigestInPieces(*kind, message, {})) << kind->name;
  }
}

TEST(DigestTest, FinalLeavesAnAllZeroContext) {
  // 200 bytes are no multiple of either block size: 8 bytes remain pending with 64-byte blocks and
  // 72 with 128-byte blocks. Final therefore has real message bytes to clear as well as the state.
  const Bytes message(200, 0x5A);
  for (const DigestKind* kind : {&kMd5, &kSha256, &kSha512}) {
    alignas(16) std::uint8_t context[256];
    std::uint8_t digest[64];
    kind->init(context);
    kind->update(context, message.data(), static_cast<std::uint32_t>(message.size()));
    kind->final(context, digest);
    // Compares the whole object as raw bytes, two hex digits each, so a field left out of the wipe
    // shows up wherever it lies.
    EXPECT_EQ(ToHex(context, kind->contextSize), std::string(2 * kind->contextSize, '0')) << kind->name;
  }
}

TEST(DigestTest, ShaFinalWithoutOutputDoesNothing) {
  for (const DigestKind* kind : {&kSha256, &kSha512}) {
    alignas(16) std::uint8_t context[256];
    alignas(16) std::uint8_t before[256];
    std::uint8_t digest[64];
    kind->init(context);
    kind->update(context, "abc", 3);
    // Only contextSize bytes are copied and compared; the rest of both buffers is never
    // initialised.
    std::memcpy(before, context, kind->contextSize);
    kind->final(context, nullptr);
    EXPECT_EQ(std::memcmp(before, context, kind->contextSize), 0) << kind->name;
    kind->final(context, digest);  // still finishes as if nothing had happened
    EXPECT_EQ(ToHex(digest, kind->digestSize), Digest(*kind, "abc")) << kind->name;
  }
}

TEST(DigestTest, BitCountCarriesIntoTheHighWord) {
  // Past 2^32 bits (512 MB) for MD5 and 2^64 bits for SHA-512 the low count
  // word wraps; the carry must land in the high word, which goes into the
  // padding. Reaching it by hashing is too slow, so the count is preset.
  Md5Context md5;
  Md5Init(&md5);
  // Has to follow Md5Init, which sets up the count. The 128 bytes below add 1024 bits: 2^32 - 512
  // + 1024 leaves 512, or 0x200, in the low word and carries 1.
  md5.bitCount[0] = 0xFFFFFE00u;  // block-aligned: 2^32 - 512 bits so far
  const std::uint8_t block[128] = {};
  Md5Update(&md5, block, 128);
  EXPECT_EQ(md5.bitCount[0], 0x200u);
  EXPECT_EQ(md5.bitCount[1], 1u);

  Sha512Context sha;
  Sha512Init(&sha);
  // The first 128-byte update brings the low word to exactly zero with a carry, and the second
  // adds 1024 without one. The high word must therefore end at 1, not 2.
  sha.bitCount[0] = ~std::uint64_t{0} - 1023;  // block-aligned: 2^64 - 1024 bits
  Sha512Update(&sha, block, 128);
  Sha512Update(&sha, block, 128);
  EXPECT_EQ(sha.bitCount[0], 1024u);
  EXPECT_EQ(sha.bitCount[1], 1u);
}

TEST(DigestTest, Md5OfDigestsAtMost276Bytes) {
  std::mt19937 rng(276);
  const Bytes message = test::RandomBytes(rng, 300);
  std::uint8_t digest[16];
  const auto oneShot = [&](std::uint32_t length) {
    Md5Of(message.data(), length, digest);
    return ToHex(digest, 16);
  };
  // The streaming form has no length limit, so it gives the expected digest for any prefix of the
  // message.
  const auto prefix = [&](std::size_t length) { return DigestInPieces(kMd5, Bytes(message.begin(), message.begin() + length), {}); };

  EXPECT_EQ(oneShot(0), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(oneShot(275), prefix(275));
  EXPECT_EQ(oneShot(276), prefix(276));
  // From 277 bytes on, the extra input is ignored, not refused: the result equals the digest of
  // the first 276 bytes.
  EXPECT_EQ(oneShot(277), prefix(276));
  EXPECT_EQ(oneShot(300), prefix(276));
  // Missing data counts as empty input whatever length is given, and the digest is still written.
  // Sha256Of behaves differently, as the next test shows.
  Md5Of(nullptr, 10, digest);
  EXPECT_EQ(ToHex(digest, 16), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(DigestTest, Sha256OfWritesNothingForEmptyOrMissingInput) {
  std::uint8_t digest[32];
  // 32 bytes of 0xAA read as 64 letters 'a' in hex, so any byte written by a refused call breaks
  // the match.
  const std::string untouched(64, 'a');
  const struct {
    std::uint8_t* output;
    const char* data;
    std::uint32_t length;
  } refused[] = {{digest, "abc", 0}, {digest, nullptr, 3}, {nullptr, "abc", 3}};
  for (const auto& c : refused) {
    std::memset(digest, 0xAA, sizeof(digest));
    EXPECT_EQ(Sha256Of(c.output, c.data, c.length), 0);
    EXPECT_EQ(ToHex(digest, 32), untouched);
  }
  EXPECT_EQ(Sha256Of(digest, "abc", 3), 1);
  EXPECT_EQ(ToHex(digest, 32), Digest(kSha256, "abc"));
}

}  // namespace
}  // namespace lbx
