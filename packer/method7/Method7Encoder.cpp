// Entries, regions and segments of the method-7 encoder.
#include "packer/method7/Method7Encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "crypto/Crc32.h"
#include "packer/lz/LzBitWriter.h"
#include "packer/lz/WindowSize.h"

namespace lbx {

namespace {

constexpr std::uint32_t kSliceBytes = 32u << 20;   // entry bytes taken into the buffer at a time
constexpr std::uint32_t kGreedyRefresh = 512;      // greedy steps between price refreshes
// Coded steps between price refreshes of the optimal parse: often at the
// strong levels (0.3% smaller on programs), less often where speed counts.
constexpr std::uint32_t kStrongRefresh = 16;
constexpr std::uint32_t kFastRefresh = 64;

}  // namespace

const Method7Encoder::Level& Method7Encoder::LevelFor(std::uint32_t level) {
  // The strong levels weigh a match, one or two literals and the same
  // distance again as one step. A window of 32 MiB (-md32m) makes programs
  // about 0.3% smaller but costs a tenth more time at -mx9, beyond what the
  // level may take.
  //                                   depth nice  tree   optimal lazy segment dict accelerate gap
  static constexpr Level kLevels[9] = {{4, 16, false, false, 0, 1, 20, 32, 0},
                                       {8, 24, false, false, 1, 1, 21, 64, 0},
                                       {2, 16, false, true, 0, 64, 21, 128, 0},
                                       {3, 16, false, true, 0, 128, 22, 256, 0},
                                       {4, 16, false, true, 0, 128, 22, 256, 0},
                                       {6, 32, true, true, 0, 512, 23, 1024, 1},
                                       {8, 48, true, true, 0, 1024, 23, 2048, 2},
                                       {12, 64, true, true, 0, 2048, 24, 4096, 2},
                                       {16, 96, true, true, 0, 2048, 24, 8192, 2}};
  return kLevels[std::clamp<std::uint32_t>(level, 1, 9) - 1];
}

std::uint32_t Method7Encoder::DefaultDictionarySize(std::uint32_t level, std::uint64_t sizeHint) {
  return LevelWindow(LevelFor(level).dictionaryLog, sizeHint);
}

Method7Encoder::Method7Encoder(const Method7EncoderOptions& options) : options_(options) {
  level_ = &LevelFor(options.level);
  const LzWindow window = WindowFor(DefaultDictionarySize(options.level, options.sizeHint), options.dictionarySize);
  windowSize_ = window.size;
  dictionaryIndex_ = window.index;
  rules_.niceLength = level_->niceLength;
  rules_.segment = level_->segment;
  rules_.lazySteps = level_->lazySteps;
  // The combined steps cost a third more time; the chain levels go without.
  rules_.combined = level_->thenGap != 0;
  rules_.thenGap = level_->thenGap;
}

ResultCode Method7Encoder::Prepare() {
  if (prepared_) return kResultOk;
  const std::uint32_t size = windowSize_;
  if (size == 0 || size < (1u << kLzMinWindowLog) || size > (1u << kLzMaxWindowLog)) return kResultInvalidArgument;
  // The reach: the window, up to the distance slots' end, and no farther than
  // the smallest window that holds everything there is to pack.
  const std::uint32_t needed = options_.sizeHint != 0 ? SmallestWindowFor(options_.sizeHint) : size;
  maxDistance_ = std::min({size, kM7MaxDistance, needed}) - 1;
  const MatchFinderConfig config{maxDistance_, level_->depth, level_->niceLength, level_->binaryTree};
  if (!finder_.Init(config)) return kResultNoMemory;
  if (coder_.Setup() != kResultOk) return kResultNoMemory;
  capacity_ = maxDistance_ + 1 + kSliceBytes;
  prepared_ = true;
  return kResultOk;
}

ResultCode Method7Encoder::Encode(std::span<const std::uint8_t> data, bool solid, Method7PackedEntry* out) {
  LzFilterSettings filters = options_.filtersFixed ? options_.filters : ChooseFilters(data);
  std::vector<std::uint8_t> bytes(data.begin(), data.end());
  if (filters.e8 && !data.empty()) {
    // The transform must represent every operand, or it stays off.
    if (!ApplyForwardFilters(filters, bytes, WindowStart(solid), windowSize_)) filters.e8 = false;
    bytes.assign(data.begin(), data.end());
  }
  const ResultCode begun = BeginEntry(data.size(), solid, filters);
  if (begun != kResultOk) return begun;
  AddPiece(bytes.data(), bytes.size());
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t done = 0; done < data.size();) {
    const std::size_t take = std::min<std::size_t>(data.size() - done, 1u << 30);
    crc = Crc32Update(crc, data.data() + done, static_cast<std::uint32_t>(take));
    done += take;
  }
  FinishEntry(crc, out);
  return kResultOk;
}

