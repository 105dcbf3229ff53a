// The version information of a program (the resource that the system's file
// properties show): the fixed part with the numeric file and product
// versions, and the texts of one string table (U.S. English, Unicode).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lbx {

// The texts a packager may set, in the order they are written.
inline constexpr std::array<const char*, 7> kVersionInfoKeys = {
    "FileDescription", "ProductName", "CompanyName", "FileVersion", "ProductVersion", "LegalCopyright",
    "OriginalFilename"};

// "1.2.3.4", "1.2", "2.0.1-beta", "v3": up to four numbers of 0 to 65535
// separated by dots, read from the start of the text (a "v" before the first
// is skipped); missing parts are 0. False when the text does not begin with a
// number or a part is too large.
bool ParseVersionNumbers(const std::string& text, std::array<std::uint16_t, 4>* parts);

// Checks KEY=VALUE of --version-info and adds it to texts (a key given again
// replaces its value). Empty text on success, else what is wrong.
std::string AddVersionText(const std::string& keyValue, std::vector<std::pair<std::string, std::string>>* texts);

// The resource for the texts (ANSI, Windows-1252). The numeric file version
// comes from FileVersion, the product version from ProductVersion; each falls
// back to the other, and to 0.0.0.0. Empty text on success, else which
// version cannot be read as numbers.
std::string BuildVersionResource(const std::vector<std::pair<std::string, std::string>>& texts,
                                 std::vector<std::uint8_t>* resource);

}  // namespace lbx
