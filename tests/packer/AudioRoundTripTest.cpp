// Round trips of method 5: WAV files packed by packer/audio and decoded by
// the decoder of codecs/audio, one decoder kept across files as the extractor
// keeps it within a pass; and the WAV layouts that method 5 takes or refuses.
#include <gtest/gtest.h>

#include <string>

#include "WavFiles.h"
#include "codecs/audio/BytePredictor.h"
#include "codecs/audio/Method5Decoder.h"
#include "crypto/Crc32.h"
#include "packer/BlockWriter.h"
#include "packer/audio/AudioEncoder.h"
#include "packer/audio/AudioFilePacker.h"
#include "packer/audio/WavLayout.h"
#include "tests/codecs/DecodeHarness.h"

namespace lbx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test makes one AudioPass and sends its files through it in turn, so whatever state the
// decoder carries over from one file must not harm the next. Setup runs once, in the constructor,
// against the context of harness_.
class AudioPass {
 public:
  AudioPass() { setup_ = decoder_.Setup(harness_.context); }

  // Packs and decodes; expects the file back with its CRC.
  std::size_t ExpectBack(const Bytes& file, const AudioLayout& layout, const AudioEncoderOptions& options) {
    // The constructor only stores the result of Setup; checking it here ties a failed setup to the
    // file under test.
    EXPECT_EQ(setup_, kResultOk);
    AudioPackedStream stream;
    EXPECT_EQ(EncodeAudio(file, layout, options, &stream), kResultOk);
    const Bytes back = harness_.Decode(decoder_, stream.bytes, file.size(), DecodeRequest{0, 0, 0});
    EXPECT_EQ(harness_.result, kResultOk);
    // The decoder's CRC register is compared with the CRC the encoder reported, not with a CRC of
    // the file: for method 5 the value also covers the audio header, so a plain CRC of the file
    // would not match.
    EXPECT_EQ(harness_.record.crcRegister, stream.dataCrc);
    // Comparing inside EXPECT_TRUE keeps a mismatch down to the two sizes instead of a print of
    // vector contents.
    EXPECT_TRUE(back == file) << "decoded " << back.size() << " bytes of " << file.size();
    return stream.bytes.size();
  }

 private:
  DecodeHarness harness_;
  Method5Decoder decoder_;
  // Starts as a failure and is overwritten by the constructor body, so only a Setup that really
  // succeeded can pass the check in ExpectBack.
  ResultCode setup_ = kResultNoMemory;
};

// One row of the table: the WAV to build and how small it must pack. The test multiplies
// packedRatio by the size of the whole file, headers included, and then adds 40 bytes.
struct WavCase {
  const char* name;
  WavShape shape;
  Signal signal;
  std::uint32_t samples;    // per channel
  std::uint32_t extraBytes;  // sample bytes beyond the whole samples (an odd data chunk)
  double packedRatio;       // the stream stays below this share of the file
};

// The body has 15 bytes, an odd length. RIFF pads odd chunks to an even length, so a walk over the
// chunks has to count the pad byte to find the one that follows.
Bytes ListChunk() { return Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 0}); }

