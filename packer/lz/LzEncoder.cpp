// Entries, regions and blocks of the LZ encoder.
#include "packer/lz/LzEncoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "crypto/Crc32.h"
#include "packer/lz/WindowSize.h"

namespace lbx {

namespace {

constexpr std::uint32_t kMaxBlockSymbols = 32767;
constexpr std::uint32_t kSliceBytes = 32u << 20;  // entry bytes taken into the buffer at a time
constexpr std::uint32_t kMinSplitItems = 2048;    // pieces of a block are not cut smaller
constexpr std::uint32_t kSplitPenaltyBits = 1024;  // what a cut of a block must save beyond its header
constexpr std::uint32_t kRawStretch = 8192;       // bytes of a block weighed against raw blocks at a time
constexpr std::uint32_t kRawStretchMargin = 512;  // bits a cut must save: a block header more, statistics split
// Raw blocks decode five to eight times slower than code blocks (a serial
// range-decoder step per byte, about 40 ns, against a table lookup per
// symbol), so they are taken only where the LZ stage gains next to nothing:
// where the code block still costs kRawPlainBits or more a byte and raw blocks
// save a third of it, or elsewhere where they save half of it. On the solid
// corpus at -mx9 (whose sound the channel filter already serves) half instead
// of a third packs 1.5% larger and tests in 11% less time (7,610,132 bytes in
// 175 ms against 7,499,720 in 196 ms); at -mx2 it is 1.7% larger and 14%
// quicker. Unfiltered sound, where code blocks gain nothing, stays raw.
constexpr std::uint64_t kRawPlainBits = 7;

// Whether raw blocks of rawBits are worth taking over code of codeBits for
// `bytes` bytes.
bool RawPays(std::uint64_t rawBits, std::uint64_t codeBits, std::uint64_t bytes) {
  const std::uint64_t share = codeBits >= bytes * kRawPlainBits ? 3 : 2;
  return rawBits + codeBits / share < codeBits;
}

// The largest distance the slot table of a window can code.
std::uint32_t LargestDistance(const DistanceSlots& slots) {
  const std::uint32_t last = slots.slotCount - 1;
  return slots.base[last] + (1u << slots.extraBits[last]);
}

}  // namespace

const LzEncoder::Level& LzEncoder::LevelFor(std::uint32_t level) {
  //                                   depth nice tree   optimal passes lazy dict raw region  parts  accelerate
  static constexpr Level kLevels[9] = {{4, 16, false, false, 1, 0, 20, 0, 1u << 20, 1, 32},
                                       {8, 32, false, false, 1, 1, 21, 1, 1u << 20, 1, 64},
                                       {6, 32, true, true, 1, 0, 22, 1, 1u << 18, 1, 256},
                                       {12, 32, true, true, 1, 0, 22, 1, 1u << 18, 1, 512},
                                       {24, 64, true, true, 1, 0, 23, 1, 1u << 18, 2, 1024},
                                       {32, 96, true, true, 1, 0, 23, 1, 1u << 18, 4, 2048},
                                       {48, 128, true, true, 2, 0, 23, 2, 1u << 18, 4, 4096},
                                       {96, 192, true, true, 3, 0, 23, 2, 1u << 18, 8, 8192},
                                       {256, 273, true, true, 4, 0, 23, 2, 1u << 18, 8, 16384}};
  return kLevels[std::clamp<std::uint32_t>(level, 1, 9) - 1];
}

std::uint32_t LzEncoder::DefaultDictionarySize(std::uint32_t level, std::uint64_t sizeHint) {
  return LevelWindow(LevelFor(level).dictionaryLog, sizeHint);
}

LzEncoder::LzEncoder(const LzEncoderOptions& options) : options_(options) {
  level_ = &LevelFor(options.level);
  const LzWindow window = WindowFor(DefaultDictionarySize(options.level, options.sizeHint), options.dictionarySize);
  windowSize_ = window.size;
  dictionaryIndex_ = window.index;
  rules_.niceLength = level_->niceLength;
  rules_.lazySteps = level_->lazySteps;
  rules_.allowed = options.forcing.allowedClasses;
}

ResultCode LzEncoder::Prepare() {
  if (prepared_) return kResultOk;
  const std::uint32_t size = windowSize_;
  if (size == 0 || !std::has_single_bit(size) || size < (1u << kLzMinWindowLog) || size > (1u << kLzMaxWindowLog)) {
    return kResultInvalidArgument;
  }
  slots_ = &SelectDistanceSlots(size);
  // The reach: the window, up to the distance codes' end, and no farther than
  // the smallest window that holds everything there is to pack.
  const std::uint32_t needed = options_.sizeHint != 0 ? SmallestWindowFor(options_.sizeHint) : size;
  maxDistance_ = std::min({size, LargestDistance(*slots_), needed}) - 1;
  MatchFinderConfig config{maxDistance_, level_->depth, level_->niceLength, level_->binaryTree};
  if (!finder_.Init(config)) return kResultNoMemory;
  capacity_ = maxDistance_ + 1 + kSliceBytes;
  prepared_ = true;
  return kResultOk;
}

ResultCode LzEncoder::Encode(std::span<const std::uint8_t> data, bool solid, LzPackedEntry* out) {
  LzFilterSettings filters;
  std::vector<std::uint8_t> filtered;
  if (!data.empty()) {
    filters = options_.forcing.filtersFixed ? options_.forcing.filters : ChooseFilters(data, options_.level);
    if (filters.Any()) {
      // Filtered here as a whole, to find out whether E8 can represent the entry.
      const std::uint32_t start = WindowStart(solid);
      filtered.assign(data.begin(), data.end());
      if (!ApplyForwardFilters(filters, filtered, start, windowSize_)) {
        filters.e8 = false;
        filtered.assign(data.begin(), data.end());
        if (filters.Any()) ApplyForwardFilters(filters, filtered, start, windowSize_);
      }
    }
  }
  const ResultCode begun = BeginEntry(data.size(), solid, filters);
  if (begun != kResultOk) return begun;
  filterRun_.reset();  // the bytes are filtered already
  const std::span<const std::uint8_t> source = filters.Any() ? std::span<const std::uint8_t>(filtered) : data;
  Feed(source.data(), source.size());
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t done = 0; done < data.size();) {
    const std::size_t take = std::min<std::size_t>(data.size() - done, 1u << 30);
    crc = Crc32Update(crc, data.data() + done, static_cast<std::uint32_t>(take));
    done += take;
  }
  FinishEntry(crc, out);
  return kResultOk;
}

