// Small files of each kind the packer tells apart, made in the test: their
// headers as the formats define them and bodies that behave like the real
// thing (code dense in calls, a smooth signal, a gradient, noise for packed
// data).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace lbx::test::samples {

inline void Le16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Le32(std::string& s, std::uint32_t v) {
  Le16(s, v & 0xFFFF);
  Le16(s, v >> 16);
}

inline std::string Noise(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// Function bodies with near calls between them, as compilers lay them out.
inline std::string CodeBody(std::size_t size) {
  std::string code;
  std::uint32_t seed = 9;
  while (code.size() < size) {
    seed = seed * 1103515245u + 12345u;
    code += "\x55\x48\x89\xE5\x48\x83\xEC\x20\x89\x7D\xFC";  // push rbp; mov rbp,rsp; sub rsp,32; mov [rbp-4],edi
    code += '\xE8';
    Le32(code, static_cast<std::uint32_t>(-static_cast<std::int32_t>((seed >> 8) % 40000)));
    code += "\x8B\x45\xFC\x01\xC0\xC9\xC3";  // mov eax,[rbp-4]; add eax,eax; leave; ret
  }
  code.resize(size);
  return code;
}

// A PE program for x86-64: DOS header, "PE\0\0" at 0x80, machine 0x8664.
inline std::string Pe(std::size_t size = 40000) {
  std::string pe = "MZ";
  pe.resize(0x3C, '\0');
  Le32(pe, 0x80);
  pe.resize(0x80, '\0');
  pe += std::string("PE\0\0", 4);
  Le16(pe, 0x8664);
  pe.resize(0x400, '\0');
  return pe + CodeBody(size - pe.size());
}

// An ELF program for x86-64, little-endian.
inline std::string Elf(std::size_t size = 40000) {
  std::string elf = std::string("\x7F" "ELF\x02\x01\x01", 7);
  elf.resize(16, '\0');
  Le16(elf, 2);   // e_type: executable
  Le16(elf, 62);  // e_machine: x86-64
  elf.resize(64, '\0');
  return elf + CodeBody(size - elf.size());
}

// PCM WAV, 16-bit stereo, with the sizes its header claims.
inline std::string Wave(std::size_t frames = 20000) {
  std::string data;
  std::uint32_t seed = 4;
  for (std::size_t i = 0; i < frames; ++i) {
    seed = seed * 1103515245u + 12345u;
    const double t = static_cast<double>(i);
    Le16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(9000 * std::sin(t / 17) + (seed >> 24))));
    Le16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(7000 * std::sin(t / 29) + (seed >> 25))));
  }
  std::string wav = "RIFF";
  Le32(wav, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + data.size()));
  wav += "WAVEfmt ";
  Le32(wav, 16);
  Le16(wav, 1);  // PCM
  Le16(wav, 2);
  Le32(wav, 44100);
  Le32(wav, 44100 * 4);
  Le16(wav, 4);
  Le16(wav, 16);
  wav += "data";
  Le32(wav, static_cast<std::uint32_t>(data.size()));
  return wav + data;
}

// A 24-bit BI_RGB bitmap with rows padded to four bytes.
inline std::string Bitmap(std::uint32_t width = 150, std::uint32_t height = 100) {
  std::string pixels;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      pixels += static_cast<char>((x * 3 + y) & 0xFF);
      pixels += static_cast<char>((y * 2 + (x * y) / 64) & 0xFF);
      pixels += static_cast<char>((x + y * 5) & 0xFF);
    }
    while (pixels.size() % 4 != 0) pixels += '\0';
  }
  std::string bmp = "BM";
  Le32(bmp, static_cast<std::uint32_t>(54 + pixels.size()));
  Le32(bmp, 0);
  Le32(bmp, 54);
  Le32(bmp, 40);
  Le32(bmp, width);
  Le32(bmp, height);
  Le16(bmp, 1);
  Le16(bmp, 24);
  Le32(bmp, 0);  // BI_RGB
  Le32(bmp, static_cast<std::uint32_t>(pixels.size()));
  Le32(bmp, 2835);
  Le32(bmp, 2835);
  Le32(bmp, 0);
  Le32(bmp, 0);
  return bmp + pixels;
}

inline std::string Text(std::size_t size = 30000) {
  static const char* const kWords[] = {"the ",   "packer ", "reads ", "every ", "file ",
                                       "größer ", "once,\n", "and ",   "writes ", "it\n"};
  std::string text;
  std::uint32_t seed = 7;
  while (text.size() < size) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % 10];
  }
  return text;
}

inline std::string Png(std::size_t size = 20000) { return std::string("\x89PNG\r\n\x1A\n", 8) + Noise(size - 8, 11); }

inline std::string Zip(std::size_t size = 20000) { return std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + Noise(size - 10, 12); }

}  // namespace lbx::test::samples
