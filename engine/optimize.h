// The options that change declarations and rules: duplicate removal, rule
// combining, shorthands, minimal values, colour notation and the orders of
// selectors and declarations. Each change keeps what a browser reads: a
// change that cannot be shown safe is not made.
#pragma once

#include "colors.h"
#include "format.h"
#include "parser.h"
#include "targets.h"

namespace cssformat {

// True when any option asks for one of these changes.
bool Optimizes(const Options& options);

// Rewrites the tree of `sheet` in place; new text goes into its storage.
void Optimize(Sheet& sheet, const Options& options, const ColorTable& colors, const Target& target);

}  // namespace cssformat
