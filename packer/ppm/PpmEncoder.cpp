// Symbol encoding with the PPM model, and the stream of one file.
#include "packer/ppm/PpmEncoder.h"

#include "crypto/Crc32.h"

namespace lbx {

namespace {

// One symbol: the mirror of the decoder's step (codecs/ppm/PpmSymbolDecoding.h).
// False when the symbol cannot be coded (not even order 0 holds it) or the
// model failed.
[[gnu::always_inline]] inline bool EncodeOne(PpmModel& model, PpmRangeEncoder& coder, std::uint32_t symbol) {
  constexpr std::uint32_t kState = PpmModel::kStateSize;
  std::uint32_t c = model.MaxContext();
  if (model.NumStats(c) != 0) {
    const std::uint32_t stats = model.Stats(c);
    const std::uint32_t n = model.NumStats(c);
    if (model.FailIf(!model.ValidStates(stats, n + 1))) return false;
    const std::uint32_t total = model.SummFreq(c);
    if (model.Symbol(stats) == symbol) {
      coder.Encode(0, model.Freq(stats), total);
      model.FirstHit(c, stats);
    } else {
      model.ClearPrevSuccess();
      std::uint32_t low = model.Freq(stats);
      std::uint32_t s = stats;
      for (std::uint32_t i = n;;) {
        s += kState;
        if (model.Symbol(s) == symbol) {
          coder.Encode(low, model.Freq(s), total);
          model.LaterHit(c, s);
          break;
        }
        low += model.Freq(s);
        if (--i == 0) {
          coder.Encode(low, total - low, total);
          model.FirstEscape(c);
          break;
        }
      }
    }
  } else {
    std::uint16_t* p = model.BinaryProbability(c);
    if (p == nullptr) return false;
    if (model.Symbol(PpmModel::OneState(c)) == symbol) {
      coder.Encode(0, *p, PpmModel::kBinaryScale);
      model.BinaryHit(c, p);
    } else {
      coder.Encode(*p, PpmModel::kBinaryScale - *p, PpmModel::kBinaryScale);
      model.BinaryMiss(c, p);
    }
  }

  while (model.FoundState() == 0) {
    c = model.NextSuffix(c);
    if (c == 0) return false;
    const std::uint32_t stats = model.Stats(c);
    const std::uint32_t n = model.NumStats(c);
    if (model.FailIf(!model.ValidStates(stats, n + 1) || n < model.NumMasked())) return false;
    std::uint32_t escFreq;
    PpmModel::SeeContext* see = model.MakeEscFreq(c, &escFreq);
    // The unmasked states' total without a branch per state (whether a
    // state is masked is a coin toss to the branch predictor); the coded
    // symbol is never among the masked ones, which came in contexts above.
    const std::uint8_t* const mask = model.CharMask();
    const std::uint8_t* const first = model.Heap() + stats;
    const std::uint8_t* const end = first + (n + 1) * kState;
    const std::uint8_t* hit = nullptr;
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    for (const std::uint8_t* p = first; p != end; p += kState) {
      if (p[0] == symbol) [[unlikely]] {
        hit = p;
        low = high;
      }
      high += p[1] & mask[p[0]];
    }
    if (hit != nullptr && model.FailIf(mask[symbol] == 0)) return false;
    const std::uint32_t scale = escFreq + high;
    if (hit != nullptr) {
      coder.Encode(low, hit[1], scale);
      model.MaskedHit(c, stats + static_cast<std::uint32_t>(hit - first), see);
    } else {
      coder.Encode(high, escFreq, scale);
      model.MaskedEscape(c, see, scale);
    }
  }
  model.AfterSymbol(c);
  return !model.Failed();
}

// The range coder's direct bits, as the decoder's DecodeDirectBits reads them.
void EncodeBits(PpmRangeEncoder& coder, std::uint32_t value, std::uint32_t n) {
  for (std::uint32_t i = n; i-- > 0;) coder.Encode((value >> i) & 1, 1, 2);
}

}  // namespace

PpmEncoder::PpmEncoder()
    : model_(std::make_unique<PpmModel>()), coded_(std::make_unique<std::uint8_t[]>(PpmRangeEncoder::kBufferBytes)) {}

ResultCode PpmEncoder::Begin(const PpmStreamOptions& options, const LzFilterSettings& filters) {
  // An order below 2 goes on with the model in an unchanged heap.
  if (options.continueModel ? !hasModel_
                            : ((options.maxOrder < 2 && !hasModel_) || options.maxOrder > PpmModel::kMaxOrder ||
                               options.memoryMiB < 1 || options.memoryMiB > 1023)) {
    return kResultInvalidArgument;
  }
  const ResultCode started =
      model_->Start(options.continueModel ? 1 : 0, options.maxOrder, options.memoryMiB);
  if (started != kResultOk) {
    hasModel_ = false;
    return started == kResultNoMemory ? kResultNoMemory : kResultInvalidArgument;
  }
  hasModel_ = true;

  // The decoder reads the filter header and the range coder's bytes through
  // its word-based bit reader.
  (void)writer_.Finish();
  if (filters.Any()) filters.WriteHeader(writer_);
  coder_ = PpmRangeEncoder(coded_.get());
  EncodeBits(coder_, options.continueModel ? 1 : 0, 1);
  if (!options.continueModel) {
    EncodeBits(coder_, options.maxOrder, 8);
    EncodeBits(coder_, options.memoryMiB, 10);
  }
  return kResultOk;
}

bool PpmEncoder::AddPiece(const std::uint8_t* data, std::size_t count) {
  // A local copy of the coder, which stays in registers (see PpmRangeEncoder).
  PpmRangeEncoder coder = coder_;
  bool sound = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (!EncodeOne(*model_, coder, data[i])) [[unlikely]] {
      hasModel_ = false;
      sound = false;
      break;
    }
    if (coder.Full()) [[unlikely]] {
      coder_ = coder;
      MoveCoded();
      coder.Empty();
    }
  }
  coder_ = coder;
  return sound;
}

