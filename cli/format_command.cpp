#include "format_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>

#include "definitions/datafiles.h"
#include "document.h"
#include "format/formatCssAPI.h"
#include "text/ascii.h"
#include "text/encoding.h"
#include "text/names.h"
#include "text/textfiles.h"
#include "usage.h"

namespace stylora::cli {

namespace {

constexpr const char* kFormatUsage =
    "usage: stylora-cli format [--options FILE] [--set NAME=VALUE]... [--target T] [--html | --css]\n"
    "                          [--eol keep|lf|crlf] [-o OUT | --in-place] FILE...\n"
    "  --options FILE  the options of FILE's [%CompSettings] section (as cssdefs/csscompress.ini)\n"
    "  --set N=V       one option, e.g. IndCharCnt=4 or IndentCharacter=TAB\n"
    "  --target T      the browsers the optimisations may rely on: all (default), widely, newly or a year\n"
    "  --html, --css   read FILE as an HTML page or a style sheet (default: by its extension;\n"
    "                  standard input, -, is a style sheet)\n"
    "  --eol STYLE     line breaks of the result: keep (the file's), lf or crlf\n"
    "  -o OUT          write the result to OUT, with several FILEs a folder (- or none: standard output,\n"
    "                  the results one after the other)\n"
    "  --in-place      write each result back into its FILE\n";
constexpr const char* kCompressUsage =
    "usage: stylora-cli compress [--preset FILE] [--target T] [--html | --css] [--eol keep|lf|crlf]\n"
    "                            [-o OUT | --in-place] FILE...\n"
    "  --preset FILE   the options to compress with (default: cssdefs/csscompress.ini)\n"
    "  --target T      the browsers to compress for: all (default), widely (Baseline widely available),\n"
    "                  newly (the current versions) or a year (the versions of its end, from 2015)\n"
    "  --html, --css   read FILE as an HTML page or a style sheet (default: by its extension;\n"
    "                  standard input, -, is a style sheet)\n"
    "  --eol STYLE     line breaks of the result: keep (the file's), lf or crlf\n"
    "  -o OUT          write the result to OUT, with several FILEs a folder (- or none: standard output,\n"
    "                  the results one after the other)\n"
    "  --in-place      write each result back into its FILE\n";

// The desktop program's words for a file it may not replace.
constexpr const char* kCannotSave =
    "The file can not be saved with the specified name.\r\n\r\nEnsure that the file %s is not Read-Only or "
    "specify different filename.";

const FormatOptionInfo* FindOption(const std::string& name) {
  for (const auto& info : FormatOptionTable()) {
    if (LowerAscii(info.Name) == LowerAscii(name)) return &info;
  }
  return nullptr;
}

// Sets one option from its text as the options panel allows it.
void SetOption(FormatOptions& o, const std::string& name, const std::string& value, const std::string& where) {
  const FormatOptionInfo* info = FindOption(name);
  if (!info) throw UsageError{where + "unknown option " + name};
  const std::string v(Trim(value));
  if (info->Type == FormatOptionInfo::Character) {
    const std::string lower = LowerAscii(v);
    if (lower != "space" && lower != "tab") throw UsageError{where + info->Name + " must be Space or TAB"};
    o.IndentCharacter = lower == "space" ? ' ' : '\t';
    return;
  }
  int n = -1;
  const bool digits = !v.empty() && v.size() < 6 && v.find_first_not_of("0123456789") == std::string::npos;
  if (digits) n = std::stoi(v);
  if (info->Type == FormatOptionInfo::Boolean) {
    if (n != 0 && n != 1) throw UsageError{where + info->Name + " must be 0 or 1"};
    info->Set(o, n == 1);
    return;
  }
  const auto order = static_cast<SelectorOrder>(n);
  if (std::string(info->Name) == "SelectorOrder" && cssformat::KnownOrUnchanged(order) != order) {
    throw UsageError{where + "SelectorOrder must be 0, 1 or 3"};
  }
  if (n < 0 || n > info->PanelMax) {
    throw UsageError{where + info->Name + " must be 0 to " + std::to_string(info->PanelMax)};
  }
  info->Set(o, n);
}

void ReadOptionsFile(FormatOptions& o, const std::string& file) {
  if (::access(file.c_str(), R_OK) != 0) throw UsageError{"cannot read the options file " + file};
  const TMemDataFile data(file);
  std::vector<std::string> lines;
  data.GetSectionLines("%CompSettings", lines);
  for (const auto& line : lines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    SetOption(o, std::string(Trim(line.substr(0, eq))), line.substr(eq + 1), file + ": ");
  }
}

// The formatted text as a file of the document's encoding and line breaks.
// A page is saved as the desktop saves a document: the line break added on
// loading goes again. A style sheet is all engine output and ends with one.
std::string FileText(std::string text, bool style_sheet, TextEncoding encoding, int style) {
  const bool ends_with_break = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
  if (style_sheet && !text.empty() && !ends_with_break) text += "\r\n";
  if (style_sheet) text += "\r\n";  // ConvertLineBreaks takes one final line break away
  return EncodeUtf8Text(ConvertLineBreaks(text, style), encoding);
}

struct Request {
  FormatBridge bridge;
  std::optional<bool> markup;  // unset: by the file's extension
  int eol = -1;                // -1: keep the file's
  std::string out_file;
  bool in_place = false;
  bool help = false;
  std::string target = "all";
  std::vector<std::string> files;
};

std::string ParseTarget(const std::string& v) {
  if (v == "all" || v == "widely" || v == "newly") return v;
  if (v.size() == 4 && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }) && v >= "2015") {
    return v;
  }
  throw UsageError{"--target takes all, widely, newly or a year from 2015"};
}

