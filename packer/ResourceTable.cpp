#include "packer/ResourceTable.h"

#include <algorithm>
#include <map>
#include <set>


namespace lbx {

namespace {

constexpr std::uint32_t kSubdirectory = 0x80000000u;
constexpr std::uint32_t kNamed = 0x80000000u;
constexpr std::uint32_t kDirectoryHeader = 16;
constexpr std::uint32_t kDirectoryEntry = 8;
constexpr std::uint32_t kDataEntry = 16;

class Reader {
 public:
  Reader(const PeResourceSection& section, ResourceTable* table) : section_(section), table_(table) {}

  std::string Directory(std::uint32_t offset, int level, Resource path) {
    if (level > 2) return "the stub's resource directory is nested too deeply";
    if (!Fits(offset, kDirectoryHeader)) return Damaged();
    // Every directory and data entry has one place in the tree; one reached
    // twice would multiply the table (and loop, for a directory).
    if (!visited_.insert(offset).second) return Damaged();
    const std::uint32_t count = static_cast<std::uint32_t>(Le16(offset + 12)) + Le16(offset + 14);
    if (!Fits(offset + kDirectoryHeader, count * kDirectoryEntry)) return Damaged();
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t entry = offset + kDirectoryHeader + i * kDirectoryEntry;
      const std::uint32_t nameField = Le32(entry);
      const std::uint32_t target = Le32(entry + 4);
      ResourceId id;
      if ((nameField & kNamed) != 0) {
        if (!Text(nameField & ~kNamed, &id.text)) return Damaged();
        id.named = true;
      } else {
        id.number = static_cast<std::uint16_t>(nameField);
      }
      if (level == 0) path.type = id;
      if (level == 1) path.name = id;
      if (level == 2) path.language = id.number;
      const bool subdirectory = (target & kSubdirectory) != 0;
      if (subdirectory != (level < 2)) return Damaged();
      if (subdirectory) {
        const std::string problem = Directory(target & ~kSubdirectory, level + 1, path);
        if (!problem.empty()) return problem;
        continue;
      }
      if (!Fits(target, kDataEntry) || !visited_.insert(target).second) return Damaged();
      const std::uint32_t dataRva = Le32(target);
      const std::uint32_t size = Le32(target + 4);
      if (dataRva < section_.rva || !Fits(dataRva - section_.rva, size)) {
        return "a resource of the stub lies outside its resource section";
      }
      Resource resource = path;
      resource.codePage = Le32(target + 8);
      const auto from = section_.bytes.begin() + (dataRva - section_.rva);
      resource.data.assign(from, from + size);
      table_->resources.push_back(std::move(resource));
    }
    return {};
  }

 private:
  static std::string Damaged() { return "the stub's resource directory is damaged"; }

  bool Fits(std::uint64_t offset, std::uint64_t size) const {
    return offset <= section_.bytes.size() && section_.bytes.size() - offset >= size;
  }
  std::uint16_t Le16(std::uint32_t at) const {
    return static_cast<std::uint16_t>(section_.bytes[at] | (section_.bytes[at + 1] << 8));
  }
  std::uint32_t Le32(std::uint32_t at) const {
    return static_cast<std::uint32_t>(Le16(at)) | (static_cast<std::uint32_t>(Le16(at + 2)) << 16);
  }
  bool Text(std::uint32_t at, std::u16string* text) const {
    if (!Fits(at, 2)) return false;
    const std::uint32_t length = Le16(at);
    if (!Fits(at + 2, 2ull * length)) return false;
    for (std::uint32_t i = 0; i < length; ++i) text->push_back(static_cast<char16_t>(Le16(at + 2 + 2 * i)));
    return true;
  }