ResultCode LzEncoder::BeginEntry(std::uint64_t size, bool solid, const LzFilterSettings& filters) {
  const ResultCode prepared = Prepare();
  if (prepared != kResultOk) return prepared;
  if (!started_) solid = false;
  started_ = true;
  // (Bytes left unpacked by an entry that was given up never reached the stream.)
  buffer_.resize(buffer_.size() - pending_);
  pending_ = 0;
  if (!solid) {
    buffer_.clear();
    finder_.Reset();
    ringPos_ = 0;
  }
  entrySize_ = size;
  writer_ = LzBitWriter{};
  filterRun_.reset();
  // An empty entry reads no block header and leaves the window as it is.
  filters_ = size != 0 ? filters : LzFilterSettings{};
  if (filters_.Any()) {
    filters_.WriteHeader(writer_);
    filterRun_.emplace(filters_, ringPos_, windowSize_, size);
  }
  state_ = LzCoderState{};
  return kResultOk;
}

void LzEncoder::AddPiece(std::uint8_t* bytes, std::size_t count) {
  // The filters were checked against the whole entry beforehand, so they cannot fail here.
  if (filterRun_) filterRun_->Apply(bytes, count);
  Feed(bytes, count);
}

void LzEncoder::FinishEntry(std::uint32_t dataCrc, LzPackedEntry* out) {
  *out = LzPackedEntry{};
  out->dictionaryIndex = dictionaryIndex_;
  out->dataCrc = dataCrc;
  out->streamHeaderFlag = filters_.Any() ? 1 : 0;
  out->filters = filters_;
  if (pending_ != 0) EncodePending();
  out->bytes = entrySize_ != 0 ? writer_.Finish() : std::vector<std::uint8_t>{};
  filterRun_.reset();
}

