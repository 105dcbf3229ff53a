#include "packer/choice/RunPacker.h"

#include <memory>

#include "packer/EntryData.h"
#include "packer/audio/AudioFilePacker.h"
#include "packer/choice/MethodChooser.h"
#include "packer/lz/LzFilePacker.h"
#include "packer/method7/Method7FilePacker.h"
#include "packer/ppm/PpmFilePacker.h"

namespace lbx {

namespace {

// Text the chooser gave method 6 takes the chooser's model (TextModelFor)
// where it has one for the level, else the level's own.
PpmLevel ChosenTextModel(std::uint32_t level, std::uint64_t inputBytes) {
  const TextModel model = TextModelFor(static_cast<int>(level), inputBytes);
  if (model.order == 0) return PpmLevelFor(level, inputBytes);
  return {model.order, model.memoryMiB};
}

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
  std::unique_ptr<Method7FilePacker> method7;
  std::unique_ptr<AudioFilePacker> audio;
  if (settings.method >= 1 && settings.method <= 4) {
    lz = std::make_unique<LzFilePacker>(static_cast<std::uint32_t>(settings.method), level, settings.dictionarySize,
                                        settings.solid ? total : settings.largestFile, settings.largestFile,
                                        settings.solid);
  } else if (settings.method == 6) {
    ppm = std::make_unique<PpmFilePacker>(level, total, settings.solid,
                                          settings.contentChosen ? ChosenTextModel : PpmLevelFor);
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
