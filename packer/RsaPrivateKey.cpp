#include "packer/RsaPrivateKey.h"

#include <algorithm>
#include <cstring>

#include "crypto/BigNumber.h"
#include "crypto/SecureWipe.h"
#include "packer/EntryData.h"

namespace lbx {

namespace {

constexpr std::uint8_t kDerInteger = 0x02;
constexpr std::uint8_t kDerOctetString = 0x04;
constexpr std::uint8_t kDerSequence = 0x30;
// 1.2.840.113549.1.1.1, rsaEncryption, as DER content bytes.
constexpr std::uint8_t kRsaEncryptionOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};

// A cursor over DER bytes: each Read takes one tag-length-value element.
class DerReader {
 public:
  explicit DerReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool AtEnd() const { return at_ == bytes_.size(); }

  // The content of the next element, which must carry tag.
  bool Read(std::uint8_t tag, std::span<const std::uint8_t>* content) {
    if (bytes_.size() - at_ < 2 || bytes_[at_] != tag) return false;
    std::size_t pos = at_ + 1;
    std::size_t length = bytes_[pos++];
    if (length & 0x80) {
      const std::size_t count = length & 0x7F;
      if (count == 0 || count > 3 || bytes_.size() - pos < count) return false;
      length = 0;
      for (std::size_t i = 0; i < count; ++i) length = (length << 8) | bytes_[pos++];
    }
    if (bytes_.size() - pos < length) return false;
    *content = bytes_.subspan(pos, length);
    at_ = pos + length;
    return true;
  }

