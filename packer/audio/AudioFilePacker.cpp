// Reading, layout and the stored fallback of method-5 files.
#include "packer/audio/AudioFilePacker.h"

#include "packer/EntryData.h"
#include "packer/audio/WavLayout.h"

namespace lbx {

// Turns a WAV file held in memory into either a method-5 stream or a plain copy, whichever is
// smaller, and fills the header fields to match. Pack only loads the file; PackBytes finds the
// layout, encodes, then compares sizes.
ResultCode AudioFilePacker::Pack(const std::string& path, FileHeaderFields& header,
                                 std::vector<std::uint8_t>* packed) {
  std::vector<std::uint8_t> data;
  const ResultCode read = ReadFileBytes(path, &data);
  if (read != kResultOk) return read;
  return PackBytes(data, header, packed);
}

ResultCode AudioFilePacker::PackBytes(const std::vector<std::uint8_t>& data, FileHeaderFields& header,
                                      std::vector<std::uint8_t>* packed) {
  problem_.clear();
  AudioLayout layout;
  problem_ = FindWavLayout(data, &layout);
  // Refusal returns before header or packed is touched.
  if (!problem_.empty()) return kResultInvalidArgument;
  AudioPackedStream stream;
  const ResultCode result = EncodeAudio(data, layout, options_, &stream);
  if (result != kResultOk) return result;
  header.unpackedSize = data.size();
  header.streamHeaderFlag = 0;
  // A tie is stored as well. The stream carries 18 header bytes, so the coded samples must save at
  // least 19 bytes to win.
  if (stream.bytes.size() >= data.size()) {
    MemoryDataSource source(data);
    // The stream's CRC also covers its audio header, which a stored file lacks, so the CRC is
    // taken again over the data alone.
    const ResultCode measured = MeasureData(source, &header.dataCrc, &header.unpackedSize);
    if (measured != kResultOk) return measured;
    header.method = 0;
    header.packedSize = data.size();
    *packed = data;
    return kResultOk;
  }
  header.dataCrc = stream.dataCrc;
  header.method = kMethodAudio;
  header.packedSize = stream.bytes.size();
  *packed = std::move(stream.bytes);
  return kResultOk;
}

bool CanPackFileAsAudio(const std::string& path) {
  std::vector<std::uint8_t> data;
  if (ReadFileBytes(path, &data) != kResultOk) return false;
  return CanPackAsAudio(data);
}

}  // namespace lbx
