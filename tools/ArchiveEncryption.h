// The password switches of the commands that write an archive (a, sfx): the
// password from -p or, for -p alone, typed twice; the encryption stage set up
// from -p, -mhe and --aes128; and the warning about what the format's
// encryption is worth, printed once when it is used.
#pragma once

#include <string>

#include "packer/EncryptionStage.h"
#include "tools/CommandLine.h"

namespace lbx {

// Sets up stage as the line asks (nothing without -p) and prints the warning
// when it encrypts. Returns an empty text on success, else what is wrong, for
// the user: a password that is empty, longer than a reader can take, typed
// differently the second time, or not typed at all.
std::string SetUpEncryption(const CommandLine& line, EncryptionStage* stage);

}  // namespace lbx
