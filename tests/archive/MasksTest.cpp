// Wildcards, masks with their folder rules, and the entry filter.
#include "archive/Masks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/ArchiveExtractor.h"

namespace lbx {
namespace {

// Each row gives a name, a pattern and the result 1 or 0. "*.*" matches names without a dot and
// even the empty one, while "*?" needs at least one character. A second star right behind a first
// has to meet a literal star in the name: "**B" takes "A*B" but not "AB". "ABAB" against "*B"
// makes the matcher go past the first B, which would leave "AB" unmatched.
TEST(MatchWildcard, Table) {
  struct Case {
    const char* name;
    const char* pattern;
    int match;
  } cases[] = {
      {"README", "*.*", 1}, {"", "*.*", 1},     {"A.TXT", "*", 1},    {"", "*", 1},
      {"", "", 1},          {"A", "", 0},       {"ABC", "A?C", 1},    {"AC", "A?C", 0},
      {"ABC", "*?", 1},     {"", "*?", 0},      {"ABC", "*C", 1},     {"C", "*C", 1},
      {"ABD", "*C", 0},     {"A.TXT", "*.TXT", 1}, {"A.TX", "*.TXT", 0}, {"AB", "A?", 1},
      {"A", "A?", 0},       {"A*B", "**B", 1},  {"AB", "**B", 0},     {"A", "A*.*", 1},
      {"X.Y.Z", "*.Z", 1},  {"ABAB", "*B", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

class MaskSelection : public testing::Test {
 protected:
  // Builds the lists as a caller would and asks IsSelected about a record of which only the name
  // is set. The filter is null, so the masks alone decide.
  bool Selects(const std::vector<std::string>& masks, const std::string& name,
               const std::vector<std::string>& excludes = {}) {
    NameList* list = extractor.NewNameList(kNameListMasks);
    for (const std::string& m : masks) extractor.AddName(list, m.c_str());
    // Without excludes the list stays null rather than empty, so both forms of call are covered.
    NameList* excludeList = nullptr;
    if (!excludes.empty()) {
      excludeList = extractor.NewNameList(kNameListMasks);
      for (const std::string& m : excludes) extractor.AddName(excludeList, m.c_str());
    }
    char buffer[272];
    // The record only points at this buffer, which therefore has to live until IsSelected returns.
    // Names beyond 271 characters would be cut.
    std::snprintf(buffer, sizeof(buffer), "%s", name.c_str());
    EntryRecord entry{};
    entry.name = buffer;
    const bool selected = IsSelected(entry, list, excludeList, nullptr) != 0;
    extractor.FreeNameList(list);
    extractor.FreeNameList(excludeList);
    return selected;
  }
  ArchiveExtractor extractor;
};

// A wildcard mask without a folder reaches into folders, but a plain name does not: "README"
// leaves "DOCS\README" out. The same holds behind a folder: "DOCS\*.TXT" takes "DOCS\SUB\B.TXT",
// while "DOCS\A.TXT" takes that one path only. "/" selects nothing, not even an empty name.
TEST_F(MaskSelection, FolderRulesOfMasks) {
  struct Case {
    const char* mask;
    const char* name;
    bool selected;
  } cases[] = {
      {"*.*", "README", true},           {"*.*", "DOCS\\", true},          {"*.*", "a\\b\\c", true},
      {"\\*.TXT", "A.TXT", true},        {"\\*.TXT", "DOCS\\B.TXT", true}, {"\\*.TXT", "DOCS\\", false},
      {"README", "README", true},        {"README", "DOCS\\README", false},
      {"DOCS\\*.TXT", "DOCS\\A.TXT", true}, {"DOCS\\*.TXT", "DOCS\\SUB\\B.TXT", true},
      {"DOCS\\*.TXT", "A.TXT", false},   {"DOCS\\*.TXT", "OTHER\\A.TXT", false},
      {"DOCS\\A.TXT", "DOCS\\A.TXT", true}, {"DOCS\\A.TXT", "DOCS\\SUB\\A.TXT", false},
      {"*.txt", "docs\\Read.TxT", true},  // both sides in upper case
      {"/", "a", false},                 {"/", "DOCS\\", false},           {"/", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Selects({c.mask}, c.name), c.selected) << c.mask << " ~ " << c.name;
}

TEST_F(MaskSelection, AnyMaskSelectsAndAnExcludeRemoves) {
  EXPECT_TRUE(Selects({"*.DOC", "*.TXT"}, "A.TXT"));
  EXPECT_FALSE(Selects({"*.DOC", "*.TXT"}, "A.BIN"));
  // The name matches both lists, and the exclude wins.
  EXPECT_FALSE(Selects({"*.*"}, "TMP\\A.TXT", {"TMP\\*.*"}));
  EXPECT_TRUE(Selects({"*.*"}, "KEEP\\A.TXT", {"TMP\\*.*"}));
}

TEST(EntryFilterTest, EachTestAndItsBounds) {
  EntryRecord entry{};
  // 0x21 is the archive bit 0x20 plus the read-only bit 0x01.
  entry.attributes = 0x21;
  entry.dosDateTime = 5000;
  entry.unpackedSize = 100;
  struct Case {
    EntryFilter filter;
    bool passes;
  };
  auto make = [](std::uint32_t tests) {
    EntryFilter f{};
    f.filterTests = tests;
    return f;
  };
  std::vector<Case> cases;
  cases.push_back({make(0), true});
  EntryFilter f = make(kFilterAttributes);
  f.wantArchive = 1;
  f.wantReadOnly = 1;
  cases.push_back({f, true});
  // The two wants set above still stand, so this shows that one missing attribute is enough to
  // fail.
  f.wantHidden = 1;
  cases.push_back({f, false});
  f = make(kFilterAttributes);
  f.wantHidden = 2;  // only exactly 1 counts
  cases.push_back({f, true});
  f = make(kFilterOlderThan);
  // The limits are exclusive: 5000 is older than 5001 but not older than 5000.
  f.olderThan = 5001;
  cases.push_back({f, true});
  f.olderThan = 5000;
  cases.push_back({f, false});
  f = make(kFilterNewerThan);
  f.newerThan = 4999;
  cases.push_back({f, true});
  f.newerThan = 5000;
  cases.push_back({f, false});
  f = make(kFilterDateBetween);
  // In the between tests the fields change sides: olderThan is the lower bound and newerThan the
  // upper one, so 4999 < 5000 < 5001 passes.
  f.olderThan = 4999;
  f.newerThan = 5001;
  cases.push_back({f, true});
  f.newerThan = 5000;
  cases.push_back({f, false});
  f = make(kFilterSmallerThan);
  f.smallerThan = 101;
  cases.push_back({f, true});
  f.smallerThan = 100;
  cases.push_back({f, false});
  f = make(kFilterLargerThan);
  f.largerThan = 99;
  cases.push_back({f, true});
  f.largerThan = 100;
  cases.push_back({f, false});
  f = make(kFilterSizeBetween);
  f.smallerThan = 99;
  // This limit is 2^32, whose low 32 bits are zero. A comparison cut to 32 bits would ask for 100
  // < 0 and fail.
  f.largerThan = 0x100000000ull;
  cases.push_back({f, true});
  f.smallerThan = 100;
  cases.push_back({f, false});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    FilterArea area;
    PrepareFilterArea(&area, &cases[i].filter);
    EXPECT_EQ(PassesFilter(area, entry), cases[i].passes) << "case " << i;
  }
}

}  // namespace
}  // namespace lbx
