#pragma once

#include <string>

#include "platform/Result.h"

namespace CoinShell::Backends::Desktop::Gtk {

// WebKit reads a file address as UTF-8 text and opens nothing under a folder whose name holds other
// bytes, however they are escaped. An open handle of the folder gives it a second, ASCII name,
// "/proc/<this process>/fd/<handle>", that reaches the same folder for as long as the handle is open,
// including from WebKit's own processes. Files are only read by that name: they are written by the
// folder's own.
class FolderByHandle {
public:
    FolderByHandle() = default;
    FolderByHandle(const FolderByHandle&) = delete;
    FolderByHandle& operator=(const FolderByHandle&) = delete;
    ~FolderByHandle();

    // The name that reaches this folder (given without a final "/"): the folder itself when its name
    // is UTF-8, else its handle's name, opened at the first call for this folder and kept open until
    // another folder is asked for. An error with the system's code when the folder cannot be opened.
    Platform::Result<std::string> NameOf(const std::string& folder);

private:
    void Close();

    std::string folder_;
    std::string name_;
    int handle_ = -1;
};

}  // namespace CoinShell::Backends::Desktop::Gtk