ResultCode Method7Encoder::BeginEntry(std::uint64_t size, bool solid, const LzFilterSettings& filters) {
  const ResultCode prepared = Prepare();
  if (prepared != kResultOk) return prepared;
  if (!started_) solid = false;
  started_ = true;
  if (!solid) {
    buffer_.clear();
    finder_.Reset();
    coder_.ResetModels();
    ringPos_ = 0;
  }
  filters_ = filters;
  entrySize_ = size;
  filterRun_.reset();
  if (filters.Any()) filterRun_.emplace(filters, ringPos_, windowSize_, size);
  coded_.clear();
  coder_.BeginEntry(&coded_);
  return kResultOk;
}

void Method7Encoder::AddPiece(std::uint8_t* bytes, std::size_t count) {
  if (filterRun_) filterRun_->Apply(bytes, count);
  for (std::size_t done = 0; done < count;) {
    const std::uint32_t take = static_cast<std::uint32_t>(std::min<std::size_t>(count - done, kSliceBytes));
    if (buffer_.size() + take > capacity_) Slide();
    const std::uint32_t from = static_cast<std::uint32_t>(buffer_.size());
    buffer_.insert(buffer_.end(), bytes + done, bytes + done + take);
    EncodeRange(from, from + take);
    done += take;
  }
}

void Method7Encoder::FinishEntry(std::uint32_t dataCrc, Method7PackedEntry* out) {
  coder_.Finish();
  *out = Method7PackedEntry{};
  out->dictionaryIndex = dictionaryIndex_;
  out->dataCrc = dataCrc;
  out->filters = filters_;
  LzBitWriter writer;
  if (filters_.Any()) {
    filters_.WriteHeader(writer);
    out->streamHeaderFlag = 1;
  }
  for (std::uint8_t byte : coded_) writer.PutByte(byte);
  out->bytes = writer.Finish();
  coded_.clear();
  coded_.shrink_to_fit();
  filterRun_.reset();
  ringPos_ = static_cast<std::uint32_t>((ringPos_ + entrySize_) & (windowSize_ - 1));
}

void Method7Encoder::Slide() {
  const std::uint32_t size = static_cast<std::uint32_t>(buffer_.size());
  const std::uint32_t keep = std::min(size, maxDistance_);
  const std::uint32_t delta = size - keep;
  if (delta == 0) return;
  std::memmove(buffer_.data(), buffer_.data() + delta, keep);
  buffer_.resize(keep);
  finder_.Rebase(delta);
}

void Method7Encoder::EncodeRange(std::uint32_t from, std::uint32_t to) {
  const std::uint8_t* data = buffer_.data();
  Method7MatchRun run(finder_, data, from, to, {level_->niceLength, level_->accelerateAfter},
                      options_.finderThread);
  std::uint32_t p = from;
  std::uint32_t sinceRefresh = kGreedyRefresh;
  while (const Method7MatchCache* cache = run.Next()) {
    parser_.UseCache(cache);
    // A step may have carried the parse past the start of this region.
    while (p < cache->end) {
      if (level_->optimal) {
        // The models move little within a few dozen steps.
        if (sinceRefresh >= (level_->binaryTree ? kStrongRefresh : kFastRefresh)) {
          prices_.Refresh(coder_.Models());
          sinceRefresh = 0;
        }
        steps_.clear();
        parser_.ParseOptimal(data, p, 0, to, coder_.Models(), prices_, coder_.State(), rules_, steps_);
        for (const Method7Step& step : steps_) {
          Emit(step, p);
          p += step.Span();
        }
        sinceRefresh += static_cast<std::uint32_t>(steps_.size());
      } else {
        if (++sinceRefresh >= kGreedyRefresh) {
          prices_.Refresh(coder_.Models());
          sinceRefresh = 0;
        }
        const Method7Step step = parser_.ParseGreedy(data, p, 0, to, coder_.Models(), prices_, coder_.State(), rules_);
        Emit(step, p);
        p += step.length;
      }
    }
  }
}

void Method7Encoder::Emit(const Method7Step& step, std::uint32_t pos) {
  const std::uint8_t* data = buffer_.data();
  if (step.literalFirst != 0) coder_.Literal(data, pos++);
  switch (step.kind) {
    case kM7StepLiteral: coder_.Literal(data, pos); break;
    case kM7StepMatch: coder_.NewMatch(data, pos, step.length, step.distance); break;
    case kM7StepRepeat: coder_.Repeat(data, pos, step.q, step.length); break;
    case kM7StepLastRepeat: coder_.LastRepeat(data, pos); break;
    case kM7StepByte: coder_.RepeatedByte(data, pos); break;
  }
  if (step.then != 0) {
    for (std::uint32_t i = 0; i < step.gap; ++i) coder_.Literal(data, pos + step.length + i);
    coder_.Repeat(data, pos + step.length + step.gap, 0, step.then);
  }
}

}  // namespace lbx