void PpmEncoder::MoveCoded() {
  const std::uint8_t* const bytes = coded_.get();
  for (std::uint32_t i = 0, n = coder_.Count(); i < n; ++i) writer_.PutByte(bytes[i]);
  coder_.Empty();
}

void PpmEncoder::TakeBytes(std::vector<std::uint8_t>* into) {
  MoveCoded();
  writer_.TakeWords(into);
}

void PpmEncoder::Finish(std::vector<std::uint8_t>* into) {
  MoveCoded();
  coder_.Finish();
  MoveCoded();
  const std::vector<std::uint8_t> rest = writer_.Finish();
  into->insert(into->end(), rest.begin(), rest.end());
}

ResultCode PpmEncoder::Encode(std::span<const std::uint8_t> data, const PpmStreamOptions& options,
                              PpmPackedStream* out) {
  out->dataCrc = 0xFFFFFFFFu;
  for (std::size_t done = 0; done < data.size();) {
    const std::uint32_t take = static_cast<std::uint32_t>(std::min<std::size_t>(data.size() - done, 1u << 30));
    out->dataCrc = Crc32Update(out->dataCrc, data.data() + done, take);
    done += take;
  }

  // The forward filters walk the decoder's chunks: every 262144 bytes from
  // the file's start.
  LzFilterSettings filters = options.filters ? *options.filters
                             : options.chooseFilters ? ChooseFilters(data)
                                                     : LzFilterSettings{};
  std::vector<std::uint8_t> filtered;
  if (filters.Any()) {
    filtered.assign(data.begin(), data.end());
    if (!ApplyForwardFilters(filters, filtered, 0, kPpmChunkBytes)) {
      filters.e8 = false;
      filtered.assign(data.begin(), data.end());
      if (filters.Any()) ApplyForwardFilters(filters, filtered, 0, kPpmChunkBytes);
    }
  }
  const std::span<const std::uint8_t> source = filters.Any() ? std::span<const std::uint8_t>(filtered) : data;

  const ResultCode begun = Begin(options, filters);
  if (begun != kResultOk) return begun;
  out->bytes.clear();
  if (!AddPiece(source.data(), source.size())) return kResultInvalidArgument;
  Finish(&out->bytes);
  out->streamHeaderFlag = filters.Any() ? 1 : 0;
  out->filters = filters;
  return kResultOk;
}

}  // namespace lbx