void LzEncoder::Feed(const std::uint8_t* bytes, std::size_t count) {
  // Bytes are packed in slices of kSliceBytes however they come in, so the
  // stream does not depend on the pieces the entry was read in.
  for (std::size_t done = 0; done < count;) {
    const std::uint32_t take = static_cast<std::uint32_t>(std::min<std::size_t>(count - done, kSliceBytes - pending_));
    if (buffer_.size() + take > capacity_) Slide();
    buffer_.insert(buffer_.end(), bytes + done, bytes + done + take);
    pending_ += take;
    done += take;
    if (pending_ == kSliceBytes) EncodePending();
  }
}

void LzEncoder::EncodePending() {
  const std::uint32_t to = static_cast<std::uint32_t>(buffer_.size());
  const std::uint32_t from = to - pending_;
  pending_ = 0;
  EncodeRange(from, to, writer_);
}

void LzEncoder::Slide() {
  // Keep what the window can still reach from the first byte not yet packed,
  // and everything after it; everything moves down by delta.
  const std::uint32_t packed = static_cast<std::uint32_t>(buffer_.size()) - pending_;
  const std::uint32_t delta = packed - std::min(packed, maxDistance_);
  if (delta == 0) return;
  std::memmove(buffer_.data(), buffer_.data() + delta, buffer_.size() - delta);
  buffer_.resize(buffer_.size() - delta);
  finder_.Rebase(delta);
}

void LzEncoder::EncodeRange(std::uint32_t from, std::uint32_t to, LzBitWriter& out) {
  const std::uint8_t* data = buffer_.data();
  const LzForcing& forcing = options_.forcing;
  for (std::uint32_t region = from; region < to;) {
    const std::uint32_t regionEnd = std::min(to, region + level_->regionBytes);
    parser_.FillCache(finder_, data, region, regionEnd, 0, level_->niceLength, level_->accelerateAfter);
    for (std::uint32_t p = region; p < regionEnd;) {
      LzCoderState state = state_;
      const std::uint32_t q = forcing.blockKind == 1 ? regionEnd : ParseBlock(p, state);
      LzBlockPlan plan;
      bool raw = forcing.blockKind == 1;
      if (!raw) {
        PlanCodeBlock(items_.data(), static_cast<std::uint32_t>(items_.size()), *slots_, forcing.block, &plan);
        // Raw blocks only stand a chance where LZ saves less than a delta would.
        if (forcing.blockKind == -1 && level_->rawEffort != 0 &&
            RawBlockEncoder::EstimateBits(data + p, q - p) < plan.bits) {
          raw = RawPays(RawBits(p, q, ringPos_), plan.bits, q - p);
        }
      }
      std::uint32_t cutItem = 0;
      std::uint32_t cutFrom = 0;
      std::uint32_t cutTo = 0;
      if (!raw && forcing.blockKind == -1 && level_->rawEffort != 0 && FindRawStretch(p, plan, &cutItem, &cutFrom, &cutTo)) {
        if (cutItem == 0) {
          WriteRaw(out, p, cutTo);
          p = cutTo;
          continue;
        }
        // The items before the stretch make a block of their own; the parse
        // starts again at the stretch.
        items_.resize(cutItem);
        state = state_;
        for (const LzItem& item : items_) state.Apply(item, *slots_);
        PlanCodeBlock(items_.data(), cutItem, *slots_, forcing.block, &plan);
        WriteItems(out, cutItem, plan);
        state_ = state;
        ringPos_ = (ringPos_ + (cutFrom - p)) & (windowSize_ - 1);
        p = cutFrom;
        continue;
      }
      if (raw) {
        WriteRaw(out, p, q);  // the coder state stays as it was: raw bytes are no matches
      } else {
        WriteItems(out, static_cast<std::uint32_t>(items_.size()), plan);
        state_ = state;
        ringPos_ = (ringPos_ + (q - p)) & (windowSize_ - 1);
      }
      p = q;
    }
    region = regionEnd;
    if (output_) {
      out.TakeWords(&finished_);
      output_(finished_);
    }
  }
}

