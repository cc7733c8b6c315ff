// Writes a parsed sheet back out with the layout options: indentation, rule
// format, blank lines, whitespace, comments, final semicolons and case. Only
// what a browser ignores changes; every token is written as it was read,
// apart from the case of names where case carries no meaning.
#pragma once

#include <string>

#include "format.h"
#include "parser.h"

namespace cssformat {

std::string Print(const Sheet& sheet, const Options& options);
// As Print, handing the text to `write` in pieces as it is made: a new piece
// starts only between the sheet's top-level items, and the last piece (maybe
// empty) is always written. False as soon as `write` answers false.
bool Print(const Sheet& sheet, const Options& options, const Writer& write);

// Whether the item goes into the output under these options: comments only
// when kept (or marked "/*!"), lone ";" only when extra ones stay.
bool Prints(const Sheet& sheet, const Node& n, const Options& options);

}  // namespace cssformat
