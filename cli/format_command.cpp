#include "format_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <set>

#include "cssformat.h"
#include "definitions/datafiles.h"
#include "definitions/folders.h"
#include "document.h"
#include "file_settings.h"
#include "format/formatCssAPI.h"
#include "format_options.h"
#include "project/projectfile.h"
#include "project_lookup.h"
#include "text/ascii.h"
#include "text/encoding.h"
#include "text/names.h"
#include "text/textfiles.h"
#include "usage.h"
#include "walk.h"

namespace stylora::cli {

namespace {

constexpr const char* kFormatUsage =
    "usage: stylora-cli format [--options FILE] [--set NAME=VALUE]... [--target T] [--html | --css]\n"
    "                          [--eol keep|lf|crlf] [-o OUT | --in-place] FILE...\n"
    "       stylora-cli format --list-options\n"
    "  --options FILE  the options of FILE's [%CompSettings] section (as cssdefs/csscompress.ini)\n"
    "  --set N=V       one option, e.g. IndCharCnt=4 or IndentCharacter=TAB\n"
    "  --list-options  print every option: its values, their meaning and its default\n"
    "  --target T      the browsers the optimisations may rely on: all (default), widely, newly or a year\n"
    "  --config FILE   the project file whose [format] section sets the options first (default: the\n"
    "                  .stylora.toml found from each FILE's folder upwards); --options and --set\n"
    "                  come after it\n"
    "  --no-config     use no project file\n"
    "  --html, --css   read FILE as an HTML page or a style sheet (default: by its extension;\n"
    "                  standard input, -, is a style sheet)\n"
    "  --eol STYLE     line breaks of the result: keep (the file's), lf or crlf\n"
    "  -o OUT          write the result to OUT, with several FILEs a folder (- or none: standard output,\n"
    "                  the results one after the other)\n"
    "  --in-place      write each result back into its FILE; a FILE that is a folder stands for\n"
    "                  the sheets in it (as check walks it)\n"
    "  --no-limit      write a result of any size (else one over 16 times the input plus 64 MB is refused)\n";
constexpr const char* kCompressUsage =
    "usage: stylora-cli compress [--preset FILE] [--target T] [--html | --css] [--eol keep|lf|crlf]\n"
    "                            [-o OUT | --in-place] FILE...\n"
    "  --preset FILE   the options to compress with (default: cssdefs/csscompress.ini, with the\n"
    "                  project file's [compress] section over it)\n"
    "  --target T      the browsers to compress for: all (default), widely (Baseline widely available),\n"
    "                  newly (the current versions) or a year (the versions of its end, from 2015)\n"
    "  --config FILE   the project file (default: the .stylora.toml found from each FILE's folder\n"
    "                  upwards)\n"
    "  --no-config     use no project file\n"
    "  --html, --css   read FILE as an HTML page or a style sheet (default: by its extension;\n"
    "                  standard input, -, is a style sheet)\n"
    "  --eol STYLE     line breaks of the result: keep (the file's), lf or crlf\n"
    "  -o OUT          write the result to OUT, with several FILEs a folder (- or none: standard output,\n"
    "                  the results one after the other)\n"
    "  --in-place      write each result back into its FILE; a FILE that is a folder stands for\n"
    "                  the sheets in it (as check walks it)\n"
    "  --no-limit      write a result of any size (else one over 16 times the input plus 64 MB is refused)\n";

// The desktop program's words for a file it may not replace.
constexpr const char* kCannotSave =
    "The file can not be saved with the specified name.\r\n\r\nEnsure that the file %s is not Read-Only or "
    "specify different filename.";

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
  bool no_limit = false;
  bool help = false;
  bool list_options = false;
  std::string target = "all";
  std::vector<std::string> files;
  std::string config;  // --config
  bool no_config = false;
  bool preset_given = false;
  // --options and --set in their order, replayed over a project file's options.
  std::vector<std::function<void(FormatOptions&)>> overrides;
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
      const std::string file = a.Value(missing);
      ReadOptionsFile(r.bridge.Options, file);
      r.overrides.push_back([file](FormatOptions& o) { ReadOptionsFile(o, file); });
    } else if (!compress && arg == "--set") {
      const std::string& setting = a.Value(missing);
      const size_t eq = setting.find('=');
      if (eq == std::string::npos) throw UsageError{"--set takes NAME=VALUE"};
      SetOption(r.bridge.Options, setting.substr(0, eq), setting.substr(eq + 1), "");
      r.overrides.push_back(
          [setting, eq](FormatOptions& o) { SetOption(o, setting.substr(0, eq), setting.substr(eq + 1), ""); });
    } else if (compress && arg == "--preset") {
      r.bridge.PresetFile = a.Value(missing);
      r.preset_given = true;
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
    } else if (arg == "--no-limit") {
      r.no_limit = true;
    } else if (arg == "--config") {
      r.config = a.Value(missing);
    } else if (arg == "--no-config") {
      r.no_config = true;
    } else if (arg == "-h" || arg == "--help") {
      r.help = true;
      return;
    } else if (!compress && arg == "--list-options") {
      r.list_options = true;
      return;
    } else if (a.IsOption()) {
      throw UsageError{"unknown option " + arg};
    } else {
      r.files.push_back(arg);
    }
  }
  if (r.files.empty()) throw UsageError{"no FILE given"};
  if (!r.config.empty() && r.no_config) throw UsageError{"--config and --no-config exclude each other"};
  const bool from_stdin = std::find(r.files.begin(), r.files.end(), "-") != r.files.end();
  for (const std::string& file : r.files) {
    std::error_code ec;
    if (!r.in_place && file != "-" && std::filesystem::is_directory(file, ec)) {
      throw UsageError{file + " is a folder: its sheets are formatted with --in-place only"};
    }
  }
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

