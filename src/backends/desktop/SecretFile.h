#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "backends/desktop/SystemCalls.h"

namespace CoinShell::Backends::Desktop {

// A short secret kept as one line in a file of the data folder, made once per installation. The line
// kept there is returned when valid accepts it; otherwise make gives a new one, which is written beside
// the final name and renamed over it, so a crash never leaves half a secret. The folder is created when
// missing and the file is readable and writable by its owner only, also when a leftover of an earlier
// attempt had other permissions. Throws std::runtime_error ("cannot write <temporary file>") or
// std::filesystem::filesystem_error when the secret cannot be kept, and std::runtime_error
// ("<path> cannot open: not a regular file") when a FIFO, folder or device has the secret's name, or
// ("<path> cannot open: <reason>") when a file of that name cannot be read: it is kept, not replaced.
// The file is opened without blocking, and the temporary file is created anew, never through a link.
std::string LoadOrCreateSecretFile(const std::filesystem::path& folder, const std::string& name,
                                   const std::function<bool(const std::string&)>& valid,
                                   const std::function<std::string()>& make,
                                   SystemCalls& calls = SystemCalls::Real());

}  // namespace CoinShell::Backends::Desktop
