#include "backends/desktop/SecretFile.h"

#include "backends/desktop/PosixFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace CoinShell::Backends::Desktop {

namespace {

// Writes all of text to a new file of mode 0600; false when any step fails.
bool WriteOwnerOnly(const std::filesystem::path& file, const std::string& text) {
    // The mode is given at creation, so the secret is never readable by others, not even for a moment;
    // fchmod covers a file that was already there.
    // Created anew, so that a link of that name cannot send the secret elsewhere.
    ::unlink(file.c_str());
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return false;
    }
    bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    std::size_t done = 0;
    while (written && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && written;
}

}  // namespace

std::string LoadOrCreateSecretFile(const std::filesystem::path& folder, const std::string& name,
                                   const std::function<bool(const std::string&)>& valid,
                                   const std::function<std::string()>& make, SystemCalls& calls) {
    const auto path = folder / name;
    const auto bytes = PosixFiles(calls).Read(path.string());
    if (bytes.IsError() && bytes.GetError().code == PosixFiles::NotRegularFileError()) {
        throw std::runtime_error(path.string() + " cannot open: not a regular file");
    }
    // Only a secret that is not there (nor its folder) is made anew: one that cannot be read now is
    // kept for a later start, as what it protects cannot be read without it.
    if (bytes.IsError() && bytes.GetError().code != std::errc::no_such_file_or_directory &&
        bytes.GetError().code != std::errc::not_a_directory) {
        throw std::runtime_error(path.string() + " cannot open: " + bytes.GetError().text);
    }
    if (bytes.Ok()) {
        std::string kept(bytes.Value().begin(), bytes.Value().end());
        kept = kept.substr(0, kept.find('\n'));
        if (valid(kept)) {
            return kept;
        }
    }
    std::string made = make();
    std::filesystem::create_directories(folder);
    const auto temporary = folder / (name + ".tmp");
    if (!WriteOwnerOnly(temporary, made + '\n')) {
        throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, path);
    return made;
}

}  // namespace CoinShell::Backends::Desktop