// The standard stream (1 or 2) that `target` reaches, by any of its names
// (/dev/stdout, /proc/self/fd/1, or the path of the file it was redirected
// to); -1 for none. Replacing such a target would throw away what the stream
// already holds, and a stream opened to append would be truncated.
int StandardStreamOf(const std::string& target) {
  struct stat named;
  if (::stat(target.c_str(), &named) != 0) return -1;
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open_as;
    if (::fstat(fd, &open_as) == 0 && open_as.st_dev == named.st_dev && open_as.st_ino == named.st_ino) return fd;
  }
  return -1;
}

int CannotWriteStream(const char* command, const char* stream, int cause) {
  std::cerr << "stylora-cli " << command << ": cannot write " << stream;
  if (cause != 0) std::cerr << ": " << std::strerror(cause);
  std::cerr << "\n";
  return 2;
}

// Standard output (an empty target) or the target file; 0, or 2 when it
// cannot be written.
int WriteResult(const std::string& target, const std::string& bytes, const char* command) {
  const int stream = target.empty() ? STDOUT_FILENO : StandardStreamOf(target);
  if (stream == STDOUT_FILENO) {
    errno = 0;
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    return std::cout ? 0 : CannotWriteStream(command, "standard output", errno);
  }
  if (stream == STDERR_FILENO) {
    std::cerr.flush();
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return 2;  // nowhere left to say so
      done += static_cast<size_t>(n);
    }
    return 0;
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

int FormatFile(Request& r, FormatBridge& bridge, const std::string& file, const char* command);

// The bridge for one file: the command line's, or with the project file's
// section under the command line's own options. Throws UsageError for a
// value the project file may not hold.
FormatBridge BridgeFor(const Request& r, const ProjectFile* project) {
  FormatBridge bridge = r.bridge;
  if (!project) return bridge;
  const bool compress = r.bridge.CompressMode;
  const std::vector<ProjectSetting>& section = compress ? project->compress : project->format;
  if (section.empty() || (compress && r.preset_given)) return bridge;
  FormatOptions o;
  if (compress) {
    try {
      o = ReadCompressPreset(r.bridge.PresetPath());
    } catch (const std::exception&) {
      return bridge;  // the engine call reports the preset as the desktop does
    }
  }
  ApplyProjectOptions(o, *project, compress);
  if (!compress) {
    for (const auto& apply : r.overrides) apply(o);
  }
  // The preset is read and overridden here; the engine takes the result as it is.
  bridge.CompressMode = false;
  bridge.Options = o;
  return bridge;
}

}  // namespace