// Lengths sit on and just past the boundaries: 4608 and 4609 samples around one frame, 578 and
// 1153 around the 8-bit predictor's periods of 576, and 32 channels as the most that method 5
// takes. A ratio of 10.0 in effect lifts the size limit where headers outweigh the sound: one
// 16-bit mono sample makes a 46-byte file, which may pack to anything below 500 bytes.
const WavCase kCases[] = {
    {"one 16-bit sample", {1, 16}, Signal::Tones, 1, 0, 10.0},
    {"one 16-bit stereo sample", {2, 16}, Signal::Tones, 1, 0, 10.0},
    {"one 8-bit sample", {1, 8}, Signal::Tones, 1, 0, 10.0},
    {"no samples", {2, 16}, Signal::Tones, 0, 0, 10.0},
    {"no 8-bit samples", {1, 8}, Signal::Tones, 0, 0, 10.0},
    {"16-bit mono tones", {1, 16}, Signal::Tones, 20000, 0, 0.5},
    {"16-bit stereo tones", {2, 16}, Signal::Tones, 12000, 0, 0.5},
    {"16-bit odd byte count", {1, 16}, Signal::Tones, 5000, 1, 0.6},
    {"16-bit stereo with 3 extra bytes", {2, 16}, Signal::Tones, 4608, 3, 0.6},
    {"exactly one frame", {2, 16}, Signal::Tones, 4608, 0, 0.6},
    {"one frame and one sample", {1, 16}, Signal::Tones, 4609, 0, 0.6},
    {"two whole frames", {1, 16}, Signal::Steps, 9216, 0, 0.9},
    {"32 channels of 16 bits", {32, 16}, Signal::Tones, 5000, 0, 0.6},
    {"32 channels of 8 bits", {32, 8}, Signal::Tones, 700, 5, 1.2},
    {"3 channels", {3, 16}, Signal::Steps, 3000, 0, 0.9},
    {"chunks before and after the data",
     {2, 16, false, ListChunk(), Chunk("id3 ", Bytes(41, 7))}, Signal::Tones, 3000, 0, 0.6},
    {"extensible format", {2, 16, true, {}, ListChunk()}, Signal::Steps, 3000, 0, 0.9},
    {"full-scale extremes", {2, 16}, Signal::Extremes, 6000, 0, 1.1},
    {"16-bit noise", {2, 16}, Signal::Noise, 6000, 0, 1.2},
    {"clicks in silence", {2, 16}, Signal::Clicks, 60000, 0, 0.6},
    {"silence (two bits a sample at least)", {2, 16}, Signal::Silence, 10000, 0, 0.13},
    {"8-bit mono", {1, 8}, Signal::Tones, 20000, 0, 0.6},
    {"8-bit stereo", {2, 8}, Signal::Tones, 20000, 0, 0.6},
    {"8-bit stereo with an odd byte", {2, 8}, Signal::Tones, 3000, 1, 0.8},
    {"8-bit mono switching after 576 samples", {1, 8}, Signal::Steps, 578, 0, 1.2},
    {"8-bit stereo switching at the second period", {2, 8}, Signal::Steps, 1153, 0, 1.2},
    {"8-bit 3 channels", {3, 8}, Signal::Steps, 2000, 2, 1.1},
};

