// Forward E8, channel and image filters, the filter header, and the choice of
// filters from the content.
#include "packer/lz/ForwardFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codecs/UnpackRecord.h"
#include "codecs/filters/ChannelFilter.h"
#include "codecs/filters/ImageFilter.h"
#include "codecs/filters/ImagePrediction.h"
#include "packer/lz/ForwardDelta.h"
#include "packer/lz/ImageFilterTrial.h"

namespace lbx {

namespace {

std::uint32_t Le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) | (p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// The decoder's mapping of a stored operand back to the call's own (32-bit
// signed arithmetic that wraps, as in codecs/filters/E8Transform.cpp).
std::int32_t E8Decode(std::int32_t v, std::int32_t position, std::int32_t fileSize) {
  // Leaving early for INT32_MIN keeps the negation below from overflowing.
  if (v == INT32_MIN || v == INT32_MAX) return v;
  // With position 100 and file size 1000, a stored 300 comes back as 200.
  if (v > 0 && v < fileSize) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(position));
  // With the same numbers, a stored -50 comes back as 950.
  if (v < 0 && -v < position) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(fileSize));
  return v;
}

// The absolute form when the mapping allows it, else the other two forms the
// decoder knows; false when none of them comes back as the operand.
bool E8Encode(std::int32_t operand, std::int32_t position, std::int32_t fileSize, std::int32_t* stored) {
  // For position 100 and file size 1000: operand 200 is stored as 300. Operand 950 would give
  // 1050, which the decoder leaves alone, so the second form, -50, is taken. Operand 5000 fails in
  // both forms and is stored unchanged.
  const std::int32_t candidates[3] = {
      static_cast<std::int32_t>(static_cast<std::uint32_t>(operand) + static_cast<std::uint32_t>(position)),
      static_cast<std::int32_t>(static_cast<std::uint32_t>(operand) - static_cast<std::uint32_t>(fileSize)), operand};
  for (std::int32_t v : candidates) {
    if (E8Decode(v, position, fileSize) == operand) {
      *stored = v;
      return true;
    }
  }
  return false;
}

bool E8Forward(std::uint8_t* chunk, std::uint32_t count, std::uint32_t start, std::int32_t fileSize) {
  // Short chunks pass unchanged, which also keeps count - 7 from wrapping below zero.
  if (count < 256) return true;
  for (std::uint32_t i = 0; i < count - 7;) {
    if (chunk[i] != 0xE8) {
      ++i;
      continue;
    }
    // The position is that of the E8 byte within the whole data, not within the chunk.
    const std::int32_t position = static_cast<std::int32_t>(start + i);
    std::int32_t stored;
    // Calls before this one have already been rewritten, so after a false result the data is no
    // longer the original and must not be used as such.
    if (!E8Encode(static_cast<std::int32_t>(Le32(chunk + i + 1)), position, fileSize, &stored)) return false;
    StoreLe32(chunk + i + 1, static_cast<std::uint32_t>(stored));
    // Steps over the operand too, so an E8 byte inside it is not taken for another call.
    i += 5;
  }
  return true;
}

// Kind 0 uses one state per channel, while kinds 1 and 2 use only the first. An unknown kind, or a
// channel count outside 1 to 4 with kind 0, leaves the data unchanged.
void ChannelForward(DeltaState* states, const LzFilterSettings& s, std::uint8_t* data, std::uint32_t count) {
  switch (s.sampleKind) {
    case 0:
      if (s.channelCount == 1) {
        ForwardDeltaBytes(states[0], data, count);
      } else if (s.channelCount >= 2 && s.channelCount <= 4) {
        ForwardDeltaInterleaved(states, s.channelCount, data, count);
      }
      break;
    case 1: ForwardDeltaWords(states[0], data, count); break;
    case 2: ForwardDeltaBytesWide(states[0], data, count); break;
    default: break;
  }
}

// The residuals that codecs/filters/ImageFilter.cpp turns into these pixels:
// its predictions depend only on bytes already decoded (which are these) and
// on its state, so the packer steps the same model along the original.
void ImageForward(ImageFilterState& state, std::uint8_t* data, std::uint32_t count) {
  // The first three bytes of the run have no prediction and stay as they are.
  if (count <= 3) return;
  // The predictions need the original bytes, while data is being overwritten with residuals, so
  // they read from this copy.
  const std::vector<std::uint8_t> d(data, data + count);
  const std::int64_t stride = state.stride;
  for (std::uint32_t i = 3; i < count; ++i) {
    const ImagePredictions p = PredictImageByte(d.data(), i, stride);
    // The difference wraps modulo 256: byte 5 with prediction 10 gives 251, and 251 + 10 is 5
    // again.
    data[i] = static_cast<std::uint8_t>(d[i] - ImagePrediction(state, p));
    // The update follows the residual and takes the original byte, because a decoder knows that
    // byte only after using the prediction.
    UpdateImageState(state, d[i], p);
  }
}

