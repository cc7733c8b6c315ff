#include "text/textfiles.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#include "text/names.h"
#include "text/prompter.h"

namespace stylora {

namespace {

// Closes a descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int Close() {
    const int rc = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

mode_t CurrentUmask() {
  static const mode_t mask = [] {
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
  }();
  return mask;
}

// The file a name stands for: a symbolic link is followed, so that saving
// replaces the file it points to and the link stays.
std::string ResolveTarget(const std::string& file_name) {
  struct stat st;
  if (::lstat(file_name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(file_name.c_str(), nullptr)) {
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
  }
  return file_name;
}

template <typename Text>
Text ConvertBreaks(std::basic_string_view<typename Text::value_type> text, int style) {
  using Char = typename Text::value_type;
  if (text.size() >= 2 && text[text.size() - 2] == Char('\r') && text.back() == Char('\n')) {
    text.remove_suffix(2);
  }
  if (style != 1 && style != 2) return Text(text);
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == Char('\r') && i + 1 < text.size() && text[i + 1] == Char('\n')) {
      out += style == 1 ? Char('\n') : Char('\r');
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 0077) == 0;
}

// A folder of ours that an earlier run took when another user held the
// name, so that every run does not leave a new one behind.
std::string EarlierFallback(const std::string& root, const std::string& folder) {
  const std::string prefix = folder.substr(root.size()) + "-";
  DIR* dir = ::opendir(root.c_str());
  if (dir == nullptr) return {};
  std::string found;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix) && IsPrivateFolder(root + name)) {
      found = root + name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

namespace {

[[noreturn]] void RefuseTooLarge(const std::string& what, size_t limit) {
  throw std::system_error(EFBIG, std::generic_category(),
                          what + ": larger than the limit of " + std::to_string(limit >> 20) + " MiB");
}

}  // namespace

std::string ReadDescriptorText(int fd, const std::string& what, size_t limit) {
  std::string raw;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    // Refused before a byte is read; a file that grows is caught below.
    if (static_cast<uint64_t>(st.st_size) > limit) RefuseTooLarge(what, limit);
    raw.reserve(static_cast<size_t>(st.st_size));
  }
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), what);
    }
    if (n == 0) break;
    if (raw.size() + static_cast<size_t>(n) > limit) RefuseTooLarge(what, limit);
    raw.append(buffer, static_cast<size_t>(n));
  }
  return raw;
}