// The single pass spans all levels and cases, so the decoder also goes from 16 to 8 bits and from
// 32 channels to 3 without a new Setup. A failure may therefore depend on the case that ran before
// it.
TEST(AudioRoundTripTest, EveryCaseComesBackAtEveryLevel) {
  AudioPass pass;
  // 1 and 5 code every choice for real; 7 and 9 plan the frames by estimate
  // (in coarse and fine steps) and prune the search.
  for (const std::uint32_t level : {1u, 5u, 7u, 9u}) {
    // The size limit for level 9 counts samples over all channels: 6000 stereo samples make
    // exactly 12000 and still run, while 20000 mono samples are left out.
    for (const WavCase& c : kCases) {
      // The widest search only on the smaller cases: it is there for its own
      // paths, not for more data.
      if (level == 9 && c.samples * c.shape.channels > 12000) continue;
      SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
      Bytes samples = MakeSamples(c.signal, c.samples, c.shape.channels, c.shape.bits, 7);
      // The extra bytes count up from 0x31, so that a lost or swapped one shows in the comparison.
      // Where they do not fill a whole unit of samples, the layout must leave them to the trail.
      for (std::uint32_t i = 0; i < c.extraBytes; ++i) samples.push_back(static_cast<std::uint8_t>(0x31 + i));
      const Bytes file = MakeWav(c.shape, samples);
      AudioLayout layout;
      ASSERT_EQ(FindWavLayout(file, &layout), "");
      EXPECT_EQ(layout.channels, c.shape.channels);
      EXPECT_EQ(layout.bitsPerSample, c.shape.bits);
      // RIFF header 12, format chunk header 8, format body 16 or 40, the chunks placed before the
      // data, and the data chunk's own header 8. A plain file gives 12 + 8 + 16 + 0 + 8 = 44.
      const std::size_t headerAndFormat = 12 + 8 + (c.shape.extensible ? 40 : 16) + c.shape.before.size() + 8;
      EXPECT_EQ(layout.leadBytes, headerAndFormat);
      // EncodeAudio refuses a layout with a broken unit or with parts that do not add up to the
      // file, so what FindWavLayout returns has to meet both rules.
      EXPECT_EQ(layout.sampleBytes % AudioFrameUnit(layout.channels, layout.bitsPerSample), 0u);
      EXPECT_EQ(layout.leadBytes + layout.sampleBytes + layout.trailBytes, file.size());
      AudioEncoderOptions options;
      options.level = level;
      const std::size_t packed = pass.ExpectBack(file, layout, options);
      // The 40 bytes allow for fixed costs that a share of a small file would not cover. For 20000
      // mono 16-bit samples the file has 40044 bytes, and at 0.5 the limit is 20062.
      EXPECT_LT(packed, c.packedRatio * file.size() + 40);
    }
  }
}

TEST(AudioRoundTripTest, PlannedFramesCrossTheRunsTheyArePlannedIn) {
  // The planning levels take the samples in runs of 16 frames of 4608; a
  // file longer than one run, ending in a short frame.
  AudioPass pass;
  // 16 * 4608 = 73728 samples fill the first run, and the other 1000 fall into a second one that
  // is shorter than a single frame.
  const Bytes file = MakeWav({1, 16}, MakeSamples(Signal::Steps, 16 * 4608 + 1000, 1, 16, 3));
  AudioLayout layout;
  ASSERT_EQ(FindWavLayout(file, &layout), "");
  AudioEncoderOptions options;
  // Level 6 is not among the levels that the table test goes through.
  options.level = 6;
  pass.ExpectBack(file, layout, options);
}

TEST(AudioRoundTripTest, IndependentStereoAndAnySplitOfTheFile) {
  AudioPass pass;
  const Bytes samples = MakeSamples(Signal::Tones, 7000, 2, 16, 3);
  AudioEncoderOptions independent;
  independent.independentStereo = true;
  // The 7000 stereo samples take 28000 bytes. Dropping 12 of them leaves 27988, still whole 4-byte
  // stereo samples (6997). With a lead of 5 the sound starts at an odd offset, and no WAV header
  // is there to help: the encoder has only the layout to go by.
  AudioLayout layout{5, static_cast<std::uint32_t>(samples.size() - 4 - 8), 3, 2, 16};
  Bytes file(5, 0xEE);
  file.insert(file.end(), samples.begin(), samples.end() - 4 - 8);
  file.insert(file.end(), 3, 0x11);
  pass.ExpectBack(file, layout, independent);
  pass.ExpectBack(file, layout, {});
  // A lead of several decoder pieces.
  Bytes longLead(100000, 0x42);
  longLead.insert(longLead.end(), samples.begin(), samples.end());
  // The same stereo bytes are now declared as 16-bit mono, then as four 8-bit channels. 28000
  // divides evenly either way, and a wrong description may cost size but must not change the bytes
  // that come back.
  pass.ExpectBack(longLead, {100000, static_cast<std::uint32_t>(samples.size()), 0, 1, 16}, {});
  pass.ExpectBack(longLead, {100000, static_cast<std::uint32_t>(samples.size()), 0, 4, 8}, {});
}

