#include "packer/StubResources.h"

#include <algorithm>
#include <set>

#include "packer/PeImage.h"
#include "packer/ResourceTable.h"
#include "packer/VersionResource.h"

namespace lbx {

namespace {

constexpr std::uint16_t kManifestId = 1;
constexpr std::uint16_t kVersionId = 1;
constexpr std::uint16_t kLanguageUsEnglish = 0x0409;

std::string ReplaceIcon(ResourceTable* table, const std::vector<IconImage>& images) {
  const Resource* group = table->Find(kResourceGroupIcon, kProgramIconGroup);
  if (group == nullptr) return "the stub has no program icon (icon group 101) to replace";
  const std::uint16_t language = group->language;
  // The images of the old group go, unless another group shows them as well.
  std::set<std::uint16_t> retired;
  for (const std::uint16_t id : IconGroupMembers(group->data)) retired.insert(id);
  table->Remove(kResourceGroupIcon, kProgramIconGroup);
  for (const Resource& other : table->resources) {
    if (other.type == ResourceId::Number(kResourceGroupIcon)) {
      for (const std::uint16_t id : IconGroupMembers(other.data)) retired.erase(id);
    }
  }
  std::erase_if(table->resources, [&](const Resource& r) {
    return r.type == ResourceId::Number(kResourceIcon) && !r.name.named && retired.count(r.name.number) != 0;
  });
  std::uint32_t firstId = 1;
  for (const Resource& r : table->resources) {
    if (r.type == ResourceId::Number(kResourceIcon) && !r.name.named) {
      firstId = std::max<std::uint32_t>(firstId, r.name.number + 1u);
    }
  }
  if (firstId + images.size() > 0x10000) return "the icon has more images than a program can number";
  for (std::size_t i = 0; i < images.size(); ++i) {
    Resource icon;
    icon.type = ResourceId::Number(kResourceIcon);
    icon.name = ResourceId::Number(static_cast<std::uint16_t>(firstId + i));
    icon.language = language;
    icon.data = images[i].data;
    table->resources.push_back(std::move(icon));
  }
  Resource newGroup;
  newGroup.type = ResourceId::Number(kResourceGroupIcon);
  newGroup.name = ResourceId::Number(kProgramIconGroup);
  newGroup.language = language;
  newGroup.data = IconGroupResource(images, static_cast<std::uint16_t>(firstId));
  table->resources.push_back(std::move(newGroup));
  return {};
}

std::string Elevate(ResourceTable* table) {
  Resource* manifest = table->Find(kResourceManifest, kManifestId);
  const std::string asInvoker = "level=\"asInvoker\"";
  if (manifest == nullptr) return "the stub has no manifest that asks for an execution level";
  std::string text(manifest->data.begin(), manifest->data.end());
  const std::size_t at = text.find(asInvoker);
  if (at == std::string::npos) return "the stub's manifest does not ask for the level asInvoker";
  text.replace(at, asInvoker.size(), "level=\"requireAdministrator\"");
  manifest->data.assign(text.begin(), text.end());
  return {};
}

std::string SetVersion(ResourceTable* table, const std::vector<std::pair<std::string, std::string>>& texts) {
  Resource version;
  const std::string problem = BuildVersionResource(texts, &version.data);
  if (!problem.empty()) return problem;
  version.type = ResourceId::Number(kResourceVersion);
  version.name = ResourceId::Number(kVersionId);
  version.language = kLanguageUsEnglish;
  std::erase_if(table->resources, [](const Resource& r) { return r.type == ResourceId::Number(kResourceVersion); });
  table->resources.push_back(std::move(version));
  return {};
}

}  // namespace

std::string EditStubResources(std::vector<std::uint8_t>* stub, const StubResourceEdits& edits) {
  PeResourceSection section;
  std::string problem = ReadPeResourceSection(*stub, &section);
  ResourceTable table;
  if (problem.empty()) problem = ReadResourceTable(section, &table);
  if (problem.empty() && !edits.icon.empty()) problem = ReplaceIcon(&table, edits.icon);
  if (problem.empty() && !edits.versionTexts.empty()) problem = SetVersion(&table, edits.versionTexts);
  if (problem.empty() && edits.elevate) problem = Elevate(&table);
  if (!problem.empty()) return problem;
  return ReplacePeResourceSection(stub, WriteResourceSection(table, section.rva));
}

}  // namespace lbx