std::uint32_t LzEncoder::ParseBlock(std::uint32_t p, LzCoderState& state) {
  const std::uint8_t* data = buffer_.data();
  const std::uint32_t maxItems = std::min(options_.forcing.maxBlockSymbols, kMaxBlockSymbols);
  const LzCoderState start = state;
  std::uint32_t q = 0;
  auto parse = [&](bool optimal) {
    items_.clear();
    state = start;
    q = optimal ? parser_.ParseOptimal(data, p, 0, *slots_, prices_, rules_, maxItems, state, items_)
                : parser_.ParseLazy(data, p, 0, *slots_, prices_, rules_, maxItems, state, items_);
  };
  auto learn = [&]() {
    LzStatistics statistics;
    statistics.Clear();
    statistics.Add(items_);
    prices_.FromStatistics(statistics, *slots_, options_.forcing.favouredClasses);
    havePrices_ = true;
  };
  if (!havePrices_) {
    // Before any block: uniform prices, and a first lazy parse to learn from.
    LzStatistics none;
    none.Clear();
    prices_.FromStatistics(none, *slots_, options_.forcing.favouredClasses);
    if (level_->optimal) {
      parse(false);
      learn();
    }
  }
  if (!level_->optimal) {
    parse(false);
    learn();
    return q;
  }
  for (std::uint32_t pass = 0; pass < level_->passes; ++pass) {
    parse(true);
    learn();
  }
  return q;
}

void LzEncoder::WriteItems(LzBitWriter& out, std::uint32_t count, const LzBlockPlan& whole) {
  // The block in up to splitParts equal pieces; consecutive pieces are grouped
  // into the blocks that cost least, each with its own tables (a shortest
  // path over the piece boundaries).
  const std::uint32_t parts = std::min(level_->splitParts, count / kMinSplitItems);
  if (parts < 2) {
    WriteBlock(out, 0, count, whole);
    return;
  }
  std::vector<std::uint32_t> bounds(parts + 1);
  for (std::uint32_t i = 0; i <= parts; ++i) bounds[i] = static_cast<std::uint32_t>(std::uint64_t{count} * i / parts);
  std::vector<LzBlockPlan> plans(static_cast<std::size_t>(parts) * (parts + 1));
  auto plan = [&](std::uint32_t i, std::uint32_t j) -> LzBlockPlan& { return plans[i * (parts + 1) + j]; };
  std::vector<std::uint64_t> best(parts + 1, ~0ull);
  std::vector<std::uint32_t> from(parts + 1, 0);
  best[0] = 0;
  for (std::uint32_t j = 1; j <= parts; ++j) {
    for (std::uint32_t i = 0; i < j; ++i) {
      if (i == 0 && j == parts) {
        plan(i, j) = whole;
      } else {
        PlanCodeBlock(items_.data() + bounds[i], bounds[j] - bounds[i], *slots_, options_.forcing.block, &plan(i, j));
      }
      // Every block costs the decoder five table builds, so a cut has to
      // save a little more than the bits of a header.
      const std::uint64_t bits = best[i] + plan(i, j).bits + (i != 0 ? kSplitPenaltyBits : 0);
      if (bits < best[j]) {
        best[j] = bits;
        from[j] = i;
      }
    }
  }
  std::vector<std::uint32_t> cuts;
  for (std::uint32_t j = parts; j != 0; j = from[j]) cuts.push_back(j);
  std::uint32_t i = 0;
  for (std::size_t k = cuts.size(); k-- > 0;) {
    WriteBlock(out, bounds[i], bounds[cuts[k]], plan(i, cuts[k]));
    i = cuts[k];
  }
}