TEST(AudioRoundTripTest, LayoutsThatDoNotFitAreRefused) {
  AudioPackedStream stream;
  const Bytes file(100, 0);
  // 10 + 50 + 30 is 90 of the 100 bytes. The layouts after this one do add up to 100, so they must
  // be refused for their sample format or unit instead.
  EXPECT_EQ(EncodeAudio(file, {10, 50, 30, 1, 16}, {}, &stream), kResultInvalidArgument) << "parts must add up";
  EXPECT_EQ(EncodeAudio(file, {10, 45, 45, 1, 16}, {}, &stream), kResultInvalidArgument) << "whole samples only";
  EXPECT_EQ(EncodeAudio(file, {10, 45, 45, 2, 8}, {}, &stream), kResultInvalidArgument) << "8-bit pairs";
  EXPECT_EQ(EncodeAudio(file, {10, 48, 42, 33, 8}, {}, &stream), kResultInvalidArgument);
  EXPECT_EQ(EncodeAudio(file, {10, 48, 42, 1, 24}, {}, &stream), kResultInvalidArgument);
}

TEST(AudioRoundTripTest, TheSwitchCaseReallySwitchesPredictor) {
  // The 8-bit case above is only worth its name if the decoder's predictor
  // leaves mode 0 once the first period has been seen.
  const Bytes samples = MakeSamples(Signal::Steps, 578, 1, 8, 7);
  // The samples come from the same MakeSamples arguments as the 578-sample case in the table,
  // including the final 7. Change one place and the other has to follow, or this test no longer
  // speaks for that case.
  BytePredictor predictor;
  predictor.Reset();
  // One sample fewer than the case holds: the mode must have changed by then, so that at least the
  // last sample of the round trip is coded in the new mode.
  for (std::size_t i = 0; i < 577; ++i) predictor.Residual(samples[i]);
  EXPECT_NE(predictor.predictorMode, 0u);
}

TEST(AudioRoundTripTest, FileHeadersCarryMethodFiveOrStoreWhatDoesNotShrink) {
  AudioFilePacker packer(5);
  FileHeaderFields header;
  Bytes packed;
  const Bytes tones = MakeWav({2, 16}, MakeSamples(Signal::Tones, 20000, 2, 16, 1));
  ASSERT_EQ(packer.PackBytes(tones, header, &packed), kResultOk);
  EXPECT_EQ(header.method, 5);
  EXPECT_EQ(header.unpackedSize, tones.size());
  EXPECT_EQ(header.packedSize, packed.size());
  EXPECT_NE(header.dataCrc, Crc32Update(0xFFFFFFFFu, tones.data(), static_cast<std::uint32_t>(tones.size())))
      << "the CRC covers the audio header too";

  // Noise does not shrink, so the file is stored: method 0, the bytes unchanged, and a CRC over
  // just those bytes, started at 0xFFFFFFFF and not inverted at the end. The header and buffer
  // still hold the tones result, which this call must replace.
  const Bytes noise = MakeWav({1, 8}, MakeSamples(Signal::Noise, 3000, 1, 8, 1));
  ASSERT_EQ(packer.PackBytes(noise, header, &packed), kResultOk);
  EXPECT_EQ(header.method, 0);
  EXPECT_EQ(packed, noise);
  EXPECT_EQ(header.dataCrc, Crc32Update(0xFFFFFFFFu, noise.data(), static_cast<std::uint32_t>(noise.size())));

  EXPECT_EQ(packer.PackBytes(Bytes{'h', 'i'}, header, &packed), kResultInvalidArgument);
  EXPECT_EQ(packer.Problem(), "is not a RIFF/WAVE file");
}

