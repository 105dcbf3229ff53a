// The parts of a Windows program file (PE, 32- or 64-bit) that a packager
// changes: its resource section, replaced by one of another size.
//
// The resource section keeps its address; every section behind it is moved
// up by the growth (in the file by the file alignment, in memory by the
// section alignment). Only the base relocations may lie behind it: nothing
// but their data directory names their place, while code refers to every
// other section by address. Data behind the last section (an overlay) moves
// with it. The image size, the section headers, the data directories and the
// header checksum are brought up to date.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lbx {

struct PeResourceSection {
  std::uint32_t rva = 0;             // address of the section in memory, relative to the image base
  std::vector<std::uint8_t> bytes;   // its contents as the file holds them
};

// The resource section of a program file. Empty text on success, else what
// stands in the way (not a PE file, no resource section, a signed file).
std::string ReadPeResourceSection(const std::vector<std::uint8_t>& image, PeResourceSection* section);

// Puts bytes (laid out for the section's unchanged rva) in place of the
// resource section. Empty text on success; the image is unchanged otherwise.
std::string ReplacePeResourceSection(std::vector<std::uint8_t>* image, const std::vector<std::uint8_t>& bytes);

// The checksum of the optional header, computed over the whole file as
// the system's image-help library computes it.
std::uint32_t PeChecksum(const std::vector<std::uint8_t>& image, std::size_t checksumOffset);

}  // namespace lbx
