// cpuid leaf 1 on x86; other processors report no features, so the portable
// forms are used there.
#include "crypto/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace lbx {
namespace {

bool DetectAesNi() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid returns 0 when the processor does not offer leaf 1, which counts as the feature
  // being absent.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  // Both bits are required because the AES-NI block functions are compiled for aes and sse4.1
  // together; with either bit clear, AesDecrypt and AesEncrypt take the table form.
  return (ecx & bit_AES) != 0 && (ecx & bit_SSE4_1) != 0;
#else
  return false;
#endif
}

bool DetectPclmul() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  // The folding CRC is built for pclmul and sse4.1, and its final _mm_extract_epi32 is itself an
  // SSE4.1 instruction.
  return (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0;
#else
  return false;
#endif
}

bool DetectSse41() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ecx & bit_SSE4_1) != 0;
#else
  return false;
#endif
}

}  // namespace

bool CpuHasAesNi() {
  // Initialisation of a local static is thread-safe, so concurrent first callers wait for one
  // detection.
  static const bool hasAesNi = DetectAesNi();
  return hasAesNi;
}

bool CpuHasPclmul() {
  static const bool hasPclmul = DetectPclmul();
  return hasPclmul;
}

bool CpuHasSse41() {
  static const bool hasSse41 = DetectSse41();
  return hasSse41;
}

}  // namespace lbx