void LzEncoder::WriteBlock(LzBitWriter& out, std::uint32_t begin, std::uint32_t end, const LzBlockPlan& plan) {
  WriteCodeBlock(out, items_.data() + begin, end - begin, *slots_, plan);
  ++counts_.codeBlocks[static_cast<std::uint32_t>(plan.tableMode)];
  if (plan.extendedDistances) ++counts_.extendedBlocks;
  for (std::uint32_t i = begin; i < end; ++i) ++counts_.mainSymbols[items_[i].symbol];
}

bool LzEncoder::FindRawStretch(std::uint32_t p, const LzBlockPlan& plan, std::uint32_t* item, std::uint32_t* from,
                               std::uint32_t* to) {
  // The block in stretches of about kRawStretch bytes, each priced under the
  // block's codes and, where its bytes look skewed enough, as raw blocks.
  const std::uint8_t* data = buffer_.data();
  const std::uint32_t count = static_cast<std::uint32_t>(items_.size());
  std::uint32_t first = 0;
  std::uint32_t start = p;
  std::uint32_t end = p;
  std::uint32_t previous = plan.switchSymbol;
  for (std::uint32_t i = 0; i < count; ++i) {
    end += items_[i].span;
    if (end - start < kRawStretch && i + 1 < count) continue;
    const std::uint64_t codeBits = ItemBits(items_.data() + first, i + 1 - first, *slots_, plan, previous);
    if (RawBlockEncoder::EstimateBits(data + start, end - start) + kRawStretchMargin < codeBits &&
        RawPays(RawBits(start, end, (ringPos_ + (start - p)) & (windowSize_ - 1)) + kRawStretchMargin, codeBits,
                end - start)) {
      *item = first;
      *from = start;
      *to = end;
      return true;
    }
    previous = items_[i].symbol;
    first = i + 1;
    start = end;
  }
  return false;
}

template <typename Visit>
void LzEncoder::ForEachRawPiece(std::uint32_t from, std::uint32_t to, std::uint32_t ring, Visit visit) const {
  for (std::uint32_t p = from; p < to;) {
    const std::uint32_t count = std::min({to - p, RawBlockEncoder::kMaxBytes, windowSize_ - ring});
    visit(p, count);
    p += count;
    ring = (ring + count) & (windowSize_ - 1);
  }
}

std::uint64_t LzEncoder::RawBits(std::uint32_t from, std::uint32_t to, std::uint32_t ring) {
  std::uint64_t bits = 0;
  ForEachRawPiece(from, to, ring, [&](std::uint32_t p, std::uint32_t count) {
    std::uint64_t pieceBits;
    raw_.ChooseLayout(buffer_.data() + p, count, level_->rawEffort, &pieceBits);
    bits += pieceBits;
  });
  return bits;
}

void LzEncoder::WriteRaw(LzBitWriter& out, std::uint32_t from, std::uint32_t to) {
  ForEachRawPiece(from, to, ringPos_, [&](std::uint32_t p, std::uint32_t count) {
    RawBlockLayout layout = options_.forcing.rawLayout;
    if (!options_.forcing.rawLayoutFixed) {
      std::uint64_t bits;
      layout = raw_.ChooseLayout(buffer_.data() + p, count, std::max<std::uint32_t>(level_->rawEffort, 1), &bits);
    }
    raw_.Write(out, buffer_.data() + p, count, layout);
    ++counts_.rawBlocks;
    ++counts_.rawSampleKinds[layout.sampleKind];
  });
  ringPos_ = (ringPos_ + (to - from)) & (windowSize_ - 1);
}

}  // namespace lbx
