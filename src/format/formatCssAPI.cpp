/*
 * Formats CSS by running an engine from a shared library on a temporary file, which the engine
 * reads and overwrites. FormatText creates that file; FormatViaTempFile then writes a style sheet
 * to it whole, or has FormatPageBlocks format each style block of a page in turn and put the
 * results back into the page. CallBeautifyCssDll loads the library, picks the options and makes
 * the call, and it expects the text to be in the file already. On success the file holds the
 * answer; on failure LocateFailure turns the engine's row and column into a place in the caller's
 * document.
 */
#include "format/formatCssAPI.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "cssformat.h"
#include "definitions/datafiles.h"
#include "definitions/folders.h"
#include "text/ascii.h"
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

// Whether the shared object's file holds every part the loader maps: a
// truncated one would end the process with SIGBUS once touched.
bool WholeSharedObject(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  Elf64_Ehdr header;
  bool whole = ::fstat(fd, &st) == 0 && ::pread(fd, &header, sizeof header, 0) == sizeof header &&
               std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
               header.e_phentsize == sizeof(Elf64_Phdr);
  const auto size = static_cast<uint64_t>(whole ? st.st_size : 0);
  // Both header tables must end inside the file: offset plus count times entry size may not exceed
  // it.
  whole = whole && header.e_phoff + uint64_t{header.e_phnum} * sizeof(Elf64_Phdr) <= size &&
          header.e_shoff + uint64_t{header.e_shnum} * header.e_shentsize <= size;
  for (unsigned k = 0; whole && k < header.e_phnum; ++k) {
    Elf64_Phdr ph;
    // Only PT_LOAD segments are mapped, so only they must fit: one at offset 4096 with 1000 bytes
    // needs a file of at least 5096.
    whole = ::pread(fd, &ph, sizeof ph, static_cast<off_t>(header.e_phoff + k * sizeof ph)) == sizeof ph &&
            (ph.p_type != PT_LOAD || ph.p_offset + ph.p_filesz <= size);
  }
  ::close(fd);
  return whole;
}

int CharactersIn(std::string_view bytes) { return static_cast<int>(CountCharacters(bytes)); }

// The first `count` characters of UTF-8 text.
std::string_view FirstCharacters(std::string_view s, int count) {
  size_t i = 0;
  for (int seen = 0; i < s.size(); ++i) {
    // UTF-8 continuation bytes start with the bits 10 and are not counted, so the cut never splits
    // a character. For "aéb" and a count of 2 the loop stops at "b" and returns three bytes.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == count) break;
  }
  return s.substr(0, i);
}

// Moves o just past the next CR LF `lines` times; false when the text ran out.
bool SkipLines(std::string_view text, int& o, int lines) {
  static const std::vector<std::string> kCrLf{"\r\n"};
  const int len = TextLength(text);
  for (int i = 0; i < lines; ++i) {
    if (o >= len) return false;
    TakeUntilAnyOf(text, kCrLf, true, o);
    // Running out of text on the last requested step still succeeds; only a further step fails.
    // Zero lines succeed with o unmoved.
    if (o >= len && i + 1 < lines) return false;
  }
  return true;
}

bool ParseInt(std::string_view s, int& value) {
  s = Trim(s);
  // Nine digits at most keep the sum below within an int, so no overflow test is needed.
  if (s.empty() || s.size() > 9) return false;
  value = 0;
  for (char c : s) {
    // Signs are refused too. `value` may already hold the digits read so far, so callers must not
    // use it after a failure.
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The engine's result with the line breaks of the logic (CR LF): an engine
// may keep a lone LF, and the page around a block uses CR LF.
std::string ReadResult(const std::string& temp_file) { return NormalizeLineBreaks(TryReadFileText(temp_file)); }

// False, with the message the user sees, when the temporary file cannot be
// written.
bool WriteTempText(const std::string& temp_file, std::string_view text, std::string& message, std::string& cause) {
  if (WriteFileText(text, temp_file)) return true;
  // errno must be read at once, before another call can change it.
  cause = std::strerror(errno);
  message = msg::kCannotPrepare;
  return false;
}

// Removes the temporary file of an operation on every way out.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string name) : name_(std::move(name)) {}
  ~TempFileGuard() {
    if (name_.empty()) return;
    ::unlink(name_.c_str());
    ForgetTempFile(name_);
  }
  // A copy would remove the file while the first guard's operation still uses it.
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

 private:
  std::string name_;
};

}  // namespace

