// Result codes: how every operation of lbx reports failure. 0 is success; the
// failures are the 28000 series. The extractor keeps the first failing code until
// it is closed; later steps test it and stop.
#pragma once

#include <cstdint>

namespace lbx {

using ResultCode = std::uint32_t;

inline constexpr ResultCode kResultOk = 0;
inline constexpr ResultCode kResultCancelled = 28001;         // a callback asked to stop, or a password or volume was refused
inline constexpr ResultCode kResultFileAccess = 28002;        // a file or folder could not be opened, created, read or found
inline constexpr ResultCode kResultNoMemory = 28003;
inline constexpr ResultCode kResultDiskFull = 28004;          // fewer bytes written than requested
inline constexpr ResultCode kResultAccessDenied2 = 28005;     // not raised by the extractor; has an exit code
inline constexpr ResultCode kResultRunFailed = 28007;         // the program after extraction could not be started
inline constexpr ResultCode kResultInvalidArgument = 28008;
inline constexpr ResultCode kResultReserved28009 = 28009;     // not raised by the extractor; has an exit code
inline constexpr ResultCode kResultUnknownMethod = 28048;
inline constexpr ResultCode kResultTargetIsArchive = 28058;
inline constexpr ResultCode kResultWrongPassword = 28062;     // data check failed for an encrypted entry
inline constexpr ResultCode kResultCrcMismatch = 28063;
inline constexpr ResultCode kResultUnsupportedVersion = 28064;
inline constexpr ResultCode kResultNotSupported = 28066;
inline constexpr ResultCode kResultInvalidData = 28080;
inline constexpr ResultCode kResultNotArchive28082 = 28082;   // not raised by the extractor; has a message
inline constexpr ResultCode kResultNoMainHeader = 28089;
inline constexpr ResultCode kResultBadSignatureBlock = 28117;
inline constexpr ResultCode kResultSignatureBroken = 28118;
inline constexpr ResultCode kResultRsaInputTooLong = 28125;
inline constexpr ResultCode kResultRsaBlockInvalid = 28127;
inline constexpr ResultCode kResultNotFirstVolume = 28148;
inline constexpr ResultCode kResultVolumeNeeded = 28149;

}  // namespace lbx
