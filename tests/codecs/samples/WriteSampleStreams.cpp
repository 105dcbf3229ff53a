// Writes packed streams of the methods that lbx a cannot write (5, sound, and
// 7), made by the tests' encoders, for tools that build archives around them
// (scripts/corruption-sweep). For each sample NAME it writes NAME.packed (the
// entry's packed data) and NAME.out (the file it decodes to), and one line in
// index: NAME METHOD SOLID CRC, where CRC is the raw register the entry's
// header must hold (hexadecimal) and SOLID 1 for an entry that continues the
// previous one's decoder state. All samples use the 32 KiB window.
//
// Usage: write_sample_streams FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "SampleStreams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using lbx::test::Fixed;
using lbx::test::Lpc;
using lbx::test::Wave;
using lbx::test::Wave8;

std::uint32_t RawCrc(const Bytes& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

// Words with repeats, as text is: literals and matches found by plain search.
void WriteText(lbx::test::Method7StreamWriter& w, std::size_t n, std::uint32_t seed) {
  static const char* const kWords[] = {"archive ", "volume ", "header ", "the ", "of ", "data ", "entry ",
                                       "signature ", "window ", "\r\n", "method ", "seven "};
  std::mt19937 random(seed);
  Bytes text;
  while (text.size() < n) {
    for (const char* c = kWords[random() % 12]; *c != 0; ++c) text.push_back(static_cast<std::uint8_t>(*c));
  }
  for (std::size_t at = 0; at < text.size();) {
    std::size_t bestLength = 0, bestDistance = 0;
    for (std::size_t distance = 1; distance <= std::min<std::size_t>(at, 4096); ++distance) {
      std::size_t length = 0;
      while (at + length < text.size() && length < 300 && text[at + length] == text[at + length - distance]) ++length;
      if (length > bestLength) bestLength = length, bestDistance = distance;
    }
    if (bestLength >= 3) {
      w.Match(static_cast<std::uint32_t>(bestLength), static_cast<std::uint32_t>(bestDistance));
      at += bestLength;
    } else {
      w.Literal(text[at++]);
    }
  }
}

// Every kind of step at random, within what the window holds.
void WriteSteps(lbx::test::Method7StreamWriter& w, std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  const std::size_t end = w.output.size() + n;
  for (int i = 0; i < 30; ++i) w.Literal(static_cast<std::uint8_t>('a' + random() % 4));
  while (w.output.size() < end) {
    lbx::test::RandomStep(w, random, 32768, 600);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_sample_streams FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  std::string index;
  bool ok = true;
  const auto keep = [&](const char* name, int method, int solid, const Bytes& packed, const Bytes& out,
                        std::uint32_t crc) {
    ok = ok && WriteFile(folder + name + ".packed", packed) && WriteFile(folder + name + ".out", out);
    char line[160];
    std::snprintf(line, sizeof line, "%s %d %d %08x\n", name, method, solid, static_cast<unsigned>(crc));
    index += line;
  };

  {
    // 16-bit stereo, mid and side, after a lead-in that stays raw.
    lbx::test::AudioStreamWriter writer;
    const std::uint32_t lengths[] = {4608, 1001};
    writer.Header(44, 3, 2 * 2 * (4608 + 1001), 2, 16);
    Bytes lead(44);
    for (std::size_t i = 0; i < lead.size(); ++i) lead[i] = static_cast<std::uint8_t>("RIFF$\0\0\0WAVEfmt "[i % 16]);
    writer.Raw(lead);
    std::uint32_t seed = 3;
    for (std::uint32_t n : lengths) {
      writer.StereoFrame(Fixed(2, 9, true), Lpc({1}, 0, true), Wave(n, seed, 12000), Wave(n, seed + 1, 9000), 3,
                         n != 4608);
      ++seed;
    }
    writer.Raw({7, 8, 9});
    keep("method5-stereo16", 5, 0, writer.Bytes(), writer.output, RawCrc(writer.CrcInput()));
  }
  {
    // 8-bit mono, range-coded under the switching predictor.
    lbx::test::AudioStreamWriter writer;
    writer.Header(2, 2, 3000, 1, 8);
    writer.Raw({0x52, 0x49});
    writer.Bytes8(Wave8(3000, 1), 1);
    writer.Raw({0x46, 0x46});
    keep("method5-mono8", 5, 0, writer.Bytes(), writer.output, RawCrc(writer.CrcInput()));
  }
  {
    // No samples at all: the header alone.
    lbx::test::AudioStreamWriter writer;
    writer.Header(0, 0, 0, 1, 16);
    keep("method5-empty", 5, 0, writer.Bytes(), writer.output, RawCrc(writer.CrcInput()));
  }
  {
    // Method 7: text, then a solid continuation with every step kind that
    // reaches back into the first entry.
    lbx::test::Method7StreamWriter writer(1u << 15);
    writer.BeginEntry(false);
    WriteText(writer, 12000, 5);
    Bytes out = writer.output;
    keep("method7-text", 7, 0, writer.Finish(), out, RawCrc(out));
    writer.BeginEntry(true);
    WriteSteps(writer, 9000, 6);
    out = writer.output;
    keep("method7-steps-solid", 7, 1, writer.Finish(), out, RawCrc(out));
    // Entries of nothing and of almost nothing: a claimed size far beyond
    // them must not make the decoder go on.
    writer.BeginEntry(false);
    keep("method7-empty", 7, 0, writer.Finish(), {}, RawCrc({}));
    writer.BeginEntry(false);
    for (char c : {'o', 'n', 'e'}) writer.Literal(static_cast<std::uint8_t>(c));
    out = writer.output;
    keep("method7-tiny", 7, 0, writer.Finish(), out, RawCrc(out));
  }
  ok = ok && WriteFile(folder + "index", Bytes(index.begin(), index.end()));
  if (!ok) {
    std::fprintf(stderr, "write_sample_streams: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
