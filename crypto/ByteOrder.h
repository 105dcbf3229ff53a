// Unaligned little- and big-endian loads and stores for the digests and
// ciphers. memcpy into a register is the form compilers turn into one move
// (plus a bswap where the order differs from the host's).
#pragma once

#include <cstdint>
#include <cstring>

namespace lbx {

inline std::uint32_t LoadLe32(const void* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

inline void StoreLe32(void* p, std::uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  std::memcpy(p, &v, 4);
}

inline std::uint32_t LoadBe32(const void* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

inline void StoreBe32(void* p, std::uint32_t v) {
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  std::memcpy(p, &v, 4);
}

inline std::uint64_t LoadBe64(const void* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

inline void StoreBe64(void* p, std::uint64_t v) {
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  std::memcpy(p, &v, 8);
}

inline std::uint32_t RotateLeft32(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
inline std::uint32_t RotateRight32(std::uint32_t v, int n) { return (v >> n) | (v << (32 - n)); }
inline std::uint64_t RotateRight64(std::uint64_t v, int n) { return (v >> n) | (v << (64 - n)); }

}  // namespace lbx