// Order-0 entropy in bits of bytes taken every `step` from `first` on.
double EntropyBits(const std::uint8_t* data, std::size_t count) {
  std::uint32_t histogram[256] = {};
  for (std::size_t i = 0; i < count; ++i) ++histogram[data[i]];
  double bits = 0;
  for (std::uint32_t h : histogram) {
    // A value seen h times costs h * log2(count / h) bits: four bytes made of two values, twice
    // each, cost 2 + 2 = 4 bits. Unused values are skipped, since log2 of zero is not finite.
    if (h != 0) bits -= h * std::log2(static_cast<double>(h) / static_cast<double>(count));
  }
  return bits;
}

// Whether the settings' channel filter makes a sample of the data clearly more
// predictable (order-0 entropy of the residuals).
bool ChannelFilterPays(std::span<const std::uint8_t> data, const LzFilterSettings& settings) {
  const std::uint32_t start = settings.channelStart;
  if (start >= data.size()) return false;
  const std::size_t take = std::min<std::size_t>(data.size() - start, 1u << 20);
  std::vector<std::uint8_t> sample(data.begin() + start, data.begin() + start + static_cast<std::ptrdiff_t>(take));
  const double before = EntropyBits(sample.data(), sample.size());
  LzFilterSettings probe = settings;
  probe.e8 = false;
  probe.channelStart = 0;
  ApplyForwardFilters(probe, sample, 0, 1u << 30);
  const double after = EntropyBits(sample.data(), sample.size());
  return after < 0.9 * before;
}

bool LooksLikeX86Code(std::span<const std::uint8_t> data) {
  const std::size_t n = data.size();
  // The minimum size also keeps the fixed header reads below inside the data.
  if (n < 4096) return false;
  const std::uint8_t* p = data.data();
  if (p[0] == 'M' && p[1] == 'Z' && n > 0x40) {
    // The field at 0x3C gives the offset of the PE signature; the bound below leaves room for the
    // signature and the two machine bytes after it.
    const std::uint32_t pe = Le32(p + 0x3C);
    if (pe < n - 6 && std::memcmp(p + pe, "PE\0\0", 4) == 0) {
      const std::uint32_t machine = Le16(p + pe + 4);
      // 32-bit x86 or x64. A PE file for another machine is answered here with false and does not
      // reach the call count.
      return machine == 0x014C || machine == 0x8664;
    }
  }
  if (std::memcmp(p, "\x7F" "ELF", 4) == 0 && n > 20) {
    const std::uint32_t machine = Le16(p + 18);
    // The ELF machine numbers of 32-bit x86 and x86-64.
    return machine == 3 || machine == 62;
  }
  // Raw code: near calls whose operand is a small forward or backward step.
  std::size_t calls = 0;
  const std::size_t look = std::min<std::size_t>(n, 1u << 20);
  for (std::size_t i = 0; i + 5 <= look; ++i) {
    // The operand's highest byte is 0x00 or 0xFF when the call's distance is within about 16 MiB
    // either way.
    if (p[i] == 0xE8 && (p[i + 4] == 0x00 || p[i + 4] == 0xFF)) ++calls;
  }
  // Asks for at least three such calls per 1000 bytes: 13 in 4096 bytes, 3146 in a full 1 MiB.
  return calls * 1000 >= look * 3;
}

// Steps through the RIFF chunks until "data". The "fmt " chunk must come first, as the sample
// layout is needed to choose the filter.
bool ChooseWave(std::span<const std::uint8_t> data, LzFilterSettings* s) {
  const std::uint8_t* p = data.data();
  const std::size_t n = data.size();
  if (n < 44 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
  std::uint32_t channels = 0;
  std::uint32_t bits = 0;
  std::uint32_t blockAlign = 0;
  for (std::size_t at = 12; at + 8 <= n;) {
    const std::uint32_t size = Le32(p + at + 4);
    // Offsets count from the chunk's 8-byte head, so the channel count at +10 is the second field
    // of the format.
    if (std::memcmp(p + at, "fmt ", 4) == 0 && at + 24 <= n) {
      channels = Le16(p + at + 10);
      blockAlign = Le16(p + at + 20);
      bits = Le16(p + at + 22);
    } else if (std::memcmp(p + at, "data", 4) == 0) {
      if (channels == 0) return false;
      s->channelStart = static_cast<std::uint32_t>(at + 8);
      if (bits == 16 && channels <= 2) {
        s->sampleKind = 1;  // the 16-bit step's distances 1 to 3 cover mono and stereo
      } else if (blockAlign >= 1 && blockAlign <= 4) {
        s->sampleKind = 0;
        // Each byte of a frame becomes a channel: 8-bit stereo gives 2, 24-bit mono gives 3.
        s->channelCount = blockAlign;
      } else if (blockAlign >= 5 && blockAlign <= 8) {
        s->sampleKind = 2;  // one channel whose eight distances reach the same byte of the last frame
      } else {
        return false;
      }
      // Set only once the format is accepted; until then the start stored above has no effect.
      s->channel = true;
      return true;
    }
    // RIFF pads chunks to an even length: a size of 17 advances by 8 + 17 + 1 = 26.
    at += 8 + static_cast<std::size_t>(size) + (size & 1);
  }
  return false;
}

bool ChooseBitmap(std::span<const std::uint8_t> data, LzFilterSettings* s) {
  const std::uint8_t* p = data.data();
  const std::size_t n = data.size();
  if (n < 54 || p[0] != 'B' || p[1] != 'M') return false;
  const std::uint32_t offset = Le32(p + 10);
  const std::uint32_t header = Le32(p + 14);
  const std::int32_t width = static_cast<std::int32_t>(Le32(p + 18));
  if (header < 40 || width <= 0 || width > (1 << 24) || Le16(p + 28) != 24 || Le32(p + 30) != 0 || offset >= n) {
    return false;
  }
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  s->image = true;
  s->imageStart = offset;
  // Rows padded to a multiple of 3 bytes stay aligned as wider rows.
  s->width = rowBytes % 3 == 0 ? rowBytes / 3 : static_cast<std::uint32_t>(width);
  // The predictor is chosen anew after every row (without growth): images
  // change their character from row to row, and a predictor kept for several
  // rows packed bitmaps some 2 % larger than one chosen per row.
  s->periodStep = static_cast<std::int32_t>(std::max<std::uint32_t>(rowBytes, 256));
  s->periodLimit = s->periodStep;
  s->growth = 0;
  return true;
}

}  // namespace