// Builds one row per option by expanding cssformat_options.def with the macros below. The same
// list supplies the arguments of the engine call, so an option added there reaches both. Set
// stores a number without a range check; ReadCompressPreset clamps before calling it.
const std::vector<FormatOptionInfo>& FormatOptionTable() {
  using O = FormatOptions;
  using I = FormatOptionInfo;
  static const std::vector<FormatOptionInfo> table = {
#define CSSFORMAT_FLAG(Name, Default) \
  {#Name, I::Boolean, 1, 1, [](const O& o) { return o.Name ? 1 : 0; }, [](O& o, int v) { o.Name = v != 0; }},
#define CSSFORMAT_NUMBER(Name, Default, PanelMax, PresetMax) \
  {#Name, I::Integer, PanelMax, PresetMax, [](const O& o) { return o.Name; }, [](O& o, int v) { o.Name = v; }},
#define CSSFORMAT_CHOICE(Name, Enum, Default, Max) \
  {#Name, I::Integer, Max, Max, [](const O& o) { return static_cast<int>(o.Name); }, \
   [](O& o, int v) { o.Name = static_cast<::cssformat::Enum>(v); }},
#define CSSFORMAT_CHAR(Name, Default) \
  {#Name, I::Character, 0, 0, [](const O& o) { return static_cast<int>(o.Name); }, \
   [](O& o, int v) { o.Name = static_cast<char>(v); }},
#include "cssformat_options.def"
  };
  return table;
}

FormatOptions CompressDefaults() {
  FormatOptions o;
  for (const auto& info : FormatOptionTable()) {
    // Turns every boolean on and every number to 0. The exceptions must follow the loop, which
    // would overwrite them, and the character option is skipped here and so set by hand.
    if (info.Type != FormatOptionInfo::Character) info.Set(o, info.Type == FormatOptionInfo::Boolean ? 1 : 0);
  }
  o.KeepWs = false;
  o.KeepComments = false;
  o.IndentCharacter = ' ';
  return o;
}

namespace {

// A preset's number; blanks around it, as in "BlankLineCount= 3", are no
// reason to take the default.
int PresetInteger(const TMemDataFile& file, const char* key, int fallback) {
  int value = fallback;
  // Parses the trimmed text itself, because GetInteger accepts no blanks.
  return ParseDataInteger(Trim(file.GetString(kPresetSection, key, {})), value) ? value : fallback;
}

}  // namespace

FormatOptions ReadCompressPreset(const std::string& file_name) {
  const TMemDataFile file(file_name);  // a missing file gives every default
  FormatOptions o = CompressDefaults();
  for (const auto& info : FormatOptionTable()) {
    switch (info.Type) {
      case FormatOptionInfo::Boolean:
        info.Set(o, PresetInteger(file, info.Name, info.Get(o) != 0 ? 1 : 0) != 0 ? 1 : 0);
        break;
      case FormatOptionInfo::Integer:
        // A number out of range is clamped, not refused: -4 becomes 0, and one above PresetMax
        // becomes PresetMax.
        info.Set(o, std::clamp(PresetInteger(file, info.Name, info.Get(o)), 0, info.PresetMax));
        break;
      case FormatOptionInfo::Character:
        // A missing key means a blank, and any text other than exactly "Space" means a tab.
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
  // The reset comes before the numbers are parsed, so a message with " line " but no readable
  // place also discards the position passed in.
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

// The qualifier is needed because the member of the same name hides the function.
FormatBridge::FormatBridge() : ProgramFolder(stylora::ProgramFolder()) {}

// Returns the first file that a run needs and cannot use, or an empty string when all are there.
// The preset counts only in compress mode.
std::string FormatBridge::MissingPart() const {
  const std::string defs = ProgramFolder + DefsFolder;
  for (const std::string& file : {defs + kColorList, defs + SpecName + ".ini"}) {
    if (::access(file.c_str(), R_OK) != 0) return file;
  }
  if (CompressMode && ::access(PresetPath().c_str(), R_OK) != 0) return PresetPath();
  const std::string library_file = ProgramFolder + kLibraryName;
  if (!WholeSharedObject(library_file)) return library_file;
  return {};
}

std::string FormatBridge::PresetPath() const {
  return PresetFile.empty() ? ProgramFolder + DefsFolder + kPresetName : PresetFile;
}

// On success the result lies in temp_file itself, and Message is empty. Message starts as the
// unknown error, so an engine answer that no branch below handles is reported as that.
EngineRun FormatBridge::CallBeautifyCssDll(const std::string& temp_file) {
  EngineRun run;
  run.Message = msg::kUnknownInCall;
  const std::string color_list = ProgramFolder + DefsFolder + kColorList;
  const std::string definitions = ProgramFolder + DefsFolder + SpecName + ".ini";
  if (!FileExists(color_list) || !FileExists(definitions)) {
    run.Message = msg::kIncomplete;
    return run;
  }
  // Works on a copy, so a compress preset never changes the user's own Options.
  FormatOptions o = Options;
  if (CompressMode) {
    try {
      o = ReadCompressPreset(PresetPath());
    } catch (const std::exception&) {
      // Reached when the preset exists but cannot be read; a missing preset just gives the
      // compress defaults.
      run.Message = msg::kWrongParameters + PresetPath();
      return run;
    }
  }

  const std::string library_file = ProgramFolder + kLibraryName;
  // The file is checked before dlopen because dlopen maps it. RTLD_NOW makes an unresolved symbol
  // fail here and not in the middle of the call.
  void* library = WholeSharedObject(library_file) ? ::dlopen(library_file.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!library) {
    run.Message = msg::kNoLibrary;
    return run;
  }
  // Unloads the library on every way out, the throw below included; `call` must not be used after
  // that.
  struct Unload {
    void* handle;
    ~Unload() { ::dlclose(handle); }
  } unload{library};
  auto call = reinterpret_cast<GetFormatedCssTextFn>(::dlsym(library, CSSFORMAT_EXPORT_NAME));
  // FormatText catches this and answers with its general parse error.
  if (!call) throw std::runtime_error("the engine library has no export " CSSFORMAT_EXPORT_NAME);

  char buffer[kMessageBufferSize] = {};
  int32_t size = kMessageBufferSize;
  int32_t engine_row = -1;
  int32_t engine_column = -1;
  // The temporary file is passed twice. The options are positional, so the order in
  // cssformat_options.def is the engine's parameter order. Characters go through unsigned char so
  // that one above 127 does not arrive negative.
  const int32_t result = call(temp_file.c_str(), temp_file.c_str(),
#define CSSFORMAT_FLAG(Name, Default) o.Name,
#define CSSFORMAT_NUMBER(Name, Default, PanelMax, PresetMax) o.Name,
#define CSSFORMAT_CHOICE(Name, Enum, Default, Max) static_cast<int32_t>(o.Name),
#define CSSFORMAT_CHAR(Name, Default) static_cast<unsigned char>(o.Name),
#include "cssformat_options.def"
                              definitions.c_str(), color_list.c_str(), buffer, &size, &engine_row, &engine_column);
  run.Row = engine_row;
  run.Column = engine_column;
  // 0 means the engine left a message in the buffer. 1 counts as success only while the file still
  // exists.
  if (result == 0) {
    // Up to the first NUL or the end of the buffer, whichever comes first.
    const std::string_view text(buffer, ::strnlen(buffer, sizeof buffer));
    run.Message = std::string(Trim(text));
  } else if (result == 1 && FileExists(temp_file)) {
    run.Success = true;
    run.Message.clear();
  }
  return run;
}

// `owned`, when not null, is the string that `text` views. It is emptied once a style sheet has
// been written out, and from then on `text` must not be read.
std::optional<FormatBridge::Failure> FormatBridge::FormatViaTempFile(const std::string& temp_file,
                                                                     std::string_view text, bool style_sheet,
                                                                     std::string* owned) {
  if (!style_sheet) return FormatPageBlocks(temp_file, std::string(text));
  Failure failure;
  if (!WriteTempText(temp_file, text, failure.Message, failure.Cause)) return failure;
  // Swapping with a temporary frees the memory, where clear() could keep it, so the document is
  // not held here during the engine's run.
  if (owned != nullptr) std::string().swap(*owned);
  EngineRun run = CallBeautifyCssDll(temp_file);
  if (run.Success) return std::nullopt;
  failure.Pos = EditorPoint{run.Column, run.Row};
  failure.Message = std::move(run.Message);
  return failure;
}

// Works in two passes: every block is formatted first, and only then is the page changed. A
// failing block therefore ends the operation with the page text untouched.
std::optional<FormatBridge::Failure> FormatBridge::FormatPageBlocks(const std::string& temp_file, std::string text) {
  struct Formatted {
    int content_pos;
    int length;
    int block_pos;
    std::string content;
  };
  std::vector<Formatted> blocks;
  Failure failure;
  TMarkupBlock block;
  for (int p = 1; FindMarkupBlock(text, p, "style", block); p = block.BlockEnd) {
    std::string before;
    std::string after;
    // A comment or CDATA wrapper is noted before BlankStyleWrappers runs, and `before` and `after`
    // put it back around the result.
    if (block.Content.find("<!--") != std::string::npos) {
      before = "\r\n<!--\r\n";
      after = "-->\r\n";
    } else if (block.Content.find("/*<![CDATA[*/") != std::string::npos) {
      before = "\r\n/*<![CDATA[*/\r\n";
      after = "/*]]>*/\r\n";
    }
    // The length must be taken before the content is moved away; it later tells how much of the
    // page to replace.
    const int length = static_cast<int>(block.Content.size());
    std::string css = std::move(block.Content);
    BlankStyleWrappers(css);
    if (!WriteTempText(temp_file, css, failure.Message, failure.Cause)) return failure;
    EngineRun run = CallBeautifyCssDll(temp_file);
    if (!run.Success) {
      if (run.Column != -1 && run.Row != -1) failure.Pos = EditorPoint{run.Column, run.Row};
      // Tells LocateFailure that the engine's row and column count from the start of this block.
      failure.BlockOffset = block.ContentPos;
      failure.Message = std::move(run.Message);
      return failure;
    }
    std::string result = ReadResult(temp_file);
    // Rules laid out on lines of their own start on a line of their own too,
    // not glued to the tag; a compressed block stays on the tag's line.
    if (before.empty() && result.ends_with("\r\n")) before = "\r\n";
    blocks.push_back({block.ContentPos, length, block.BlockPos, before + result + after});
  }
  if (blocks.empty()) {
    failure.Message = msg::kNoBlocks;
    return failure;
  }
  static const CharSet kLineBreaks("\r\n");
  // Goes from the last block to the first, so the stored positions stay right: with blocks at 100
  // and 500, replacing the later one first does not shift the earlier.
  for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
    // The new lines start at the column of the style tag.
    int p = b->block_pos - 1;
    // Counts characters, not bytes, so non-ASCII text before the tag does not widen the indent.
    const int column_of_tag = CharactersIn(TakeCharsUntilBack(text, kLineBreaks, p));
    // An empty line stays empty: no blanks before its line break.
    const std::string indent(static_cast<size_t>(column_of_tag), ' ');
    std::string indented;
    indented.reserve(b->content.size());
    size_t from = 0;
    for (size_t at; (at = b->content.find("\r\n", from)) != std::string::npos; from = at + 2) {
      indented.append(b->content, from, at + 2 - from);
      // After a final line break the indent is added as well, which puts the closing tag under the
      // opening one.
      if (b->content.compare(at + 2, 2, "\r\n") != 0) indented += indent;
    }
    indented.append(b->content, from);
    // content_pos is 1-based, and the length is that of the old content, not the new.
    text.replace(b->content_pos - 1, b->length, indented);
  }
  // The finished page goes into the same file, so FormatText reads its result the same way for
  // pages and style sheets.
  if (!WriteTempText(temp_file, text, failure.Message, failure.Cause)) return failure;
  return std::nullopt;
}

FormatResult FormatBridge::FormatCssText(std::string_view text, const std::string& extension) {
  return FormatText(text, nullptr, extension);
}

// The caller's string may come back empty: its memory can be released during the run, and it is
// filled again only when a failure has to be located.
FormatResult FormatBridge::FormatCssText(std::string&& text, const std::string& extension) {
  return FormatText(text, &text, extension);
}

// Lets no exception out; whatever is thrown during formatting becomes a failed result.
FormatResult FormatBridge::FormatText(std::string_view text, std::string* owned, const std::string& extension) {
  std::optional<Failure> failure;
  try {
    const std::string temp_file = MakeTempFileName();
    if (temp_file.empty()) return FormatResult{false, {}, {}, msg::kNoTempFile, std::strerror(errno)};
    // The guard outlives the reading of the result below, since a return value is built before
    // locals are destroyed.
    TempFileGuard guard(temp_file);
    // Only ".css", in any letter case, is a whole style sheet; every other extension, an empty one
    // included, is searched for style blocks.
    const bool style_sheet = LowerAscii(Trim(extension)) == ".css";
    failure = FormatViaTempFile(temp_file, text, style_sheet, owned);
    if (!failure && FileExists(temp_file)) return FormatResult{true, ReadResult(temp_file), {}, {}, {}};
    if (!failure) failure.emplace();  // the engine's file vanished: no message, as ever
    // The engine leaves the file as it was when it fails.
    if (owned != nullptr && owned->empty()) *owned = TryReadFileText(temp_file);
  } catch (...) {  // also what the engine itself throws
    return FormatResult{false, {}, {}, msg::kUnknownParse, {}};
  }
  // `text` may view memory that has been released, so an owned string is read directly.
  return LocateFailure(owned != nullptr ? std::string_view(*owned) : text, std::move(*failure));
}

// Turns the engine's 1-based place into a 0-based row and column in the document, then adds the
// row and the token there to the message. A message without a usable place is returned as it is.
FormatResult FormatBridge::LocateFailure(std::string_view text, Failure failure) {
  FormatResult result;
  result.Message = std::move(failure.Message);
  result.Cause = std::move(failure.Cause);
  EditorPoint& pos = result.Pos;
  pos = failure.Pos;
  // Map the engine's place (1-based, in the file it was given) into the document.
  ExtractLinePosition(result.Message, pos);
  int o = 1;
  if (failure.BlockOffset != 0) {
    o = failure.BlockOffset;
    // The block's first row shares a line with the tag, so row Y lies Y - 1 line breaks after the
    // block's start.
    const bool lines_left = pos.Y >= 1 && SkipLines(text, o, pos.Y - 1);
    o += pos.X - 1;
    if (!lines_left || pos.X < 1 || o > TextLength(text) + 1) {
      // A place outside the text is dropped, and the message then goes out without a row.
      pos = EditorPoint{};
    } else {
      const std::string_view before(text.data(), o - 1);
      const size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
      // The number of line breaks before the place is its 0-based row in the whole page, and the
      // characters after the last of them give the column.
      pos.Y = static_cast<int>(std::count(before.begin(), before.end(), '\n'));
      pos.X = CharactersIn(before.substr(line_start));
    }
  } else if (pos.X != -1 && pos.Y != -1) {
    // The engine's row 3 and column 5 become 2 and 4.
    pos.X -= 1;
    pos.Y -= 1;
    SkipLines(text, o, pos.Y);
    // The column is used as a byte count here and turned into characters below. The min is needed
    // because o may lie past the end, where substr would throw.
    const std::string_view bytes = text.substr(std::min<size_t>(o - 1, text.size()), std::max(pos.X, 0));
    o += static_cast<int>(bytes.size());
    pos.X = CharactersIn(bytes);
  }
  if (pos == EditorPoint{}) return result;

  static const CharSet kTokenEnd("\t\n\r ");
  int t = o;
  std::string token(Trim(TakeCharsUntil(text, kTokenEnd, t)));
  // A token of more than 10 characters is cut to its first 10 and "...".
  if (CharactersIn(token) > 10) token = std::string(FirstCharacters(token, 10)) + "...";
  // A missing library has nothing to do with the text, so no row is added.
  if (result.Message.rfind(msg::kNoLibrary, 0) != 0) {
    result.Message += ". Error at row " + std::to_string(pos.Y + 1);
    // A message that already names a character or token does not get a second one.
    if (result.Message.find(" char:") == std::string::npos && result.Message.find(" token:") == std::string::npos) {
      result.Message += "; token '" + token + "'.";
    }
  }
  return result;
}

}  // namespace stylora
