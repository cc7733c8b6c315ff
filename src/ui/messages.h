// The window's own texts that more than one place shows, kept together so
// they stay exactly as they are meant to read.
#pragma once

namespace stylora::msg {

inline constexpr const char* kInputChanged =
    "Input has changed. Would you like to save Input contents to your file?";
inline constexpr const char* kOutputChanged =
    "Output has changed. Would you like to save Output contents to your file?";
inline constexpr const char* kCannotSave =
    "The file can not be saved with the specified name.\r\n\r\nEnsure that the file %1 is not Read-Only or "
    "specify different filename.";
inline constexpr const char* kSettingsNotSaved = "The settings could not be saved to %1.";
inline constexpr const char* kUnexpected = "Unexpected error: %1";

inline constexpr const char* kOpenFilter =
    "Supported Files (*.css;*.htm;*.html)|*.css;*.htm;*.html|Cascading Style Sheets (*.css)|*.css|HTML documents "
    "(*.htm;*.html)|*.htm;*.html";
inline constexpr const char* kSaveFilter =
    "Cascading Style Sheet (*.css)|*.css|HTML document (*.html)|*.html|HTML document (*.htm)|*.htm|All files|*.*";

inline constexpr const char* kMakerLinkHint = "Visit our Home Site to see other products";

}  // namespace stylora::msg