int ParseEol(const std::string& v) {
  if (v == "keep") return -1;
  if (v == "lf" || v == "crlf") return v == "lf" ? 1 : 0;
  throw UsageError{"--eol takes keep, lf or crlf"};
}

void ParseArguments(const std::vector<std::string>& args, bool compress, Request& r) {
  ArgReader a(args);
  while (a.Next()) {
    const std::string& arg = a.Current();
    const std::string missing = arg + " needs a value";
    if (!compress && arg == "--options") {
      ReadOptionsFile(r.bridge.Options, a.Value(missing));
    } else if (!compress && arg == "--set") {
      const std::string& setting = a.Value(missing);
      const size_t eq = setting.find('=');
      if (eq == std::string::npos) throw UsageError{"--set takes NAME=VALUE"};
      SetOption(r.bridge.Options, setting.substr(0, eq), setting.substr(eq + 1), "");
    } else if (compress && arg == "--preset") {
      r.bridge.PresetFile = a.Value(missing);
      if (::access(r.bridge.PresetFile.c_str(), R_OK) != 0) {
        throw UsageError{"cannot read the preset " + r.bridge.PresetFile};
      }
    } else if (arg == "--html" || arg == "--css") {
      r.markup = arg == "--html";
    } else if (arg == "--target") {
      r.target = ParseTarget(a.Value(missing));
    } else if (arg == "--eol") {
      r.eol = ParseEol(a.Value(missing));
    } else if (arg == "-o") {
      r.out_file = a.Value(missing);
      if (r.out_file == "-") r.out_file.clear();  // standard output, as for FILE
    } else if (arg == "--in-place") {
      r.in_place = true;
    } else if (arg == "-h" || arg == "--help") {
      r.help = true;
      return;
    } else if (a.IsOption()) {
      throw UsageError{"unknown option " + arg};
    } else {
      r.files.push_back(arg);
    }
  }
  if (r.files.empty()) throw UsageError{"no FILE given"};
  const bool from_stdin = std::find(r.files.begin(), r.files.end(), "-") != r.files.end();
  if (r.in_place && (!r.out_file.empty() || from_stdin)) throw UsageError{"--in-place needs a FILE and no -o"};
  if (r.files.size() > 1 && !r.out_file.empty()) {
    if (!std::filesystem::is_directory(r.out_file)) throw UsageError{"with several FILEs, -o names a folder"};
    std::set<std::string> names;
    for (const std::string& file : r.files) {
      const std::string name = std::filesystem::path(file).filename().string();
      if (file == "-" || !names.insert(name).second) {
        throw UsageError{"with several FILEs, each needs a name of its own in the -o folder: " + file};
      }
    }
  }
}

