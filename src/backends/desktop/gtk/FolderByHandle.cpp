/*
 * Turns a folder path into one WebKit can open: valid UTF-8 passes through untouched, and other
 * paths get a /proc name backed by a single cached handle.
 */
#include "backends/desktop/gtk/FolderByHandle.h"
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "engine/Utf8.h"

namespace CoinShell::Backends::Desktop::Gtk {

FolderByHandle::~FolderByHandle() {
    Close();
}

void FolderByHandle::Close() {
    if (handle_ >= 0) {
        ::close(handle_);
    }
    handle_ = -1;
    folder_.clear();
    name_.clear();
}

Platform::Result<std::string> FolderByHandle::NameOf(const std::string& folder) {
    if (Engine::Utf8::IsValid(folder)) {
        return folder;
    }
    if (handle_ >= 0 && folder == folder_) {
        return name_;
    }
    // The earlier folder's handle goes first, so the name returned for it stops working even if
    // the open below fails.
    Close();
    // Close-on-exec: the name is this process's, and no program it starts needs the handle.
    handle_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle_ < 0) {
        return Platform::Error::From(std::error_code(errno, std::generic_category()));
    }
    folder_ = folder;
    // The pid is spelled out because "self" would mean whichever process reads the path: pid 4120
    // and handle 17 give "/proc/4120/fd/17".
    name_ = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(handle_);
    return name_;
}

}  // namespace CoinShell::Backends::Desktop::Gtk
