/* The formatting engine's one export, callable from C and C++.
 *
 * The call reads the source file, formats it with the 32 option values and
 * writes the whole result to the target file (which may be the source), then
 * returns 1. On failure it returns 0 and writes a NUL-terminated message of at
 * most *message_size - 1 bytes; the row and column (1-based line and byte
 * column in the source) are set when the failure has a place, else left as
 * they were. Booleans and the indent character travel in the low byte of an
 * int32_t; the other three bytes are ignored. The definition file and colour
 * list are read when they exist; a missing one is no failure.
 */
#ifndef CSSFORMAT_H
#define CSSFORMAT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CSSFORMAT_EXPORT_NAME "GetFormatedCssText"

/* The browsers the optimiser writes for have no place among the fixed
 * arguments: the caller names them ("all", "widely", "newly" or a year) in
 * this environment variable for the length of the call. Unset or empty means
 * every browser. */
#define CSSFORMAT_TARGET_VARIABLE "CSSFORMAT_TARGET"

__attribute__((visibility("default"))) int32_t GetFormatedCssText(
    const char* source_file, const char* target_file,
#define CSSFORMAT_OPTION(Name) int32_t Name,
#include "cssformat_options.def"
    const char* definition_file, const char* color_file,
    char* message, int32_t* message_size, int32_t* error_row, int32_t* error_column);

/* For callers that look the export up with dlsym. */
typedef int32_t (*GetFormatedCssTextFn)(
    const char*, const char*,
#define CSSFORMAT_OPTION(Name) int32_t,
#include "cssformat_options.def"
    const char*, const char*, char*, int32_t*, int32_t*, int32_t*);

#ifdef __cplusplus
}
#endif

#endif /* CSSFORMAT_H */
