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
inline constexpr const char* kDiskFull = "The file %1 could not be saved: the disk is full.";
inline constexpr const char* kOutputTooLarge =
    "The result is %1 MB, more than %2 times the input plus %3 MB (deeply nested rules with a wide indent?). "
    "Show it anyway?";
inline constexpr const char* kChangedOnDisk =
    "%1 has changed on disk since it was opened or saved here.\r\n\r\nYes: overwrite it with the text here.\r\n"
    "No: reload it from disk (the changes here are lost).\r\nCancel: leave both as they are.";
inline constexpr const char* kSettingsNotSaved = "The settings could not be saved to %1.";
inline constexpr const char* kUnexpected = "Unexpected error: %1";

inline constexpr const char* kOpenFilter =
    "Supported Files (*.css;*.htm;*.html)|*.css;*.htm;*.html|Cascading Style Sheets (*.css)|*.css|HTML documents "
    "(*.htm;*.html)|*.htm;*.html";
inline constexpr const char* kSaveFilter =
    "Cascading Style Sheet (*.css)|*.css|HTML document (*.html)|*.html|HTML document (*.htm)|*.htm|All files|*.*";

inline constexpr const char* kNoFileOpened =
    "No file opened, or it is empty. You need to open file for editting first.";
inline constexpr const char* kCheckOnlyInput =
    "You can check only Input. Valid Output is always generated from valid Input.";
inline constexpr const char* kNoStyleBlocks = "There are no style blocks or they all are empty.";
inline constexpr const char* kNoSyntaxErrors = "There were no syntax errors found.";
inline constexpr const char* kOperationFailed = "The operation could not be performed due to following error:";

inline constexpr const char* kNoFileToValidate = "No file opened. You need to have an open file to validate.";
inline constexpr const char* kValidateOnlyCss = "You can validate only a CSS file.";
inline constexpr const char* kSiteUnreachable = "The remote web site could not be reached.";
inline constexpr const char* kW3Connecting = "Connecting";
inline constexpr const char* kW3ConnectingTo = "Connecting to W3 %1 Validator...\r\nPlease wait a moment.";

inline constexpr const char* kCannotFind = "Can not find \"%1\".";
inline constexpr const char* kReplacedOne = "Replaced 1 occurrence of \"%1\".";
inline constexpr const char* kReplacedMany = "Replaced %2 occurrences of \"%1\".";

inline constexpr const char* kMakerLinkHint = "Visit our Home Site to see other products";

}  // namespace stylora::msg
