// How the parser reads a block: what becomes a declaration, a nested rule, an
// at-rule with or without block, or junk that browsers drop. Shown through
// the canonical dump, one line per node.
#include <gtest/gtest.h>

#include <string>

#include "tree_compare.h"

namespace {

// Each case feeds a short stylesheet to Meaning with an empty second argument and compares the
// whole returned dump, so indentation, closing braces and line order count as well as the kind of
// each node. In the dump `|` divides tokens that touch, so `&:hover` reads `&|:|hover`, while the
// blank in `b c` stays a blank. Blanks around `!` drop out, and a custom property's value follows
// `=` as one piece, as in `={b:c}`.
TEST(Parser, ClassifiesItemsLikeBrowsers) {
  struct Case {
    const char* name;
    std::string css;
    std::string dump;
  };
  const Case cases[] = {
      {"declarations and a nested rule", "a{b:c;&:hover{d:e}f:g}",
       "rule a\n  decl b : c\n  rule &|:|hover\n    decl d : e\n  }\n  decl f : g\n}\n"},
      {"a name and colon before a block make a rule", "a{b:hover{c:d}}", "rule a\n  rule b|:|hover\n    decl c : d\n  }\n}\n"},
      {"a custom property may hold blocks", "a{--x:{b:c};d:e}", "rule a\n  decl --x : ={b:c}\n  decl d : e\n}\n"},
      {"a comment before the colon leaves a custom property custom", "a{--x/* c */:{b}}",
       "rule a\n  decl --x : ={b}\n}\n"},
      {"important stays in the value", "a{b:c ! important}", "rule a\n  decl b : c|!|important\n}\n"},
      {"hack prefixes are part of the name", "a{*zoom:1;_height:2px}",
       "rule a\n  decl *|zoom : 1\n  decl _height : 2px\n}\n"},
      {"no colon is junk", "a{b c;d}", "rule a\n  junk b c\n  junk d\n}\n"},
      {"statement at-rule ends at its semicolon", "@import 'a' screen;b{}", "@import 'a' screen ;\nrule b\n}\n"},
      {"at-rule in a block", "a{@media x{b:c}}", "rule a\n  @media x {\n    decl b : c\n  }\n}\n"},
      {"keyframe selectors", "@-webkit-keyframes k{from{a:b}50%{a:c}}",
       "@-webkit-keyframes k {\n  rule from\n    decl a : b\n  }\n  rule 50%\n    decl a : c\n  }\n}\n"},
      {"unknown at-rule kept whole", "@foo a{b;c}", "raw @foo a|{|b|;|c|}\n"},
      {"top-level text without a block", "a{}b c", "rule a\n}\njunk b c\n"},
      {"top-level semicolons belong to the selector", "a;b{}", "rule a|;|b\n}\n"},
      {"markup comment tokens at the top", "<!--a{}-->", "<!--\nrule a\n}\n-->\n"},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the streamed name
  // tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(cssformat_test::Meaning(c.css, {}), c.dump) << c.name;
}

}  // namespace
