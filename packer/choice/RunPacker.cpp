#include "packer/choice/RunPacker.h"

#include <memory>

#include "packer/EntryData.h"
#include "packer/audio/AudioFilePacker.h"
#include "packer/choice/MethodChooser.h"
#include "packer/lz/LzFilePacker.h"
#include "packer/method7/Method7FilePacker.h"
#include "packer/ppm/PpmEncoder.h"
#include "packer/ppm/PpmFilePacker.h"

namespace lbx {

namespace {

// Method 6 with the chooser's model for text (TextModelFor) in place of the
// level's: otherwise as PpmFilePacker, one model through a solid run and a
// file that would not get smaller stored outside one.
class ChosenTextPacker {
 public:
  ChosenTextPacker(int level, std::uint64_t totalBytes, bool solid)
      : level_(level), totalBytes_(totalBytes), solid_(solid) {}

  ResultCode Pack(const std::string& path, FileHeaderFields& header, std::vector<std::uint8_t>* packed) {
    std::vector<std::uint8_t> data;
    const ResultCode read = ReadFileBytes(path, &data);
    if (read != kResultOk) return read;
    const TextModel model = TextModelFor(level_, solid_ ? totalBytes_ : data.size());
    PpmStreamOptions options;
    options.continueModel = solid_ && encoder_.HasModel();
    options.maxOrder = model.order;
    options.memoryMiB = model.memoryMiB;
    PpmPackedStream stream;
    const ResultCode result = encoder_.Encode(data, options, &stream);
    if (result != kResultOk) return result;
    header.unpackedSize = data.size();
    header.dataCrc = stream.dataCrc;
    if (!solid_ && stream.bytes.size() >= data.size()) {
      header.method = 0;
      header.streamHeaderFlag = 0;
      header.packedSize = data.size();
      *packed = std::move(data);
      return kResultOk;
    }
    header.method = 6;
    header.streamHeaderFlag = static_cast<std::uint8_t>(stream.streamHeaderFlag);
    header.packedSize = stream.bytes.size();
    *packed = std::move(stream.bytes);
    return kResultOk;
  }

 private:
  int level_;
  std::uint64_t totalBytes_;
  bool solid_;
  PpmEncoder encoder_;
};

}  // namespace

ResultCode PackRun(const RunSettings& settings, std::span<const RunFile> files, const std::string& spoolBeside,
                   std::vector<PackedFile>* out, std::size_t* failed, std::string* problem) {
  out->clear();
  out->resize(files.size());
  std::uint64_t total = 0;
  for (const RunFile& file : files) total += file.size;
  const auto level = static_cast<std::uint32_t>(settings.level);
  std::unique_ptr<LzFilePacker> lz;
  std::unique_ptr<PpmFilePacker> ppm;
  std::unique_ptr<ChosenTextPacker> text;
  std::unique_ptr<Method7FilePacker> method7;
  std::unique_ptr<AudioFilePacker> audio;
  if (settings.method >= 1 && settings.method <= 4) {
    lz = std::make_unique<LzFilePacker>(static_cast<std::uint32_t>(settings.method), level, settings.dictionarySize,
                                        settings.solid ? total : settings.largestFile, settings.largestFile,
                                        settings.solid);
  } else if (settings.method == 6 && settings.contentChosen && TextModelFor(settings.level, total).order != 0) {
    text = std::make_unique<ChosenTextPacker>(settings.level, total, settings.solid);
  } else if (settings.method == 6) {
    ppm = std::make_unique<PpmFilePacker>(level, total, settings.solid);
  } else if (settings.method == 7) {
    method7 = std::make_unique<Method7FilePacker>(level, settings.dictionarySize, total, settings.largestFile,
                                                  settings.solid, settings.finderThread);
  } else if (settings.method == 5) {
    audio = std::make_unique<AudioFilePacker>(level);
  } else if (settings.method != 0) {
    *failed = 0;
    return kResultInvalidArgument;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    PackedFile& packed = (*out)[i];
    ResultCode result = kResultOk;
    if (settings.method == 0) {
      // The header carries the CRC, so the file is read here and again by the writer.
      FileDataSource source;
      result = source.Open(files[i].path);
      if (result == kResultOk) result = MeasureData(source, &packed.fields.dataCrc, &packed.fields.packedSize);
      packed.fields.unpackedSize = packed.fields.packedSize;
      packed.fields.method = 0;
      packed.copyFile = true;
    } else if (lz) {
      packed.spool = std::make_unique<PackedSpool>(spoolBeside + "." + std::to_string(i));
      result = lz->Pack(files[i].path, packed.fields, packed.spool.get());
      // Stored after all: the packer read the file in pieces, so the writer
      // copies the file itself.
      if (result == kResultOk && packed.fields.method == 0) {
        packed.spool.reset();
        packed.copyFile = true;
      }
    } else if (method7) {
      result = method7->Pack(files[i].path, packed.fields, &packed.bytes);
      // Stored after all: the packer read the file in pieces and kept none of
      // it, so the writer copies the file itself.
      if (result == kResultOk && packed.fields.method == 0) packed.copyFile = true;
    } else if (audio) {
      result = audio->Pack(files[i].path, packed.fields, &packed.bytes);
      if (result == kResultInvalidArgument) *problem = audio->Problem();
    } else if (text) {
      result = text->Pack(files[i].path, packed.fields, &packed.bytes);
    } else {
      packed.spool = std::make_unique<PackedSpool>(spoolBeside + "." + std::to_string(i));
      result = ppm->Pack(files[i].path, packed.fields, packed.spool.get());
      if (result == kResultOk && packed.fields.method == 0) {
        packed.spool.reset();
        packed.copyFile = true;
      }
    }
    if (result != kResultOk) {
      *failed = i;
      return result;
    }
  }
  return kResultOk;
}

}  // namespace lbx