std::string ReadFileText(const std::string& file_name, size_t limit) {
  Fd fd(::open(file_name.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw std::system_error(errno, std::generic_category(), file_name);
  return ReadDescriptorText(fd.get(), file_name, limit);
}

std::string TryReadFileText(const std::string& file_name) noexcept {
  try {
    return ReadFileText(file_name);
  } catch (...) {
    return {};
  }
}

namespace {

// Gives the unnamed file open as `fd` a new name that starts with `prefix`
// (the same length as mkstemp's); false when none could be had.
bool NameOpenFile(int fd, const std::string& prefix, std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const auto seed = static_cast<unsigned>(::getpid()) * 7919u;
  for (unsigned n = 0; n < 1000; ++n) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%06x", (seed + n) & 0xFFFFFFu);
    name = prefix + suffix;
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

bool IsReadOnlyFile(const std::string& file_name) {
  struct stat st;
  if (::stat(file_name.c_str(), &st) != 0) return false;
  return (st.st_mode & 0222) == 0 || ::access(file_name.c_str(), W_OK) != 0;
}

bool WriteFileText(std::string_view raw, const std::string& file_name) noexcept {
  try {
    if (file_name.empty()) return false;
    const std::string target = ResolveTarget(file_name);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
      errno = EISDIR;
      return false;
    }
    // A pipe or a device (/dev/null, a terminal) is written, not replaced.
    if (exists && !S_ISREG(old.st_mode)) {
      Fd out(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
      return out.get() >= 0 && WriteAll(out.get(), raw) && out.Close() == 0;
    }
    // The rename below would replace a file the user may not write.
    if (exists && IsReadOnlyFile(target)) {
      errno = EACCES;
      return false;
    }

    // The temporary name must fit where the target's name just fits.
    constexpr size_t kNameMax = 255;
    constexpr size_t kAround = std::string_view(".").size() + std::string_view(".~XXXXXX").size();
    const std::string stem = base.substr(0, kNameMax - kAround);
    const std::string prefix = folder + (slash == std::string::npos ? "/" : "") + "." + stem + ".~";
    std::string temp = prefix + "XXXXXX";
    // Unnamed until just before the rename, where the file system allows
    // it, so that a kill while writing leaves nothing beside the user's file.
    int raw_fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = raw_fd >= 0;
    if (!unnamed) raw_fd = ::mkstemp(temp.data());
    Fd fd(raw_fd);
    if (fd.get() < 0) return false;
    bool ok = WriteAll(fd.get(), raw);
    if (ok) {
      if (exists) {
        // Best effort for the owner: only root may give a file away.
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
          // Keeping the permissions matters more than the owner.
        }
        ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
      } else {
        ok = ::fchmod(fd.get(), 0666 & ~CurrentUmask()) == 0;
      }
    }
    ok = ok && ::fsync(fd.get()) == 0;
    bool named = !unnamed;
    if (ok && unnamed) {
      named = NameOpenFile(fd.get(), prefix, temp);
      ok = named;
    }
    ok = (fd.Close() == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok && named) {
      const int cause = errno;  // for the caller's message, not the clean-up's
      ::unlink(temp.c_str());
      errno = cause;
    }
    return ok;
  } catch (...) {
    return false;
  }
}

bool ReadTextFile(const std::string& file_name, std::u16string& text, TextEncoding& encoding,
                  Prompter& prompter) {
  std::string raw;
  bool ok = true;
  try {
    raw = ReadFileText(file_name);
    // Opened as some other text, it would be written back changed.
    if (!DecodesWhole(raw)) throw std::runtime_error("no text file of a known encoding");
  } catch (const std::exception&) {
    raw.clear();
    ok = false;
    std::string message = "File %s could not be opened.";
    message.replace(message.find("%s"), 2, DisplayFileName(file_name));
    prompter.ShowMessage(message, MessageIcon::Error);
  }
  text = DecodeText(raw, encoding);
  return ok;
}

std::u16string ConvertLineBreaks(std::u16string_view text, int style) {
  return ConvertBreaks<std::u16string>(text, style);
}

std::string ConvertLineBreaks(std::string_view text, int style) {
  if (text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n') text.remove_suffix(2);
  if (style != 1 && style != 2) return std::string(text);
  // Bytes: memchr finds each CR, and the runs between go out whole.
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  while (from < text.size()) {
    const void* cr = std::memchr(text.data() + from, '\r', text.size() - from);
    const size_t at = cr == nullptr ? text.size() : static_cast<size_t>(static_cast<const char*>(cr) - text.data());
    out.append(text.data() + from, at - from);
    if (at >= text.size()) break;
    if (at + 1 < text.size() && text[at + 1] == '\n') {
      out += style == 1 ? '\n' : '\r';
      from = at + 2;
    } else {
      out += '\r';
      from = at + 1;
    }
  }
  return out;
}

std::string PrivateTempFolder(const std::string& base) {
  if (base.empty()) return {};
  std::string root = base;
  if (root.back() != '/') root += '/';
  const std::string folder = root + "stylora-" + std::to_string(::geteuid());

  if (!IsPrivateFolder(folder)) {
    struct stat st;
    if (::lstat(folder.c_str(), &st) == 0) {
      // Not ours, or not private: a plain directory of ours is tightened,
      // anything else is removed where we may and avoided where we may not.
      if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
        ::chmod(folder.c_str(), 0700);
      } else if (S_ISDIR(st.st_mode)) {
        ::rmdir(folder.c_str());
      } else {
        ::unlink(folder.c_str());
      }
    }
    if (!IsPrivateFolder(folder)) {
      if (::mkdir(folder.c_str(), 0700) == 0) ::chmod(folder.c_str(), 0700);
    }
    if (!IsPrivateFolder(folder)) {
      // Someone else holds the name: take a fresh folder for this process.
      static std::mutex guard;
      static std::map<std::string, std::string> fallback;
      std::lock_guard<std::mutex> lock(guard);
      auto& own = fallback[root];
      if (own.empty() || !IsPrivateFolder(own)) own = EarlierFallback(root, folder);
      if (own.empty()) {
        std::string pattern = folder + "-XXXXXX";
        own = ::mkdtemp(pattern.data()) ? pattern : std::string();
      }
      return own.empty() ? std::string() : own + "/";
    }
  }
  return folder + "/";
}

std::string GetTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
  return PrivateTempFolder(base);
}

namespace {

// The temporary files this process holds, in fixed buffers so that a signal
// handler may remove them.
constexpr int kTempSlots = 8;
char g_temp_names[kTempSlots][PATH_MAX];
volatile sig_atomic_t g_temp_used[kTempSlots];

void RememberTempFile(const std::string& name) {
  if (name.size() >= PATH_MAX) return;
  for (int k = 0; k < kTempSlots; ++k) {
    if (g_temp_used[k]) continue;
    std::memcpy(g_temp_names[k], name.c_str(), name.size() + 1);
    g_temp_used[k] = 1;
    return;
  }
}

// "~" + the owner's process id + "-": a later run can tell whether the owner
// still lives.
std::string TempPrefix(pid_t pid) { return "~" + std::to_string(pid) + "-"; }

}  // namespace

std::string MakeTempFileName() {
  const std::string folder = GetTempFolder();
  if (folder.empty()) return {};
  std::string name = folder + TempPrefix(::getpid()) + "XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return {};
  ::close(fd);
  RememberTempFile(name);
  return name;
}

void ForgetTempFile(const std::string& name) {
  for (int k = 0; k < kTempSlots; ++k) {
    if (g_temp_used[k] && name == g_temp_names[k]) g_temp_used[k] = 0;
  }
}

void RemoveOwnTempFiles() noexcept {
  for (int k = 0; k < kTempSlots; ++k) {
    if (g_temp_used[k]) ::unlink(g_temp_names[k]);
  }
}

void RemoveStaleTempFiles() {
  const std::string folder = GetTempFolder();
  if (folder.empty()) return;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() < 3 || name[0] != '~') continue;
    const size_t dash = name.find('-');
    if (dash == std::string::npos || dash == 1) continue;
    const std::string digits = name.substr(1, dash - 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    const auto pid = static_cast<pid_t>(std::stol(digits));
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) ::unlink((folder + name).c_str());
  }
  ::closedir(dir);
}

}  // namespace stylora
