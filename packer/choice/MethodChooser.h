// The method a file gets when the user forces none: by its kind of content
// and the level, with a trial of the two candidates on a sample where the
// classifier is unsure. The LZ encoder picks its filters (E8, channel, image)
// from the content by itself, so the choice here is the method alone.
#pragma once

#include <cstdint>
#include <span>

#include "packer/choice/ContentKind.h"

namespace lbx {

// The LZ method that a level packs with: 1 for levels 1 and 2, 2 for 3 and 4,
// 3 for 5 and 6, 4 for 7 to 9 (the number only records the effort).
int LzMethodForLevel(int level);

// Whether this build has an encoder for the method (a table entry without one
// falls back to LZ).
bool HasEncoderFor(int method);

// The method the table gives a kind at a level (possibly one without encoder).
int PreferredMethod(ContentKind kind, int level);

// The method to pack with: the table's, else LZ; for text the classifier is
// unsure of, whichever of PPM and LZ packs the sample smaller. size is the
// whole file's: an empty file is stored.
int ChooseMethod(const ContentClass& content, std::span<const std::uint8_t> sample, std::uint64_t size, int level);

// The most one solid run of a method holds: a larger group of files of one
// kind is cut into runs of about equal size, which pack at once on several
// threads. Each cut costs what the run's second part could have taken from
// the first. 0: every file is a run of its own (the method keeps nothing
// from file to file).
std::uint64_t SolidPieceBytes(int method);

// The PPM model (order, heap) that text chosen for method 6 packs with, for
// inputBytes through one model (a solid run's total, else the file's size):
// at -mx9 order 24 with a heap that the input does not fill (a model that
// restarts on full memory forgets what it learnt), which packs text some 3 %
// smaller than the level's order 16 and decodes some 10 % slower; below -mx9
// the level's own model (order 0 here).
struct TextModel {
  std::uint32_t order = 0;
  std::uint32_t memoryMiB = 0;
};
TextModel TextModelFor(int level, std::uint64_t inputBytes);

// The bytes of a sample that the trial packs.
constexpr std::size_t kTrialSampleSize = 1u << 18;

}  // namespace lbx
