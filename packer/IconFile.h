// Icon files (.ico) as a program carries them: every image of the file
// becomes an icon resource of its own, and the icon group resource lists them
// (as the file's directory does, with resource numbers in place of offsets).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lbx {

struct IconImage {
  std::uint8_t width = 0;   // 0 stands for 256
  std::uint8_t height = 0;
  std::uint8_t colorCount = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::vector<std::uint8_t> data;  // a device-independent bitmap or a PNG image
  bool png = false;
};

// Reads the images of an icon file. Empty text on success, else what is
// wrong with the file.
std::string ReadIconFile(const std::vector<std::uint8_t>& file, std::vector<IconImage>* images);

// The icon group resource for the images, whose icon resources carry the
// numbers firstId, firstId + 1, ...
std::vector<std::uint8_t> IconGroupResource(const std::vector<IconImage>& images, std::uint16_t firstId);

// The icon resource numbers that an icon group resource lists.
std::vector<std::uint16_t> IconGroupMembers(const std::vector<std::uint8_t>& group);

}  // namespace lbx
