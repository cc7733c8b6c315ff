// The checking level for today's CSS: the sheet is read as a browser reads
// it (CSS Syntax error recovery: a fault drops the declaration, rule or block
// it is in, and reading goes on), and every declaration, selector and at-rule
// is judged by the definitions generated from the W3C specifications.
//
// It fills the same result records as the classic levels, so every caller
// shows its results unchanged; positions point at the offending token.
#pragma once

#include <string>
#include <string_view>

#include "checker/current/baseline.h"
#include "checker/current/definitions.h"
#include "checker/validcss.h"

namespace stylora {

// Checks `text` (an HTML page when is_markup: each style element on its own)
// with the definitions in `defs`, without Baseline warnings.
CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const current::Definitions& defs);

// The same, with a Baseline warning at each use of a feature in `baseline`
// that falls short of `target` (none when `baseline` is null).
CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const current::Definitions& defs,
                            const current::BaselineTable* baseline, const BaselineTarget& target);

// The definitions and the Baseline table of a definition folder (relative
// to the program's folder unless absolute), read once per folder and process
// and frozen: every thread may share them. The table is read on the first
// call that asks for it; an unreadable file leaves its part empty.
struct CurrentLevelData {
  current::Definitions defs;
  current::BaselineTable baseline;
};
const CurrentLevelData& CurrentLevel(const std::string& defs_folder, bool with_baseline);

// The same, reading the definitions and the Baseline table from
// `defs_folder` (relative to the program's folder unless absolute).
CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const std::string& defs_folder,
                            const BaselineTarget& target = {});

}  // namespace stylora
