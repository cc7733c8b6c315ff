// Files as 8-bit texts, documents with their encoding, line breaks on saving,
// and the private temporary folder.
//
// Reading raises (ReadFileText) or gives an empty text (TryReadFileText);
// writing answers true or false and never leaves a half-written file: the new
// text goes to a file beside the target that then replaces it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/encoding.h"

namespace stylora {

class Prompter;

// The largest text read: positions in the logic are 32-bit and line breaks
// may double in length on the way in.
constexpr size_t kMaxTextBytes = size_t{1} << 30;

// Every byte of the file. Throws std::system_error when it cannot be read or
// holds more than `limit` bytes (EFBIG; a regular file is refused before it
// is read, anything else once the limit is passed).
std::string ReadFileText(const std::string& file_name, size_t limit = kMaxTextBytes);
// As ReadFileText, from an open descriptor; `what` names it in errors.
std::string ReadDescriptorText(int fd, const std::string& what, size_t limit = kMaxTextBytes);
// As ReadFileText, but any failure gives an empty text.
std::string TryReadFileText(const std::string& file_name) noexcept;
// True when the file exists and the user may not write it, or nobody may
// (no write permission at all, which even root is refused).
bool IsReadOnlyFile(const std::string& file_name);
// Replaces the file's content with `raw`, keeping its permissions (and writing
// through a symbolic link). On any failure the file is unchanged and the
// result is false, with errno telling why; a read-only file is a failure
// (EACCES). A pipe or a device is written directly.
bool WriteFileText(std::string_view raw, const std::string& file_name) noexcept;

// Reads and decodes a document, its line breaks as the file has them. When
// the file cannot be read, or holds no text DecodesWhole can carry back
// unchanged, tells the user "File %s could not be opened.", gives an empty
// text and answers false.
bool ReadTextFile(const std::string& file_name, std::u16string& text, TextEncoding& encoding,
                  Prompter& prompter);

// Drops one final CR LF, then 1 turns every CR LF into LF, 2 into CR; any
// other style keeps CR LF.
std::u16string ConvertLineBreaks(std::u16string_view text, int style);
std::string ConvertLineBreaks(std::string_view text, int style);

// A folder only this user can enter, under the system temporary folder; ends
// with "/". Empty when none can be had.
std::string GetTempFolder();
// As GetTempFolder, under `base` instead of the system temporary folder.
std::string PrivateTempFolder(const std::string& base);
// Creates a new empty file named "~" plus the process id and a unique suffix
// in GetTempFolder and returns its full name; empty when it cannot be created.
std::string MakeTempFileName();

// The temporary files of this process are removed by their users, by
// RemoveOwnTempFiles when a signal ends the process (it is async-signal-safe),
// or by a later run's RemoveStaleTempFiles once their process is gone.
void ForgetTempFile(const std::string& name);
void RemoveOwnTempFiles() noexcept;
void RemoveStaleTempFiles();

}  // namespace stylora
