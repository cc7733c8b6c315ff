// The C export: files in and out around cssformat::Format, and a wall that no
// exception passes.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "colors.h"
#include "cssformat.h"
#include "format.h"
#include "targets.h"

namespace {

// With `room`, space for what the optimiser may add (new values and
// selectors) is reserved beyond the file's size: address space only, until
// used.
bool ReadFile(const char* path, std::string& out, bool room = false) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  out.clear();
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > 0) out.reserve(static_cast<size_t>(size) + (room ? static_cast<size_t>(size) / 8 + 256 : 0));
    std::rewind(f);
  }
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// The formatted text goes out as it is made. The target is opened at the
// first piece, so a text that does not parse leaves it as it was (it may be
// the source).
class TargetFile {
 public:
  explicit TargetFile(const char* path) : path_(path) {}
  ~TargetFile() {
    if (f_ != nullptr) std::fclose(f_);
  }
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  bool Write(std::string_view piece) {
    if (f_ == nullptr && (f_ = std::fopen(path_, "wb")) == nullptr) return false;
    return std::fwrite(piece.data(), 1, piece.size(), f_) == piece.size();
  }
  bool Close() {
    if (f_ == nullptr) return false;
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    return closed;
  }

 private:
  const char* path_;
  std::FILE* f_ = nullptr;
};

void PutMessage(const std::string& text, char* message, int32_t* size) {
  if (message == nullptr || size == nullptr || *size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(*size) - 1);
  std::memcpy(message, text.data(), n);
  message[n] = '\0';
}

bool Flag(int32_t v) { return (v & 0xFF) != 0; }

}  // namespace

extern "C" int32_t GetFormatedCssText(
    const char* source_file, const char* target_file,
#define CSSFORMAT_OPTION(Name) int32_t Name,
#include "cssformat_options.def"
    const char* definition_file, const char* color_file,
    char* message, int32_t* message_size, int32_t* error_row, int32_t* error_column) {
  try {
    cssformat::Options o;
#define CSSFORMAT_FLAG(Name, Default) o.Name = Flag(Name);
#define CSSFORMAT_NUMBER(Name, Default, PanelMax, PresetMax) o.Name = Name;
#define CSSFORMAT_CHOICE(Name, Enum, Default, Max) o.Name = static_cast<cssformat::Enum>(Name);
#define CSSFORMAT_CHAR(Name, Default) o.Name = static_cast<char>(Name & 0xFF);
#include "cssformat_options.def"

    if (source_file == nullptr || target_file == nullptr) {
      PutMessage("No source or target file given", message, message_size);
      return 0;
    }
    // Both data files are optional: without them the engine still formats.
    cssformat::Resources resources;
    std::string data;
    if (color_file != nullptr && *color_file != '\0' && ReadFile(color_file, data)) {
      resources.colors = cssformat::ParseColorList(data);
    }
    (void)definition_file;
    // The target has no place among the fixed arguments: the caller names
    // it in the environment for the length of the call.
    if (const char* target = std::getenv(cssformat::kTargetVariable); target != nullptr && *target != '\0') {
      resources.target = target;
    }

    // The source is held once, with room for what the optimiser adds, and
    // the result is never held whole: a large sheet's memory is mostly its
    // tokens and its tree.
    std::string source;
    if (!ReadFile(source_file, source, true)) {
      // The files are the caller's temporary ones: the cause, not the name.
      PutMessage(std::string("Cannot read the text to format: ") + std::strerror(errno), message, message_size);
      return 0;
    }
    TargetFile target(target_file);
    const cssformat::Result r = cssformat::Format(std::move(source), o, resources,
                                                  [&target](std::string_view piece) { return target.Write(piece); });
    if (!r.ok && !r.message.empty()) {
      PutMessage(r.message, message, message_size);
      if (r.row > 0 && error_row != nullptr) *error_row = r.row;
      if (r.column > 0 && error_column != nullptr) *error_column = r.column;
      return 0;
    }
    if (!r.ok || !target.Close()) {
      PutMessage(std::string("Cannot write the formatted text: ") + std::strerror(errno), message, message_size);
      return 0;
    }
    return 1;
  } catch (...) {
    // Only memory can run out here; the caller still deserves an answer.
    PutMessage("Out of memory while formatting", message, message_size);
    return 0;
  }
}
