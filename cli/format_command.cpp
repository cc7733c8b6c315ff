#include "format_command.h"

#include <unistd.h>

#include <iostream>
#include <optional>

#include "checker/checkpass.h"
#include "definitions/datafiles.h"
#include "document.h"
#include "format/formatCssAPI.h"
#include "text/encoding.h"
#include "text/textfiles.h"

namespace stylora::cli {

namespace {

constexpr const char* kFormatUsage =
    "usage: stylora-cli format [--options FILE] [--set NAME=VALUE]... [--html | --css] [--eol keep|lf|crlf]\n"
    "                          [-o OUT | --in-place] FILE\n";
constexpr const char* kCompressUsage =
    "usage: stylora-cli compress [--preset FILE] [--html | --css] [--eol keep|lf|crlf] [-o OUT | --in-place] FILE\n";

struct UsageError {
  std::string message;
};

const FormatOptionInfo* FindOption(const std::string& name) {
  for (const auto& info : FormatOptionTable()) {
    if (checker::LowerAscii(info.Name) == checker::LowerAscii(name)) return &info;
  }
  return nullptr;
}

// Sets one option from its text as the options panel allows it.
void SetOption(FormatOptions& o, const std::string& name, const std::string& value, const std::string& where) {
  const FormatOptionInfo* info = FindOption(name);
  if (!info) throw UsageError{where + "unknown option " + name};
  const std::string v(checker::Trim(value));
  if (info->Type == FormatOptionInfo::Character) {
    const std::string lower = checker::LowerAscii(v);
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
    SetOption(o, std::string(checker::Trim(line.substr(0, eq))), line.substr(eq + 1), file + ": ");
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

}  // namespace

int RunFormat(const std::vector<std::string>& args, bool compress) {
  const char* usage = compress ? kCompressUsage : kFormatUsage;
  const char* command = compress ? "compress" : "format";
  FormatBridge bridge;
  bridge.CompressMode = compress;
  std::optional<bool> markup;
  int eol = -1;  // -1: keep the file's
  std::string out_file;
  bool in_place = false;
  std::string file;
  try {
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
        return args[++i];
      };
      if (!compress && a == "--options") {
        ReadOptionsFile(bridge.Options, value());
      } else if (!compress && a == "--set") {
        const std::string setting = value();
        const size_t eq = setting.find('=');
        if (eq == std::string::npos) throw UsageError{"--set takes NAME=VALUE"};
        SetOption(bridge.Options, setting.substr(0, eq), setting.substr(eq + 1), "");
      } else if (compress && a == "--preset") {
        bridge.PresetFile = value();
        if (::access(bridge.PresetFile.c_str(), R_OK) != 0) throw UsageError{"cannot read the preset " + bridge.PresetFile};
      } else if (a == "--html" || a == "--css") {
        markup = a == "--html";
      } else if (a == "--eol") {
        const std::string v = value();
        if (v == "keep") {
          eol = -1;
        } else if (v == "lf" || v == "crlf") {
          eol = v == "lf" ? 1 : 0;
        } else {
          throw UsageError{"--eol takes keep, lf or crlf"};
        }
      } else if (a == "-o") {
        out_file = value();
      } else if (a == "--in-place") {
        in_place = true;
      } else if (a == "-h" || a == "--help") {
        std::cout << usage;
        return 0;
      } else if (a.size() > 1 && a[0] == '-') {
        throw UsageError{"unknown option " + a};
      } else if (!file.empty()) {
        throw UsageError{"one FILE at a time"};
      } else {
        file = a;
      }
    }
    if (file.empty()) throw UsageError{"no FILE given"};
    if (in_place && (!out_file.empty() || file == "-")) throw UsageError{"--in-place needs a FILE and no -o"};
  } catch (const UsageError& e) {
    std::cerr << "stylora-cli " << command << ": " << e.message << "\n" << usage;
    return 2;
  }

  Document doc;
  try {
    doc = ReadDocument(file);
  } catch (const std::exception& e) {
    std::cerr << "stylora-cli " << command << ": cannot read " << file << ": " << e.what() << "\n";
    return 2;
  }
  const std::string extension = markup ? (*markup ? ".html" : ".css") : doc.extension;
  std::string text = doc.text;
  EditorPoint pos;
  std::string message;
  if (!bridge.FormatCssText(text, extension, pos, message)) {
    std::cerr << file;
    if (pos.X >= 0 && pos.Y >= 0) std::cerr << ':' << pos.Y + 1 << ':' << pos.X + 1;
    std::cerr << ": error: " << message << "\n";
    return 1;
  }

  const std::string bytes = FileText(text, extension == ".css", doc.encoding, eol >= 0 ? eol : doc.line_break_style);
  const std::string target = in_place ? file : out_file;
  if (target.empty()) {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    return std::cout ? 0 : 2;
  }
  if (!WriteFileText(bytes, target)) {
    std::cerr << "stylora-cli " << command << ": cannot write " << target << "\n";
    return 2;
  }
  return 0;
}

}  // namespace stylora::cli
