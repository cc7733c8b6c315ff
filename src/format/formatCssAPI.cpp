#include "format/formatCssAPI.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "cssformat.h"
#include "definitions/datafiles.h"
#include "text/lines.h"
#include "text/markup.h"
#include "text/scan.h"
#include "text/textfiles.h"

namespace stylora {

namespace {

// Every text the bridge can answer with, as the user sees it.
namespace msg {
constexpr const char* kUnknownInCall = "Uknown error in CallBeautifyCssDll.";
constexpr const char* kIncomplete = "Incomplete parameters in CallBeautifyCssDll.";
constexpr const char* kWrongParameters = "Wrong parameters in file ";
constexpr const char* kNoLibrary = "Error: could not find required DLL in parsing routine";
constexpr const char* kUnknownParse = "Unknown error when procesiing calls to Parse DLL.";
constexpr const char* kNoTempFile = "Error while creating temporary file.";
constexpr const char* kCannotPrepare = "Error while preparing text to beautify.";
constexpr const char* kNoBlocks = "This HTML page has no embeded CSS blocks.";
}  // namespace msg

constexpr const char* kLibraryName = "libcssformat.so";
constexpr const char* kColorList = "colors.ini";
constexpr const char* kPresetName = "csscompress.ini";
constexpr const char* kPresetSection = "%CompSettings";
constexpr int kMessageBufferSize = 200;

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string ProgramFolderOfThisExecutable() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  const std::string exe(buffer, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

std::string_view TrimControls(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

// Characters of UTF-8 bytes: every byte that does not continue a sequence.
int CountCharacters(std::string_view bytes) {
  return static_cast<int>(std::count_if(bytes.begin(), bytes.end(),
                                        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first `count` characters of UTF-8 text.
std::string_view FirstCharacters(std::string_view s, int count) {
  size_t i = 0;
  for (int seen = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == count) break;
  }
  return s.substr(0, i);
}

void ReplaceAll(std::string& s, std::string_view what, std::string_view with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) {
    s.replace(at, what.size(), with);
  }
}

// Moves o just past the next CR LF `lines` times; false when the text ran out.
bool SkipLines(std::string_view text, int& o, int lines) {
  static const std::vector<std::string> kCrLf{"\r\n"};
  const int len = TextLength(text);
  for (int i = 0; i < lines; ++i) {
    if (o >= len) return false;
    TakeUntilAnyOf(text, kCrLf, true, o);
    if (o >= len && i + 1 < lines) return false;
  }
  return true;
}

bool ParseInt(std::string_view s, int& value) {
  s = TrimControls(s);
  if (s.empty() || s.size() > 9) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The engine's result with the line breaks of the logic (CR LF): an engine
// may keep a lone LF, and the page around a block uses CR LF.
std::string ReadResult(const std::string& temp_file) { return NormalizeLineBreaks(TryReadFileText(temp_file)); }

// Removes the temporary file of an operation on every way out.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string name) : name_(std::move(name)) {}
  ~TempFileGuard() {
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

 private:
  std::string name_;
};

}  // namespace

const std::vector<FormatOptionInfo>& FormatOptionTable() {
  using O = FormatOptions;
  using I = FormatOptionInfo;
  static const std::vector<FormatOptionInfo> table = {
#define CSSFORMAT_FLAG(Name, Default)                                                   \
  {#Name, I::Boolean, 1, 1, [](const O& o) { return o.Name ? 1 : 0; }, [](O& o, int v) { o.Name = v != 0; }},
#define CSSFORMAT_NUMBER(Name, Default, PanelMax, PresetMax) \
  {#Name, I::Integer, PanelMax, PresetMax, [](const O& o) { return o.Name; }, [](O& o, int v) { o.Name = v; }},
#define CSSFORMAT_CHOICE(Name, Enum, Default, Max)                               \
  {#Name, I::Integer, Max, Max, [](const O& o) { return static_cast<int>(o.Name); }, \
   [](O& o, int v) { o.Name = static_cast<::cssformat::Enum>(v); }},
#define CSSFORMAT_CHAR(Name, Default)                                                      \
  {#Name, I::Character, 0, 0, [](const O& o) { return static_cast<int>(o.Name); }, \
   [](O& o, int v) { o.Name = static_cast<char>(v); }},
#include "cssformat_options.def"
  };
  return table;
}

FormatOptions CompressDefaults() {
  FormatOptions o;
  for (const auto& info : FormatOptionTable()) {
    if (info.Type != FormatOptionInfo::Character) info.Set(o, info.Type == FormatOptionInfo::Boolean ? 1 : 0);
  }
  o.KeepWs = false;
  o.KeepComments = false;
  o.IndentCharacter = ' ';
  return o;
}

FormatOptions ReadCompressPreset(const std::string& file_name) {
  const TMemDataFile file(file_name);  // a missing file gives every default
  FormatOptions o = CompressDefaults();
  for (const auto& info : FormatOptionTable()) {
    switch (info.Type) {
      case FormatOptionInfo::Boolean:
        info.Set(o, file.GetBoolean(kPresetSection, info.Name, info.Get(o) != 0) ? 1 : 0);
        break;
      case FormatOptionInfo::Integer:
        info.Set(o, std::clamp(file.GetInteger(kPresetSection, info.Name, info.Get(o)), 0, info.PresetMax));
        break;
      case FormatOptionInfo::Character:
        o.IndentCharacter = file.GetString(kPresetSection, info.Name, "Space") == "Space" ? ' ' : '\t';
        break;
    }
  }
  // The one number a preset may hold that is no choice of its own.
  if (static_cast<int>(o.SelectorOrder) == 2) o.SelectorOrder = SelectorOrder::Unchanged;
  return o;
}

void ExtractLinePosition(std::string& message, EditorPoint& pos) {
  const size_t at = message.find(" line ");
  if (at == std::string::npos) return;
  pos = EditorPoint{};
  const size_t row_from = at + 6;
  const size_t colon1 = message.find(':', row_from);
  if (colon1 == std::string::npos) return;
  const size_t colon2 = message.find(':', colon1 + 1);
  if (colon2 == std::string::npos) return;
  int row = 0;
  int column = 0;
  if (!ParseInt(std::string_view(message).substr(row_from, colon1 - row_from), row) ||
      !ParseInt(std::string_view(message).substr(colon1 + 1, colon2 - colon1 - 1), column)) {
    return;
  }
  message.erase(at, colon2 + 1 - at);
  pos = EditorPoint{column, row};
}

FormatBridge::FormatBridge() : ProgramFolder(ProgramFolderOfThisExecutable()) {}

std::string FormatBridge::PresetPath() const {
  return PresetFile.empty() ? ProgramFolder + DefsFolder + kPresetName : PresetFile;
}

void FormatBridge::CallBeautifyCssDll(const std::string& temp_file, bool& success, int& column, int& row,
                                      std::string& message) {
  message = msg::kUnknownInCall;
  success = true;
  const std::string color_list = ProgramFolder + DefsFolder + kColorList;
  const std::string definitions = ProgramFolder + DefsFolder + SpecName + ".ini";
  if (!FileExists(color_list) || !FileExists(definitions)) {
    message = msg::kIncomplete;
    success = false;
    return;
  }
  FormatOptions o = Options;
  if (CompressMode) {
    try {
      o = ReadCompressPreset(PresetPath());
    } catch (const std::exception&) {
      success = false;
      message = msg::kWrongParameters + PresetPath();
    }
  }
  char buffer[kMessageBufferSize] = {};
  int32_t size = kMessageBufferSize;
  int32_t engine_row = -1;
  int32_t engine_column = -1;
  column = row = -1;
  if (!success) return;
  success = false;

  void* library = ::dlopen((ProgramFolder + kLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    message = msg::kNoLibrary;
    return;
  }
  struct Unload {
    void* handle;
    ~Unload() { ::dlclose(handle); }
  } unload{library};
  auto call = reinterpret_cast<GetFormatedCssTextFn>(::dlsym(library, CSSFORMAT_EXPORT_NAME));
  if (!call) throw std::runtime_error("the engine library has no export " CSSFORMAT_EXPORT_NAME);

  const int32_t result = call(temp_file.c_str(), temp_file.c_str(),
#define CSSFORMAT_FLAG(Name, Default) o.Name,
#define CSSFORMAT_NUMBER(Name, Default, PanelMax, PresetMax) o.Name,
#define CSSFORMAT_CHOICE(Name, Enum, Default, Max) static_cast<int32_t>(o.Name),
#define CSSFORMAT_CHAR(Name, Default) static_cast<unsigned char>(o.Name),
#include "cssformat_options.def"
                              definitions.c_str(), color_list.c_str(), buffer, &size, &engine_row, &engine_column);
  row = engine_row;
  column = engine_column;
  if (result == 0) {
    // Up to the first NUL or the end of the buffer, whichever comes first.
    const std::string_view text(buffer, ::strnlen(buffer, sizeof buffer));
    message = std::string(TrimControls(text));
  } else if (result == 1 && FileExists(temp_file)) {
    success = true;
    message.clear();
  }
}

bool FormatBridge::WriteTempText(const std::string& temp_file, std::string_view text, std::string& message) {
  if (WriteFileText(text, temp_file)) return true;
  message = msg::kCannotPrepare;
  return false;
}

bool FormatBridge::FormatViaTempFile(const std::string& temp_file, std::string& text, bool style_sheet,
                                     EditorPoint& pos, int& block_offset, std::string& message) {
  bool success = false;
  int column = -1;
  int row = -1;
  if (style_sheet) {
    if (!WriteTempText(temp_file, text, message)) return false;
    CallBeautifyCssDll(temp_file, success, column, row, message);
    if (!success) pos = EditorPoint{column, row};
    return success;
  }

  struct Formatted {
    int content_pos;
    int length;
    int block_pos;
    std::string content;
  };
  std::vector<Formatted> blocks;
  TMarkupBlock block;
  for (int p = 1; FindMarkupBlock(text, p, "style", block); p = block.BlockEnd) {
    std::string before;
    std::string after;
    if (block.Content.find("<!--") != std::string::npos) {
      before = "\r\n<!--\r\n";
      after = "-->\r\n";
    } else if (block.Content.find("/*<![CDATA[*/") != std::string::npos) {
      before = "\r\n/*<![CDATA[*/\r\n";
      after = "/*]]>*/\r\n";
    }
    const int length = static_cast<int>(block.Content.size());
    std::string css = std::move(block.Content);
    ReplaceAll(css, "<!--", "    ");
    ReplaceAll(css, "-->", "   ");
    ReplaceAll(css, "/*<![CDATA[*/", "             ");
    ReplaceAll(css, "/*]]>*/", "       ");
    if (!WriteTempText(temp_file, css, message)) return false;
    CallBeautifyCssDll(temp_file, success, column, row, message);
    if (!success) {
      if (column != -1 && row != -1) pos = EditorPoint{column, row};
      block_offset = block.ContentPos;
      return false;
    }
    blocks.push_back({block.ContentPos, length, block.BlockPos, before + ReadResult(temp_file) + after});
  }
  if (blocks.empty()) {
    message = msg::kNoBlocks;
    return false;
  }
  static const CharSet kLineBreaks("\r\n");
  for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
    // The new lines start at the column of the style tag.
    int p = b->block_pos - 1;
    const int column_of_tag = static_cast<int>(TakeCharsUntilBack(text, kLineBreaks, p).size());
    ReplaceAll(b->content, "\r\n", "\r\n" + std::string(column_of_tag, ' '));
    text.replace(b->content_pos - 1, b->length, b->content);
  }
  return WriteTempText(temp_file, text, message);
}

bool FormatBridge::FormatCssText(std::string& text, const std::string& extension, EditorPoint& pos,
                                 std::string& message) {
  pos = EditorPoint{};
  int block_offset = 0;
  try {
    const std::string temp_file = MakeTempFileName();
    if (temp_file.empty()) {
      message = msg::kNoTempFile;
      return false;
    }
    TempFileGuard guard(temp_file);
    std::string ext(TrimControls(extension));
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    std::string work = text;
    if (FormatViaTempFile(temp_file, work, ext == ".css", pos, block_offset, message) && FileExists(temp_file)) {
      text = ReadResult(temp_file);
      return true;
    }
  } catch (...) {  // also what the engine itself throws
    message = msg::kUnknownParse;
    pos = EditorPoint{};
    return false;
  }

  // Map the engine's place (1-based, in the file it was given) into the document.
  ExtractLinePosition(message, pos);
  int o = 1;
  if (block_offset != 0) {
    o = block_offset;
    const bool lines_left = pos.Y >= 1 && SkipLines(text, o, pos.Y - 1);
    o += pos.X - 1;
    if (!lines_left || pos.X < 1 || o > TextLength(text) + 1) {
      pos = EditorPoint{};
    } else {
      const std::string_view before(text.data(), o - 1);
      const size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
      pos.Y = static_cast<int>(std::count(before.begin(), before.end(), '\n'));
      pos.X = CountCharacters(before.substr(line_start));
    }
  } else if (pos.X != -1 && pos.Y != -1) {
    pos.X -= 1;
    pos.Y -= 1;
    SkipLines(text, o, pos.Y);
    const std::string_view bytes = std::string_view(text).substr(std::min<size_t>(o - 1, text.size()),
                                                                 std::max(pos.X, 0));
    o += static_cast<int>(bytes.size());
    pos.X = CountCharacters(bytes);
  }
  if (pos == EditorPoint{}) return false;

  static const CharSet kTokenEnd("\t\n\r ");
  int t = o;
  std::string token(TrimControls(TakeCharsUntil(text, kTokenEnd, t)));
  if (CountCharacters(token) > 10) token = std::string(FirstCharacters(token, 10)) + "...";
  if (message.rfind(msg::kNoLibrary, 0) != 0) {
    message += ". Error at row " + std::to_string(pos.Y + 1);
    if (message.find(" char:") == std::string::npos && message.find(" token:") == std::string::npos) {
      message += "; token '" + token + "'.";
    }
  }
  return false;
}

}  // namespace stylora