std::uint32_t LzFilterSettings::Flags() const {
  return (e8 ? kUnpackE8Transform : 0) | (channel ? kUnpackChannelFilter : 0) | (image ? kUnpackImageFilter : 0);
}

void LzFilterSettings::WriteHeader(LzBitWriter& out) const {
  auto le = [&](std::uint32_t value, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; ++i) out.PutByte(value >> (8 * i));
  };
  // The flags go first because they tell a reader which blocks follow. The channel block takes 6
  // bytes and the image block 17, so a header without either is 2 bytes long.
  le(Flags(), 2);
  if (channel) {
    le(sampleKind, 1);
    le(channelCount, 1);
    le(channelStart, 4);
  }
  if (image) {
    le(imageStart, 4);
    le(width, 4);
    le(static_cast<std::uint32_t>(periodStep), 4);
    le(static_cast<std::uint32_t>(periodLimit), 4);
    le(growth, 1);
  }
}

ForwardFilterRun::ForwardFilterRun(const LzFilterSettings& settings, std::uint32_t windowStart,
                                   std::uint32_t windowSize, std::uint64_t entrySize)
    : settings_(settings),
      fileSize_(static_cast<std::int32_t>(static_cast<std::uint32_t>(entrySize))),
      ring_(windowStart),
      windowSize_(windowSize) {
  if (settings.channel) ResetChannelFilter(states_, settings.sampleKind);
  if (settings.image) image_.Reset(settings.width, settings.periodStep, settings.periodLimit, settings.growth);
  // When both are announced the image block's start counts and the channel filter runs.
  start_ = settings.image ? static_cast<std::int32_t>(settings.imageStart)
                          : static_cast<std::int32_t>(settings.channelStart);
}

bool ForwardFilterRun::Apply(std::uint8_t* data, std::size_t size) {
  const bool filtering = settings_.channel || settings_.image;
  for (std::size_t done = 0; done < size;) {
    const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(size - done, windowSize_ - ring_));
    std::uint8_t* chunk = data + done;
    if (settings_.e8 && !E8Forward(chunk, count, static_cast<std::uint32_t>(offset_), fileSize_)) return false;
    if (filtering) {
      std::uint32_t head = 0;
      bool run = true;
      if (pending_) {
        if (passed_ + count <= start_) {
          passed_ += count;
          run = false;
        } else {
          pending_ = false;
          head = static_cast<std::uint32_t>(std::max<std::int64_t>(start_ - passed_, 0));
        }
      }
      if (run) {
        if (settings_.channel) {
          ChannelForward(states_, settings_, chunk + head, count - head);
        } else {
          ImageForward(image_, chunk + head, count - head);
        }
      }
    }
    done += count;
    offset_ += count;
    ring_ = (ring_ + count) & (windowSize_ - 1);
  }
  return true;
}

bool ApplyForwardFilters(const LzFilterSettings& settings, std::vector<std::uint8_t>& data, std::uint32_t windowStart,
                         std::uint32_t windowSize) {
  ForwardFilterRun run(settings, windowStart, windowSize, data.size());
  return run.Apply(data.data(), data.size());
}

LzFilterSettings ChooseFilters(std::span<const std::uint8_t> data, std::uint32_t level) {
  LzFilterSettings settings;
  if (ChooseWave(data, &settings)) {
    if (!ChannelFilterPays(data, settings)) settings = LzFilterSettings{};
    return settings;
  }
  if (ChooseBitmap(data, &settings)) {
    if (!ImageFilterPays(data, settings, level)) settings = LzFilterSettings{};
    return settings;
  }
  settings.e8 = LooksLikeX86Code(data);
  return settings;
}

}  // namespace lbx