// Builds the file by hand around a format chunk that may hold refused values, such as 0 channels
// or 24 bits. Without the extensible form the data size is at offset 40 and the 24 sample bytes
// start at 44, which the cut-file check below relies on.
Bytes WithFormat(std::uint32_t channels, std::uint32_t bits, std::uint32_t tag, bool extensible) {
  WavShape shape{channels, bits, extensible};
  Bytes body = {'W', 'A', 'V', 'E'};
  const Bytes format = Chunk("fmt ", FormatBody(shape, tag));
  body.insert(body.end(), format.begin(), format.end());
  const Bytes data = Chunk("data", Bytes(24, 1));
  body.insert(body.end(), data.begin(), data.end());
  Bytes file = {'R', 'I', 'F', 'F'};
  PutLe(file, static_cast<std::uint32_t>(body.size()), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

TEST(AudioRoundTripTest, WavLayouts) {
  struct Refused {
    const char* name;
    Bytes file;
    const char* problem;
  };
  // The RIFF size is left at 0 here and in other rows below. They still expect a complaint about
  // their chunks, so that field must not end the search.
  Bytes dataFirst = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  const Bytes data = Chunk("data", Bytes(4, 0));
  dataFirst.insert(dataFirst.end(), data.begin(), data.end());
  Bytes noData = WithFormat(1, 16, 1, false);
  // Cuts right behind the format chunk: 12 bytes of RIFF header, 8 of chunk header and 16 of
  // format.
  noData.resize(12 + 8 + 16);
  Bytes shortFormat = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 8, 0, 0, 0};
  // Adds the 8 body bytes the chunk announces, so it is complete and refused for its length, not
  // for a cut.
  shortFormat.resize(shortFormat.size() + 8, 1);
  const Refused refused[] = {
      {"text", Bytes{'a', 'b', 'c'}, "is not a RIFF/WAVE file"},
      {"another RIFF", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, "is not a RIFF/WAVE file"},
      {"24-bit", WithFormat(2, 24, 1, false), "has 24-bit samples (method 5 takes 8- and 16-bit samples)"},
      {"float", WithFormat(1, 32, 3, false), "holds samples of WAV format 3, not PCM (format 1)"},
      {"extensible float", WithFormat(1, 32, 3, true), "holds samples of a sub-format other than PCM"},
      {"no channels", WithFormat(0, 16, 1, false), "has 0 channels (method 5 takes 1 to 32)"},
      {"33 channels", WithFormat(33, 8, 1, false), "has 33 channels (method 5 takes 1 to 32)"},
      {"data first", dataFirst, "has its sample data before a format chunk"},
      {"no data", noData, "has no sample data chunk"},
      {"no format", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "has no format chunk"},
      {"short format", shortFormat, "has a format chunk too short to describe its samples"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    AudioLayout layout;
    // An empty string means that a layout was found; otherwise the text names the problem.
    // CanPackAsAudio must give the same verdict.
    EXPECT_EQ(FindWavLayout(r.file, &layout), r.problem);
    EXPECT_FALSE(CanPackAsAudio(r.file));
  }

  // A data chunk that claims more than the file holds ends with the file; an
  // odd data chunk leaves its last byte and the pad byte to the trail.
  Bytes cut = WithFormat(2, 16, 1, false);
  // Offset 40 is the low byte of the data size, so the claim rises from 24 to 255 bytes while the
  // file still ends after 24.
  cut[40] = 0xFF;
  AudioLayout layout;
  ASSERT_EQ(FindWavLayout(cut, &layout), "");
  EXPECT_EQ(layout.leadBytes, 44u);
  EXPECT_EQ(layout.sampleBytes, 24u);
  EXPECT_EQ(layout.trailBytes, 0u);
  // Seven bytes hold three 16-bit samples; the seventh and the pad byte make up the trail of 2.
  const Bytes odd = MakeWav({1, 16}, Bytes(7, 3));
  ASSERT_EQ(FindWavLayout(odd, &layout), "");
  EXPECT_EQ(layout.sampleBytes, 6u);
  EXPECT_EQ(layout.trailBytes, 2u);
  EXPECT_TRUE(CanPackAsAudio(odd));
}

}  // namespace
}  // namespace lbx::test
