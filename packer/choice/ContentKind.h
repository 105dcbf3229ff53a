// What a file holds, told from its first bytes (a sample from its start),
// never from its name: the packer picks a method and filters by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lbx {

enum class ContentKind {
  Code,        // x86 or x86-64 machine code: PE or ELF programs, or raw code dense in calls
  Text,        // printable ASCII and UTF-8
  Wave,        // PCM WAV, 8 or 16 bits a sample
  Bitmap,      // uncompressed BMP, 24 or 32 bits a pixel
  Compressed,  // archives, compressed images, sound and streams, or bytes without redundancy
  Binary,      // anything else
};

// The bytes from a file's start that the classifier looks at.
constexpr std::size_t kContentSampleSize = 1u << 18;

struct ContentClass {
  ContentKind kind = ContentKind::Binary;
  // False where the sample sits near a boundary between two kinds (mostly but
  // not clearly text): a trial of both candidates decides better than the guess.
  bool certain = true;
};

// sample: the file's first bytes, up to kContentSampleSize (all of a smaller file).
ContentClass ClassifyContent(std::span<const std::uint8_t> sample);

// "code", "text", "wave", "bitmap", "compressed", "binary".
const char* ContentKindName(ContentKind kind);

}  // namespace lbx