  const PeResourceSection& section_;
  ResourceTable* table_;
  std::set<std::uint32_t> visited_;
};

// The directory order: names first, compared without regard to case (ASCII
// letters, as the system compares them), then numbers in ascending order.
struct IdOrder {
  static std::u16string Upper(const std::u16string& text) {
    std::u16string upper = text;
    for (char16_t& c : upper) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return upper;
  }
  bool operator()(const ResourceId& a, const ResourceId& b) const {
    if (a.named != b.named) return a.named;
    if (a.named) return Upper(a.text) < Upper(b.text) || (Upper(a.text) == Upper(b.text) && a.text < b.text);
    return a.number < b.number;
  }
};

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t Align(std::uint32_t value, std::uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

Resource* ResourceTable::Find(std::uint16_t type, std::uint16_t name) {
  for (Resource& resource : resources) {
    if (resource.type == ResourceId::Number(type) && resource.name == ResourceId::Number(name)) return &resource;
  }
  return nullptr;
}

void ResourceTable::Remove(std::uint16_t type, std::uint16_t name) {
  std::erase_if(resources, [&](const Resource& resource) {
    return resource.type == ResourceId::Number(type) && resource.name == ResourceId::Number(name);
  });
}

std::string ReadResourceTable(const PeResourceSection& section, ResourceTable* table) {
  table->resources.clear();
  Reader reader(section, table);
  return reader.Directory(0, 0, Resource{});
}

std::vector<std::uint8_t> WriteResourceSection(const ResourceTable& table, std::uint32_t rva) {
  // type -> name -> language -> resource
  using Languages = std::map<std::uint16_t, const Resource*>;
  using Names = std::map<ResourceId, Languages, IdOrder>;
  std::map<ResourceId, Names, IdOrder> tree;
  for (const Resource& resource : table.resources) tree[resource.type][resource.name][resource.language] = &resource;

  // Sizes: every directory first, then the texts, the data entries, the data.
  std::uint32_t directories = kDirectoryHeader + kDirectoryEntry * static_cast<std::uint32_t>(tree.size());
  std::uint32_t texts = 0;
  std::uint32_t leaves = 0;
  auto textSize = [](const ResourceId& id) {
    return id.named ? 2 + 2 * static_cast<std::uint32_t>(id.text.size()) : 0u;
  };
  for (const auto& [type, names] : tree) {
    texts += textSize(type);
    directories += kDirectoryHeader + kDirectoryEntry * static_cast<std::uint32_t>(names.size());
    for (const auto& [name, languages] : names) {
      texts += textSize(name);
      directories += kDirectoryHeader + kDirectoryEntry * static_cast<std::uint32_t>(languages.size());
      leaves += static_cast<std::uint32_t>(languages.size());
    }
  }
  const std::uint32_t textStart = directories;
  const std::uint32_t entryStart = Align(textStart + texts, 8);
  std::uint32_t dataAt = Align(entryStart + leaves * kDataEntry, 8);
  std::uint32_t end = dataAt;
  for (const Resource& resource : table.resources) {
    end = Align(end + static_cast<std::uint32_t>(resource.data.size()), 8);
  }
  std::vector<std::uint8_t> out(end, 0);

  std::uint32_t nextDirectory = 0;
  std::uint32_t nextText = textStart;
  std::uint32_t nextEntry = entryStart;
  auto header = [&](std::uint32_t at, const auto& children) {
    std::uint16_t named = 0;
    for (const auto& child : children) named = static_cast<std::uint16_t>(named + (child.first.named ? 1 : 0));
    Put16(out, at + 12, named);
    Put16(out, at + 14, static_cast<std::uint16_t>(children.size() - named));
  };
  auto idField = [&](const ResourceId& id) {
    if (!id.named) return static_cast<std::uint32_t>(id.number);
    const std::uint32_t at = nextText;
    Put16(out, at, static_cast<std::uint16_t>(id.text.size()));
    for (std::size_t i = 0; i < id.text.size(); ++i) Put16(out, at + 2 + 2 * i, static_cast<std::uint16_t>(id.text[i]));
    nextText += textSize(id);
    return kNamed | at;
  };

  const std::uint32_t root = nextDirectory;
  nextDirectory += kDirectoryHeader + kDirectoryEntry * static_cast<std::uint32_t>(tree.size());
  header(root, tree);
  std::uint32_t typeSlot = root + kDirectoryHeader;
  for (const auto& [type, names] : tree) {
    const std::uint32_t typeDirectory = nextDirectory;
    nextDirectory += kDirectoryHeader + kDirectoryEntry * static_cast<std::uint32_t>(names.size());
    Put32(out, typeSlot, idField(type));
    Put32(out, typeSlot + 4, kSubdirectory | typeDirectory);
    typeSlot += kDirectoryEntry;
    header(typeDirectory, names);
    std::uint32_t nameSlot = typeDirectory + kDirectoryHeader;
    for (const auto& [name, languages] : names) {
      const std::uint32_t nameDirectory = nextDirectory;
      nextDirectory += kDirectoryHeader + kDirectoryEntry * static_cast<std::uint32_t>(languages.size());
      Put32(out, nameSlot, idField(name));
      Put32(out, nameSlot + 4, kSubdirectory | nameDirectory);
      nameSlot += kDirectoryEntry;
      Put16(out, nameDirectory + 14, static_cast<std::uint16_t>(languages.size()));
      std::uint32_t languageSlot = nameDirectory + kDirectoryHeader;
      for (const auto& [language, resource] : languages) {
        Put32(out, languageSlot, language);
        Put32(out, languageSlot + 4, nextEntry);
        languageSlot += kDirectoryEntry;
        Put32(out, nextEntry, rva + dataAt);
        Put32(out, nextEntry + 4, static_cast<std::uint32_t>(resource->data.size()));
        Put32(out, nextEntry + 8, resource->codePage);
        nextEntry += kDataEntry;
        std::copy(resource->data.begin(), resource->data.end(), out.begin() + dataAt);
        dataAt = Align(dataAt + static_cast<std::uint32_t>(resource->data.size()), 8);
      }
    }
  }
  return out;
}

}  // namespace lbx