int RunFormat(const std::vector<std::string>& args, bool compress) {
  const char* usage = compress ? kCompressUsage : kFormatUsage;
  const char* command = compress ? "compress" : "format";
  Request r;
  r.bridge.CompressMode = compress;
  try {
    ParseArguments(args, compress, r);
  } catch (const UsageError& e) {
    return ReportUsageError(command, e);
  }
  if (r.help) {
    std::cout << usage;
    return 0;
  }
  if (r.list_options) {
    PrintOptionList(std::cout);
    return 0;
  }
  // The engine's call has no argument for it: the engine reads the target
  // from its environment, set here for every call, so an inherited value
  // never decides.
  ::setenv(CSSFORMAT_TARGET_VARIABLE, r.target.c_str(), 1);

  // Each file on its own: one that fails is reported, and the others are done.
  int status = 0;
  try {
    ProjectLookup projects(r.config, r.no_config);
    const Expanded expanded = ExpandFolders(r.files, r.markup.value_or(false), projects);
    for (const auto& problem : expanded.problems) {
      std::cerr << "stylora-cli " << command << ": " << problem << "\n";
      status = 2;
    }
    for (size_t i = 0; i < expanded.files.size(); ++i) {
      const std::string& file = expanded.files[i];
      FormatBridge bridge = BridgeFor(r, projects.For(file));
      Request single = r;
      if (expanded.walked[i]) single.markup.reset();  // what a walk finds is read by its extension
      status = std::max(status, FormatFile(single, bridge, file, command));
      if (status == kIncomplete) return 2;
    }
  } catch (const ProjectFileError& e) {
    std::cerr << "stylora-cli " << command << ": " << VisibleLines(e.what()) << "\n";
    return 2;
  } catch (const UsageError& e) {
    std::cerr << "stylora-cli " << command << ": " << VisibleLines(e.message) << "\n";
    return 2;
  }
  return status;
}

namespace {

int FormatFile(Request& r, FormatBridge& bridge, const std::string& file, const char* command) {
  Document doc;
  try {
    doc = ReadDocument(file, /*file_positions=*/false);  // the engine's messages name lines and columns
  } catch (const std::bad_alloc&) {
    throw;  // "out of memory", not "cannot read"
  } catch (const std::exception& e) {
    std::cerr << "stylora-cli " << command << ": cannot read " << file << ": " << Cause(e, file) << "\n";
    return 2;
  }
  if (const std::string missing = bridge.MissingPart(); !missing.empty()) {
    std::cerr << "stylora-cli " << command << ": the installation is incomplete: " << missing
              << " is missing or damaged\n";
    return kIncomplete;
  }
  // A definition file cut short would go to the engine as a level without its last properties.
  std::string damaged = DamagedDefinitionFile(r.bridge.DefsFolder, r.bridge.SpecName);
  if (damaged.empty() && r.bridge.CompressMode) damaged = DamagedPresetFile(r.bridge.PresetPath());
  if (!damaged.empty() && damaged == r.bridge.PresetFile) {
    std::cerr << "stylora-cli " << command << ": the preset " << damaged << " is no preset\n";
    return kIncomplete;
  }
  if (!damaged.empty()) {
    std::cerr << "stylora-cli " << command << ": the installation is incomplete: " << damaged
              << " is missing or damaged\n";
    return kIncomplete;
  }
  const std::string extension = r.markup ? (*r.markup ? ".html" : ".css") : doc.is_style_sheet ? ".css" : doc.extension;
  const size_t input_size = doc.text.size();
  FormatResult formatted = bridge.FormatCssText(std::move(doc.text), extension);
  if (!formatted.Ok) {
    std::cerr << file;
    if (formatted.Pos.X >= 0 && formatted.Pos.Y >= 0)
      std::cerr << ':' << formatted.Pos.Y + 1 << ':' << formatted.Pos.X + 1;
    std::cerr << ": error: " << formatted.Message;
    if (!formatted.Cause.empty()) std::cerr << " (" << formatted.Cause << ")";
    std::cerr << "\n";
    return 1;
  }
  // Deep nesting times a wide indent can turn one megabyte into hundreds;
  // a result that large is far more likely a mistake than a wish.
  if (!r.no_limit && OutputTooLarge(input_size, formatted.Text.size())) {
    std::cerr << "stylora-cli " << command << ": " << Visible(file) << ": the result would be "
              << (formatted.Text.size() >> 20) << " MB, more than " << kOutputFactor
              << " times the input plus " << (kOutputAllowance >> 20) << " MB; --no-limit writes it anyway\n";
    return 2;
  }
  const int style = r.eol >= 0 ? r.eol : doc.line_break_style;
  return WriteResult(TargetOf(r, file), FileText(std::move(formatted.Text), extension == ".css", doc.encoding, style),
                     command);
}

}  // namespace

}  // namespace stylora::cli