  // A non-negative INTEGER without its leading zero bytes.
  bool ReadUnsigned(std::vector<std::uint8_t>* value) {
    std::span<const std::uint8_t> content;
    if (!Read(kDerInteger, &content) || content.empty() || (content[0] & 0x80)) return false;
    while (!content.empty() && content[0] == 0) content = content.subspan(1);
    value->assign(content.begin(), content.end());
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// RSAPrivateKey: version 0, n, e, d, then the CRT numbers, which are not needed.
std::string ParsePkcs1(std::span<const std::uint8_t> der, RsaPrivateKey* key) {
  DerReader outer(der);
  std::span<const std::uint8_t> sequence;
  if (!outer.Read(kDerSequence, &sequence)) return "the key is no RSA private key (no DER sequence)";
  DerReader fields(sequence);
  std::vector<std::uint8_t> version;
  if (!fields.ReadUnsigned(&version) || !version.empty()) return "the RSA key has an unknown version";
  if (!fields.ReadUnsigned(&key->modulus) || !fields.ReadUnsigned(&key->publicExponent) ||
      !fields.ReadUnsigned(&key->privateExponent)) {
    return "the RSA key is damaged (its numbers cannot be read)";
  }
  return {};
}

// PrivateKeyInfo: version 0, AlgorithmIdentifier, OCTET STRING holding an RSAPrivateKey.
std::string ParsePkcs8(std::span<const std::uint8_t> der, RsaPrivateKey* key) {
  DerReader outer(der);
  std::span<const std::uint8_t> sequence;
  if (!outer.Read(kDerSequence, &sequence)) return "the key is no private key (no DER sequence)";
  DerReader fields(sequence);
  std::vector<std::uint8_t> version;
  std::span<const std::uint8_t> algorithm;
  std::span<const std::uint8_t> privateKey;
  if (!fields.ReadUnsigned(&version) || !version.empty() || !fields.Read(kDerSequence, &algorithm)) {
    return "the private key has an unknown layout";
  }
  DerReader algorithmFields(algorithm);
  std::span<const std::uint8_t> oid;
  if (!algorithmFields.Read(0x06, &oid) || oid.size() != sizeof(kRsaEncryptionOid) ||
      std::memcmp(oid.data(), kRsaEncryptionOid, oid.size()) != 0) {
    return "the private key is no RSA key";
  }
  if (!fields.Read(kDerOctetString, &privateKey)) return "the private key is damaged";
  return ParsePkcs1(privateKey, key);
}

int Base64Value(std::uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The text between "-----BEGIN label-----" and "-----END label-----".
bool PemBody(const std::string& text, const std::string& label, std::string* body) {
  const std::string begin = "-----BEGIN " + label + "-----";
  const std::string end = "-----END " + label + "-----";
  const std::size_t from = text.find(begin);
  if (from == std::string::npos) return false;
  const std::size_t to = text.find(end, from + begin.size());
  if (to == std::string::npos) return false;
  *body = text.substr(from + begin.size(), to - from - begin.size());
  return true;
}

}  // namespace

RsaPrivateKey::~RsaPrivateKey() { SecureWipe(privateExponent.data(), privateExponent.size()); }

bool DecodeBase64(std::span<const std::uint8_t> text, std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  std::uint32_t group = 0;
  int count = 0;
  int padding = 0;
  for (const std::uint8_t c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int value = Base64Value(c);
    if (value < 0 || padding != 0) return false;  // nothing may follow the padding
    group = (group << 6) | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      bytes->push_back(static_cast<std::uint8_t>(group >> 16));
      bytes->push_back(static_cast<std::uint8_t>(group >> 8));
      bytes->push_back(static_cast<std::uint8_t>(group));
      group = 0;
      count = 0;
    }
  }
  // A last group of two or three characters stands for one or two bytes.
  if (count == 1 || count + padding > 4 || (count == 0 && padding != 0)) return false;
  if (count == 2) {
    bytes->push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (count == 3) {
    bytes->push_back(static_cast<std::uint8_t>(group >> 10));
    bytes->push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return true;
}

std::string ParseRsaPrivateKeyPem(std::span<const std::uint8_t> pem, RsaPrivateKey* key) {
  const std::string text(pem.begin(), pem.end());
  std::string body;
  bool pkcs8 = false;
  if (PemBody(text, "RSA PRIVATE KEY", &body)) {
    if (body.find("ENCRYPTED") != std::string::npos) {
      return "the key is protected by a passphrase; write it out plainly first (openssl rsa -in KEY -out PLAIN)";
    }
  } else if (PemBody(text, "PRIVATE KEY", &body)) {
    pkcs8 = true;
  } else if (text.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string::npos) {
    return "the key is protected by a passphrase; write it out plainly first (openssl pkey -in KEY -out PLAIN)";
  } else if (text.find("PUBLIC KEY-----") != std::string::npos) {
    return "this is a public key; signing needs the private key";
  } else {
    return "no PEM private key found (\"-----BEGIN RSA PRIVATE KEY-----\" or \"-----BEGIN PRIVATE KEY-----\")";
  }
  std::vector<std::uint8_t> der;
  const std::span<const std::uint8_t> bodyBytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  if (!DecodeBase64(bodyBytes, &der)) return "the PEM text of the key is damaged (base64)";
  std::string problem = pkcs8 ? ParsePkcs8(der, key) : ParsePkcs1(der, key);
  SecureWipe(der.data(), der.size());
  SecureWipe(body.data(), body.size());
  if (!problem.empty()) return problem;
  if (key->modulus.size() != kRsaFieldSize || (key->modulus[0] & 0x80) == 0) {
    return "the RSA key must have a modulus of exactly 1024 bits (openssl genrsa -out KEY 1024)";
  }
  if (key->publicExponent.empty() || key->publicExponent.size() > kRsaFieldSize || key->privateExponent.empty() ||
      key->privateExponent.size() > kRsaFieldSize) {
    return "the RSA key's exponents are not usable";
  }
  // A key whose halves do not belong together would sign what nobody can open.
  std::uint8_t probe[kRsaFieldSize] = {0x00, 0x01, 0x5A, 0xC3};
  std::uint8_t raised[kRsaFieldSize];
  std::uint8_t back[kRsaFieldSize];
  const RsaPublicKey publicKey = RsaPublicKeyOf(*key);
  if (!RsaPrivateOperation(probe, *key, raised) ||
      RsaPublicOperation(raised, kRsaFieldSize, publicKey, back) != RsaStatus::Ok ||
      std::memcmp(probe, back, sizeof probe) != 0) {
    return "the RSA key is inconsistent (its private exponent does not match n and e)";
  }
  return {};
}

std::string ReadRsaPrivateKeyFile(const std::string& path, RsaPrivateKey* key) {
  FileDataSource source;
  if (source.Open(path) != kResultOk) return "cannot read the key " + path;
  std::vector<std::uint8_t> text;
  std::uint8_t buffer[4096];
  for (;;) {
    const std::int64_t n = source.Read(buffer, sizeof buffer);
    if (n < 0) return "cannot read the key " + path;
    if (n == 0) break;
    text.insert(text.end(), buffer, buffer + n);
    if (text.size() > (1u << 20)) return path + " is far too large for a key";
  }
  SecureWipe(buffer, sizeof buffer);
  std::string problem = ParseRsaPrivateKeyPem(text, key);
  SecureWipe(text.data(), text.size());
  return problem.empty() ? problem : path + ": " + problem;
}

RsaPublicKey RsaPublicKeyOf(const RsaPrivateKey& key) {
  RsaPublicKey stored{};
  const std::uint32_t bits = kRsaMaxBits;
  stored.bits[0] = static_cast<std::uint8_t>(bits);
  stored.bits[1] = static_cast<std::uint8_t>(bits >> 8);
  std::copy(key.modulus.begin(), key.modulus.end(), stored.modulus + kRsaFieldSize - key.modulus.size());
  std::copy(key.publicExponent.begin(), key.publicExponent.end(),
            stored.exponent + kRsaFieldSize - key.publicExponent.size());
  return stored;
}

bool RsaPrivateOperation(std::span<const std::uint8_t> input, const RsaPrivateKey& key, std::uint8_t* output) {
  struct Work {
    BigDigit m[kMaxDigits];
    BigDigit n[kMaxDigits];
    BigDigit d[kMaxDigits];
    BigDigit r[kMaxDigits];
  } work{};
  BigNumberFromBytes(work.m, kMaxDigits, input.data(), static_cast<std::uint32_t>(input.size()));
  BigNumberFromBytes(work.n, kMaxDigits, key.modulus.data(), static_cast<std::uint32_t>(key.modulus.size()));
  BigNumberFromBytes(work.d, kMaxDigits, key.privateExponent.data(),
                     static_cast<std::uint32_t>(key.privateExponent.size()));
  const int digits = BigNumberSignificantDigits(work.n, kMaxDigits);
  bool ok = digits != 0 && BigNumberSignificantDigits(work.m, kMaxDigits) <= digits &&
            BigNumberCompare(work.m, work.n, digits) < 0;
  if (ok) {
    BigNumberModularPower(work.r, work.m, work.d, kMaxDigits, work.n, digits);
    BigNumberToBytes(work.r, kMaxDigits, output, kRsaFieldSize);
  }
  SecureWipe(&work, sizeof work);
  return ok;
}

bool SignRsaBlock(std::span<const std::uint8_t> payload, const RsaPrivateKey& key, std::uint8_t* block) {
  if (payload.size() + kRsaPaddingOverhead > kRsaFieldSize) return false;
  std::uint8_t padded[kRsaFieldSize];
  const std::size_t padding = kRsaFieldSize - 3 - payload.size();
  padded[0] = 0x00;
  padded[1] = 0x01;
  std::memset(padded + 2, 0xFF, padding);
  padded[2 + padding] = 0x00;
  std::copy(payload.begin(), payload.end(), padded + 3 + padding);
  const bool ok = RsaPrivateOperation(padded, key, block);
  SecureWipe(padded, sizeof padded);
  return ok;
}

}  // namespace lbx
