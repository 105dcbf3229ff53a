// The commands of lbx. Each returns the process exit code and has printed
// what the user needs to know (the result message on standard error).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "startup/ResultCode.h"
#include "tools/CommandLine.h"

namespace lbx {

// The exit code of a command line that cannot be carried out as written.
inline constexpr std::uint32_t kExitUsage = 7;

// Looks at a finished archive (its first file, under its temporary name)
// before it takes the place of the old one; a failure abandons it.
using WrittenArchiveCheck = std::function<ResultCode(const std::string& firstFile)>;

std::uint32_t RunCreate(const CommandLine& line, const WrittenArchiveCheck& check = {});  // a
std::uint32_t RunExtract(const CommandLine& line);  // x, e, t
std::uint32_t RunList(const CommandLine& line);     // l
// certify: the arguments after the command word.
std::uint32_t RunCertify(const std::vector<std::string>& arguments);

// Prints "lbx: problem" and the hint to --help; returns kExitUsage.
std::uint32_t UsageFailure(const std::string& problem);

// Prints the message of a failed result (nothing for success) and returns
// its exit code. archive names the archive in the messages that name a file.
std::uint32_t ReportResult(ResultCode result, const std::string& archive);

}  // namespace lbx
