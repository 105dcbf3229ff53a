// The resources of a Windows program as a flat table, read from and written
// to the three-level directory of its resource section (type, name, language).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packer/PeImage.h"

namespace lbx {

// A type or a name: a number, or a UTF-16 text.
struct ResourceId {
  bool named = false;
  std::uint16_t number = 0;
  std::u16string text;

  static ResourceId Number(std::uint16_t value) { return ResourceId{false, value, {}}; }
  bool operator==(const ResourceId& other) const {
    return named == other.named && (named ? text == other.text : number == other.number);
  }
};

// Resource types of the system.
inline constexpr std::uint16_t kResourceIcon = 3;
inline constexpr std::uint16_t kResourceGroupIcon = 14;
inline constexpr std::uint16_t kResourceVersion = 16;
inline constexpr std::uint16_t kResourceManifest = 24;

struct Resource {
  ResourceId type;
  ResourceId name;
  std::uint16_t language = 0;
  std::uint32_t codePage = 0;
  std::vector<std::uint8_t> data;
};

struct ResourceTable {
  std::vector<Resource> resources;

  // The first resource of that type and name (any language), or null.
  Resource* Find(std::uint16_t type, std::uint16_t name);
  // Removes every resource of that type and name.
  void Remove(std::uint16_t type, std::uint16_t name);
};

// Reads the directory of a resource section. Empty text on success, else what
// is wrong with it.
std::string ReadResourceTable(const PeResourceSection& section, ResourceTable* table);

// The bytes of a resource section at the given address: the directories
// (names before numbers, each group in order), the name texts, the data
// entries and the data, each resource aligned to 8 bytes.
std::vector<std::uint8_t> WriteResourceSection(const ResourceTable& table, std::uint32_t rva);

}  // namespace lbx