// Where the result of `file` goes: the file itself, OUT, a file in the OUT
// folder, or standard output (empty).
std::string TargetOf(const Request& r, const std::string& file) {
  if (r.in_place) return file;
  if (r.files.size() > 1 && !r.out_file.empty()) {
    return (std::filesystem::path(r.out_file) / std::filesystem::path(file).filename()).string();
  }
  return r.out_file;
}

// Standard output (an empty target) or the target file; 0, or 2 when it
// cannot be written.
int WriteResult(const std::string& target, const std::string& bytes, const char* command) {
  if (target.empty()) {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    return std::cout ? 0 : 2;
  }
  if (IsReadOnlyFile(target)) {
    std::string message = kCannotSave;
    message.replace(message.find("%s"), 2, DisplayFileName(target));
    std::cerr << "stylora-cli " << command << ": " << message << "\n";
    return 2;
  }
  if (!WriteFileText(bytes, target)) {
    const int cause = errno;
    std::cerr << "stylora-cli " << command << ": cannot write " << target << ": " << std::strerror(cause) << "\n";
    return 2;
  }
  return 0;
}

// A damaged installation fails every file alike: nothing more is tried.
constexpr int kIncomplete = 3;

int FormatFile(Request& r, const std::string& file, const char* command);

}  // namespace

int RunFormat(const std::vector<std::string>& args, bool compress) {
  const char* usage = compress ? kCompressUsage : kFormatUsage;
  const char* command = compress ? "compress" : "format";
  Request r;
  r.bridge.CompressMode = compress;
  try {
    ParseArguments(args, compress, r);
  } catch (const UsageError& e) {
    return ReportUsageError(command, e, usage);
  }
  if (r.help) {
    std::cout << usage;
    return 0;
  }
  // The engine's call has no argument for it: the engine reads the target
  // from its environment, set here for every call, so an inherited value
  // never decides.
  ::setenv("CSSFORMAT_TARGET", r.target.c_str(), 1);

  // Each file on its own: one that fails is reported, and the others are done.
  int status = 0;
  for (const std::string& file : r.files) {
    status = std::max(status, FormatFile(r, file, command));
    if (status == kIncomplete) return 2;
  }
  return status;
}

namespace {

int FormatFile(Request& r, const std::string& file, const char* command) {
  Document doc;
  try {
    doc = ReadDocument(file);
  } catch (const std::exception& e) {
    std::cerr << "stylora-cli " << command << ": cannot read " << file << ": " << Cause(e, file) << "\n";
    return 2;
  }
  if (const std::string missing = r.bridge.MissingPart(); !missing.empty()) {
    std::cerr << "stylora-cli " << command << ": the installation is incomplete: " << missing
              << " is missing or damaged\n";
    return kIncomplete;
  }
  const std::string extension = r.markup ? (*r.markup ? ".html" : ".css") : doc.is_style_sheet ? ".css" : doc.extension;
  FormatResult formatted = r.bridge.FormatCssText(std::move(doc.text), extension);
  if (!formatted.Ok) {
    std::cerr << file;
    if (formatted.Pos.X >= 0 && formatted.Pos.Y >= 0)
      std::cerr << ':' << formatted.Pos.Y + 1 << ':' << formatted.Pos.X + 1;
    std::cerr << ": error: " << formatted.Message;
    if (!formatted.Cause.empty()) std::cerr << " (" << formatted.Cause << ")";
    std::cerr << "\n";
    return 1;
  }
  const int style = r.eol >= 0 ? r.eol : doc.line_break_style;
  return WriteResult(TargetOf(r, file), FileText(std::move(formatted.Text), extension == ".css", doc.encoding, style),
                     command);
}

}  // namespace

}  // namespace stylora::cli
