// The options that change declarations and rules: for each, the cases where
// the change is safe and is made, and the cases where it would change what a
// browser reads and is refused. Cases use the one-line compact layout, so the
// expected text shows only what the option did.
#include <gtest/gtest.h>

#include <string>

#include "format.h"

namespace {

using cssformat::Format;
using cssformat::Options;

// One input with the text the formatter must give back for it. Cases are written as brace lists,
// so the order of the fields matters. Leaving the third string empty is how a refusal is written,
// since the helpers below then compare the output with the input. An output that is itself empty
// can therefore not be expressed as a case. An input meant to stay unchanged must already be in
// the compact layout, or the layout alone would make it differ.
struct Case {
  // Used only in failure messages. It says which reason for a change or a refusal the case stands
  // for, as one loop runs the whole table of a test.
  const char* name;
  std::string input;
  std::string expected;  // empty: the input comes back unchanged
};

// The colour table handed to each run, in place of a full list of CSS names. The colour tests
// depend on what it holds: with "#c0c0c0" for silver no three-digit form exists, so the name is
// the shorter one, while black has "#000". A colour name used in a new case that relies on it
// being known as a colour needs an entry here. The target is left at its default, and CheckFor
// sets it afterwards.
cssformat::Resources Colors() {
  cssformat::Resources r;
  // Two names share "#00ffff", so turning a value into a name has to pick one of them; the last
  // case of ColorFormat expects "aqua". The names purple and rebeccapurple are both here so that
  // RemDupProperty can show that two known colours may still differ in how many browsers read
  // them.
  r.colors = {{"red", "#ff0000"},   {"blue", "#0000ff"}, {"white", "#ffffff"}, {"black", "#000000"},
              {"aqua", "#00ffff"},  {"cyan", "#00ffff"}, {"silver", "#c0c0c0"}, {"purple", "#800080"}, {"rebeccapurple", "#663399"}};
  return r;
}

Options Compact() {
  Options o;
  o.RemWs = true;
  o.RuleFormat = cssformat::RuleFormat::SingleLine;
  o.BlankLineCount = 0;
  o.RemExtraSemi = true;
  return o;
}

// Check with the browsers of `target` aimed at.
void CheckFor(const char* target, const Options& options, const Case& c) {
  // A fresh table for each call, so the target of one case does not carry over into the next. Both
  // runs below use the same resources, because a rewrite made for one set of browsers need not be
  // stable under another.
  cssformat::Resources r = Colors();
  r.target = target;
  const std::string expected = c.expected.empty() ? c.input : c.expected;
  const cssformat::Result out = Format(c.input, options, r);
  // A failed ASSERT leaves only this helper, not the test that called it, so the loop goes on with
  // the next case. The text is not compared after a failed run, as the message is then the only
  // useful thing to print.
  ASSERT_TRUE(out.ok) << target << ": " << c.name << ": " << out.message;
  EXPECT_EQ(out.text, expected) << target << ": " << c.name;
  // The output goes through the same options once more and must come out as it went in. This
  // catches a rewrite that makes room for another one only after it has run, and pairs of rewrites
  // that undo each other. For a case that expects no change it repeats the first comparison.
  EXPECT_EQ(Format(out.text, options, r).text, out.text) << target << ": " << c.name << " (second run)";
}

// The form for options whose result is the same whatever browsers are aimed at: the target stays
// at the default of the resources. Otherwise it does the same as CheckFor, including the second
// run. A case whose expected text depends on the target belongs in CheckFor, where the target is
// named and also printed on failure.
void Check(const Options& options, const Case& c) {
  const std::string expected = c.expected.empty() ? c.input : c.expected;
  const cssformat::Result r = Format(c.input, options, Colors());
  ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
  EXPECT_EQ(r.text, expected) << c.name;
  // What the options produce, they leave alone on a second run.
  const cssformat::Result again = Format(r.text, options, Colors());
  EXPECT_EQ(again.text, r.text) << c.name << " (second run)";
}

// An earlier declaration may go only if each browser that reads it also reads the later one, and
// the later one wins. Two plain colours or two lengths meet that. With
// "background:#fff;background:rgba(0,0,0,.5)" an old browser drops the second and still needs the
// first, so both stay. Importance counts too: after "color:red!important" a plain "color:blue"
// loses, so the earlier one cannot go, whereas a later important one beats a plain one.
TEST(Optimize, RemDupProperty) {
  Options o = Compact();
  o.RemDupProperty = true;
  // The survivor keeps its own place and spelling: "color:#fff;margin:0;color:black" becomes
  // "margin:0;color:black", and "COLOR:red;Color:blue" leaves "Color:blue". Names match without
  // regard to case for ASCII letters only, so the two spellings with accented letters are
  // different properties. A value with var() is accepted when parsed and may turn out invalid
  // later, so it counts as a duplicate only of the identical text. In keyframes a declaration
  // marked important is ignored, so it replaces nothing.
  const Case cases[] = {
      {"later of the same kind wins", "a{color:red;color:blue}", "a{color:blue}"},
      // Capitals at either end of a name, and past its first eight letters.
      {"names in capitals", "a{COLOR:red;Color:blue;background-colOR:#fff;BACKGROUND-COLOR:#000;line-height:1;line-heighT:2}",
       "a{Color:blue;BACKGROUND-COLOR:#000;line-heighT:2}"},
      {"names past the ASCII letters", "a{\u00e9\u00e9\u00e9\u00e9\u00e9:1;\u00c9\u00e9\u00e9\u00e9\u00e9:2}", ""},
      {"colours of either notation", "a{color:#fff;margin:0;color:black}", "a{margin:0;color:black}"},
      {"lengths with old units", "a{margin:0;margin:10px}", "a{margin:10px}"},
      {"later important wins", "a{color:red;color:blue!important}", "a{color:blue!important}"},
      {"earlier important stays", "a{color:red!important;color:blue}", ""},
      {"custom properties", "a{--x:1;--x:{a:b}}", "a{--x:{a:b}}"},
      {"fallback to rgba", "a{background:#fff;background:rgba(0,0,0,.5)}", ""},
      {"fallback to a prefixed keyword", "a{display:-webkit-box;display:flex}", ""},
      {"fallback to calc()", "a{width:100px;width:calc(100% - 10px)}", ""},
      {"fallback to a newer unit", "a{height:100vh;height:100dvh}", ""},
      {"var() on either side", "a{color:red;color:var(--c)}a{color:var(--c);color:red}", ""},
      {"identical values with var()", "a{color:var(--c);margin:0;color:var(--c)}", "a{margin:0;color:var(--c)}"},
      {"identical custom properties with var()", "a{--x:var(--y);--x:var(--y)}", "a{--x:var(--y)}"},
      {"var() with and without importance", "a{color:var(--c)!important;color:var(--c)}", ""},
      {"a nested rule between", "a{color:var(--c);&:hover{top:0}color:var(--c)}", ""},
      {"different keywords may be fallbacks", "a{position:relative;position:sticky}", ""},
      {"a younger colour name", "a{color:purple;color:rebeccapurple}", ""},
      {"shorthand and longhand are different names", "a{margin:0;margin-top:1px}", ""},
      {"void important inside keyframes", "@keyframes k{from{color:red;color:blue!important}}", ""},
      {"important without its !", "a{color:blue;color:red/important}", ""},
      {"fallback to an eight-digit hex", "a{color:#fff;color:#ffffff80}", ""},
      {"fallback to a function of another name",
       "a{background:-webkit-linear-gradient(red,blue);background:linear-gradient(red,blue)}", ""},
  };
  for (const auto& c : cases) Check(o, c);
}

// Rules are joined in two ways: equal declarations unite their selector lists, and equal selectors
// in neighbouring rules unite their declarations. The first way moves the later rule up to the
// earlier one, past all that lies between. In "a{margin-top:0}c{margin:1px}b{margin-top:0}" an
// element matching both b and c has a top margin of 0; with b moved ahead of c it would get 1px.
// So a rule between that sets an overlapping property stops the move, also from inside a media
// rule.
TEST(Optimize, CombineRules) {
  Options o = Compact();
  // Duplicate removal stays off, so the tables of this option show joined declarations exactly as
  // they were put together. The declarations of a later rule are appended after those of the
  // earlier, which keeps the order in which they would have applied:
  // "a{color:red}a{margin:0}a{top:0}" becomes "a{color:red;margin:0;top:0}".
  o.CombineRules = true;
  const Case cases[] = {
      {"same declarations", "a{color:red}b{color:red}", "a,b{color:red}"},
      {"same selectors, one after the other", "a{color:red}a{margin:0}", "a{color:red;margin:0}"},
      {"same selectors written differently", "a > b{color:red}a>b{margin:0}", "a>b{color:red;margin:0}"},
      {"nothing overlapping between", "a{color:red}c{margin:0}b{color:red}", "a,b{color:red}c{margin:0}"},
      {"a selector the list already holds", "a,b{color:red}i{margin:0}b{color:red}", "a,b{color:red}i{margin:0}"},
      {"the same property between", "a{color:red}c{color:blue}b{color:red}", ""},
      // Each later twin is checked only from the last one joined on.
      {"twins of two lists in turn", "a{color:red}x{margin:0}b{color:red}y{margin:0}c{color:red}",
       "a,b,c{color:red}x,y{margin:0}"},
      {"the same property after the last twin joined", "a{color:red}b{color:red}c{color:blue}d{color:red}",
       "a,b{color:red}c{color:blue}d{color:red}"},
      {"and the next twin joins the later rule", "a{color:red}c{color:blue}d{color:red}x{margin:0}e{color:red}",
       "a{color:red}c{color:blue}d,e{color:red}x{margin:0}"},
      {"a shorthand between", "a{margin-top:0}c{margin:1px}b{margin-top:0}", ""},
      {"a prefixed form between", "a{transform:none}c{-webkit-transform:none}b{transform:none}", ""},
      {"inside a media rule between", "a{color:red}@media print{c{color:blue}}b{color:red}", ""},
      {"an unknown at-rule between", "a{color:red}@foo{c{color:blue}}b{color:red}", ""},
      {"a prefixed selector", "a{color:red}::-moz-selection{color:red}", ""},
      {"a newer pseudo-class", "a{color:red}b:focus-visible{color:red}", ""},
      {"a selector list inside :not()", "a{color:red}b:not(.x,.y){color:red}", ""},
      {"different importance", "a{color:red}b{color:red!important}", ""},
      {"different order", "a{color:red;margin:0}b{margin:0;color:red}", ""},
      {"rules with nested rules", "a{color:red;&:hover{color:blue}}a{margin:0}", ""},
      {"keyframe selectors", "@keyframes k{from{opacity:0}to{opacity:0}}", ""},
      {"adjacent media rules with the same query", "@media print{a{color:red}}@media print{b{margin:0}}",
       "@media print{a{color:red}b{margin:0}}"},
      {"and then their rules", "@media (min-width:1px){a{color:red}}@media (min-width: 1px){a{margin:0}}",
       "@media (min-width:1px){a{color:red;margin:0}}"},
      {"media rules with different queries", "@media print{a{color:red}}@media screen{a{color:red}}", ""},
      {"media rules apart", "@media print{a{color:red}}b{color:blue}@media print{c{color:red}}", ""},
      {"anonymous layers are different layers", "@layer{a{color:red}}@layer{b{margin:0}}", ""},
      {"a comment that parts a selector", "a/**/b{color:red}ab{margin:0}", ""},
      {"a comment that parts a selector between others", "c a/**/b d{color:red}c ab d{margin:0}", ""},
      {"a comment that parts a value", "a{margin:1px/**/2px}b{margin:1px2px}", ""},
      {"a comment beside a combinator parts nothing", "a/**/>b{color:red}a>b{margin:0}",
       "a/**/>b{color:red;margin:0}"},
      {"an escaped custom property between", "a{--x:1}c{--\\78:2}b{--x:1}", ""},
      {"a string outside an attribute selector", "a{color:red}b \"x\"{color:red}", ""},
      {"a name in capitals between", "a{color:red}c{COLOR:blue}b{color:red}", ""},
      {"an escaped name joined, its property between", "a{c\\olor:red}c{color:blue}b{c\\olor:red}", ""},
      {"three with the same selectors", "a{color:red}a{margin:0}a{top:0}", "a{color:red;margin:0;top:0}"},
      {"the same selectors after other ones", "a{color:red}b{margin:0}b{top:0}", "a{color:red}b{margin:0;top:0}"},
      // The media rule lies between both pairs; only the second overlaps it.
      {"a media rule between two pairs",
       "a{color:red}x{top:0}@media print{c{margin:0}}b{color:red}y{top:0}",
       "a,b{color:red}x,y{top:0}@media print{c{margin:0}}"},
      {"a media rule between two pairs, one overlapping",
       "a{color:red}x{top:0}@media print{c{margin:0;top:1px}}b{color:red}y{top:0}",
       "a,b{color:red}x{top:0}@media print{c{margin:0;top:1px}}y{top:0}"},
      {"an unknown at-rule between, then a twin after it",
       "a{color:red}@foo{c{margin:0}}b{color:red}d{color:red}", "a{color:red}@foo{c{margin:0}}b,d{color:red}"},
  };
  for (const auto& c : cases) Check(o, c);
}

// A rule identical to a later one in the same block loses to it everywhere.
TEST(Optimize, IdenticalRules) {
  // Here it is the earlier twin that goes and the later that stays, the other way round from
  // joining lists. For "a{color:red}a.x{color:blue}a{color:red}" the first rule can go although a
  // rule between sets the same property: the last one has the same selector and values and comes
  // later, so whatever the first one wins or loses against, the last one decides the same.
  Options o = Compact();
  // Dropping twins and joining lists are both under this option, so some results show the two
  // together. In "abc{top:0}x{top:1px}adc{top:0}abc{top:0}" the first rule is dropped for its twin
  // at the end, and then the neighbours adc and abc unite into "adc,abc{top:0}". Joining abc with
  // adc at the front instead is not possible, because x sets the same property between them.
  o.CombineRules = true;
  // Some rules matter by being there. A style rule ahead of an @import makes browsers ignore the
  // import, so removing the last such rule would bring the import to life. In
  // "a{top:0}b{top:1px}@import ..." one rule is enough for that: b goes, a stays. A mid-sheet
  // @charset has no such effect. The first block of a named layer fixes its rank, so it stays as
  // well. Keyframe names are compared with case, at-keywords without. Three copies of a pair leave
  // the last of each.
  const Case cases[] = {
      {"a twin far away", "a{color:red}b{color:blue}c{margin:0}a{color:red}", "b{color:blue}c{margin:0}a{color:red}"},
      {"whatever lies between", "a{color:red}a.x{color:blue}a{color:red}", "a.x{color:blue}a{color:red}"},
      {"twins spelled with other blanks", "a > b{color:red}x{top:0}a>b{color:red}", "x{top:0}a>b{color:red}"},
      {"media rules and their rules",
       "@media print{a{color:red}}b{top:0}@media print{a{color:red}}c{top:1px}@media print{a{color:red}}",
       "b{top:0}c{top:1px}@media print{a{color:red}}"},
      {"inside a media rule", "@media print{a{color:red}b{top:0}a{color:red}}", "@media print{b{top:0}a{color:red}}"},
      {"keyframes", "@keyframes k{to{top:0}}a{top:0}@keyframes k{to{top:0}}", "a{top:0}@keyframes k{to{top:0}}"},
      {"rules with nested rules", "a{color:red;&:hover{top:0}}b{top:0}a{color:red;&:hover{top:0}}",
       "b{top:0}a{color:red;&:hover{top:0}}"},
      {"a different declaration", "a{color:red}b{top:0}a{color:red;top:0}", ""},
      {"a different order", "a{color:red;top:0}b{top:1px}a{top:0;color:red}", ""},
      {"a different importance", "a{color:red!important}b{top:0}a{color:red}", ""},
      {"keyframe names differ in case", "@keyframes k{to{top:0}}a{top:0}@keyframes K{to{top:0}}", ""},
      {"the same rule in another block", "a{color:red}@media print{a{color:red}}", ""},
      {"nested twins stay", "a{&:hover{top:0}color:red;&:hover{top:0}}", ""},
      // The first block of a layer name places the layer in the order.
      {"layer blocks", "@layer x{a{top:0}}@layer y{a{top:1px}}@layer x{a{top:0}}", ""},
      {"a rule ahead of an @import voids it", "a{top:0}@import \"x.css\";a{top:0}", ""},
      {"a rule ahead of @namespace", "a{top:0}@namespace svg url(x);a{top:0}", ""},
      {"rules after the first", "a{top:0}b{top:1px}@import \"x.css\";a{top:0}b{top:1px}",
       "a{top:0}@import \"x.css\";a{top:0}b{top:1px}"},
      {"a mid-sheet @charset is no rule", "a{top:0}@charset \"UTF-8\";a{top:0}", "@charset \"UTF-8\";a{top:0}"},
      {"after them", "@import \"x.css\";a{top:0}b{top:1px}a{top:0}", "@import \"x.css\";b{top:1px}a{top:0}"},
      {"unknown at-rules", "@foo{a{top:0}}b{top:0}@foo{a{top:0}}", ""},
      {"a kept comment inside", "a{/*! keep */top:0}b{top:0}a{/*! keep */top:0}", ""},
      {"many copies", "a{top:0}b{top:1px}a{top:0}b{top:1px}a{top:0}b{top:1px}", "a{top:0}b{top:1px}"},
      {"an at-keyword in capitals", "@MEDIA print{a{top:0}}b{top:0}@media print{a{top:0}}",
       "b{top:0}@media print{a{top:0}}"},
      // Alike in the length and the ends of every word, yet not twins.
      {"rules alike but in the middle", "abc{top:0}x{top:1px}adc{top:0}", ""},
      {"values alike but in the middle", "a{color:red}x{top:0}a{color:rad}", ""},
      {"a twin beside a rule alike but in the middle", "abc{top:0}x{top:1px}adc{top:0}abc{top:0}",
       "x{top:1px}adc,abc{top:0}"},
      {"names in capitals", "a{COLOR:red}b{top:0}a{COLOR:red}", "b{top:0}a{COLOR:red}"},
      // Not twins as written, but the same declarations: the later list joins the earlier.
      {"names in another case", "a{COLOR:red}b{top:0}a{color:red}", "a{COLOR:red}b{top:0}"},
      {"prefixed keyframes are no twins of their own", "@-webkit-keyframes k{to{top:0}}a{top:0}@keyframes k{to{top:0}}",
       ""},
  };
  for (const auto& c : cases) Check(o, c);
}

// Declarations that a later rule shares with the whole of an earlier one move
// into the earlier list where that is shorter and nothing can tell.
TEST(Optimize, SharedDeclarations) {
  // This goes beyond equal rules: the later rule has more declarations than the earlier one, and
  // only the shared part moves. The earlier rule has to be shared as a whole, since its list gains
  // a selector and each of its declarations then applies to that selector too. With
  // "a{display:none;top:0}b{display:none}" the b elements would get a top they never had.
  Options o = Compact();
  o.CombineRules = true;
  // The gain is what leaves the later rule less the selector added to the earlier. In the first
  // case ";display:none" goes, 13 characters, and ",b" comes, 2, so 40 become 29. With
  // ".a-long-class-name" 19 would come for the 6 of ";top:0", and nothing moves. A moved
  // declaration also passes those left behind in its own rule, so an overlapping longhand or
  // prefixed form there stops it, as does one in a rule between. Each later rule may give to the
  // same list in turn.
  const Case cases[] = {
      {"one shared declaration", "a{display:none}b{color:red;display:none}", "a,b{display:none}b{color:red}"},
      {"a run of them", "a{display:none;float:left}x{top:0}b{color:red;display:none;float:left}",
       "a,b{display:none;float:left}x{top:0}b{color:red}"},
      {"and twice", "a{display:none}b{color:red;display:none}c{top:0;display:none}",
       "a,b,c{display:none}b{color:red}c{top:0}"},
      {"longer selectors than what would move", "a{top:0}.a-long-class-name{color:red;top:0}", ""},
      {"the property set between", "a{display:none}c{display:block}b{color:red;display:none}", ""},
      {"a shorthand between", "a{margin-top:0}c{margin:1px}b{color:red;margin-top:0}", ""},
      {"a longhand stays behind", "a{margin:0 auto}b{margin:0 auto;margin-left:1px}", ""},
      {"a prefixed twin stays behind", "a{transform:none}b{-webkit-transform:none;transform:none}", ""},
      {"a newer selector would void the list", "a{display:none}b:focus-visible{color:red;display:none}", ""},
      {"an earlier rule with more", "a{display:none;top:0}b{display:none}", ""},
      {"a different importance", "a{display:none}b{color:red;display:none!important}", ""},
      {"a rule in another block", "a{display:none}@media print{b{color:red;display:none}}", ""},
      {"an escaped name", "a{display:none}b{c\\olor:red;display:none}", ""},
      {"a name in capitals", "a{display:none}b{color:red;DISPLAY:none}", "a,b{display:none}b{color:red}"},
      {"a name in capitals between", "a{display:none}c{DISPLAY:block}b{color:red;display:none}", ""},
      // c gave its float to x's list, but its display stays and lies between.
      {"a rule that gave to another list lies between",
       "a{display:none}x{float:left}c{display:block;float:left}b{color:red;display:none}",
       "a{display:none}x,c{float:left}c{display:block}b{color:red;display:none}"},
  };
  for (const auto& c : cases) Check(o, c);
}

// Four side declarations become one only if a browser would set the same four values from it. All
// four must be there, once each, with equal importance, and nothing that touches the same sides
// may stand between them, since the single shorthand takes the place of the first. In
// "padding-top:0;color:red;..." the result is "padding:0;color:red".
TEST(Optimize, BoxShorthands) {
  Options o = Compact();
  // One option for each family of sides, all on together, so that the cases can mix the families
  // in one table. None of them turns on duplicate removal, which is why a side declared twice is
  // refused here and accepted in the next test.
  o.ShortMargin = o.ShortPadding = o.ShortBorderWidth = o.ShortBorderStyle = o.ShortBorderColor = true;
  // Values are written top, right, bottom, left, and dropped from the end: left if it equals
  // right, then bottom if it equals top, then right if it equals top. So 1px 2px 1px 2px gives
  // "1px 2px", and 1px 2px 3px 2px gives "1px 2px 3px". A keyword such as inherit is valid only as
  // the whole value, so it must be on all sides. One invalid side costs a browser only that side,
  // but inside a shorthand it would void all four, so "padding-top:-1px" is refused.
  const Case cases[] = {
      {"margin, two values", "a{margin-top:1px;margin-right:2px;margin-bottom:1px;margin-left:2px}",
       "a{margin:1px 2px}"},
      {"padding, one value, in place of the first", "a{padding-top:0;color:red;padding-right:0;padding-bottom:0;padding-left:0}",
       "a{padding:0;color:red}"},
      {"border-width, three values",
       "a{border-top-width:1px;border-right-width:2px;border-bottom-width:3px;border-left-width:2px}",
       "a{border-width:1px 2px 3px}"},
      {"border-style, four values",
       "a{border-top-style:solid;border-right-style:none;border-bottom-style:dotted;border-left-style:dashed}",
       "a{border-style:solid none dotted dashed}"},
      {"border-color", "a{border-top-color:red;border-right-color:red;border-bottom-color:red;border-left-color:red}",
       "a{border-color:red}"},
      {"all important", "a{margin-top:0!important;margin-right:0!important;margin-bottom:0!important;margin-left:0!important}",
       "a{margin:0!important}"},
      {"all the same keyword", "a{margin-top:inherit;margin-right:inherit;margin-bottom:inherit;margin-left:inherit}",
       "a{margin:inherit}"},
      {"one side missing", "a{margin-top:1px;margin-right:2px;margin-bottom:1px}", ""},
      {"mixed importance", "a{margin-top:0;margin-right:0!important;margin-bottom:0;margin-left:0}", ""},
      {"a keyword mixed with values", "a{margin-top:inherit;margin-right:0;margin-bottom:0;margin-left:0}", ""},
      {"var()", "a{margin-top:var(--m);margin-right:0;margin-bottom:0;margin-left:0}", ""},
      {"a side twice", "a{margin-top:0;margin-top:1px;margin-right:0;margin-bottom:0;margin-left:0}", ""},
      {"a logical side between", "a{margin-top:0;margin-right:0;margin-inline-start:5px;margin-bottom:0;margin-left:0}", ""},
      {"the shorthand itself between", "a{margin-top:0;margin-right:0;margin:5px;margin-bottom:0;margin-left:0}", ""},
      {"two words for one side", "a{margin-top:0 1px;margin-right:0;margin-bottom:0;margin-left:0}", ""},
      {"a side a browser rejects", "a{padding-top:-1px;padding-right:0;padding-bottom:0;padding-left:0}", ""},
      {"a colour that is no colour", "a{border-top-color:1px;border-right-color:red;border-bottom-color:red;"
                                     "border-left-color:red}",
       ""},
      {"a comment inside a value", "a{margin-top:0/**/1px;margin-right:0;margin-bottom:0;margin-left:0}", ""},
      {"a nested rule between", "a{margin-top:0;margin-right:0;&{margin:1px}margin-bottom:0;margin-left:0}", ""},
      {"an escaped name between", "a{margin-top:0;margin-right:0;m\\61rgin:5px;margin-bottom:0;margin-left:0}", ""},
      {"void important declarations inside keyframes",
       "@keyframes k{from{margin-top:0!important;margin-right:0!important;margin-bottom:0!important;"
       "margin-left:0!important}}",
       ""},
  };
  for (const auto& c : cases) Check(o, c);
}

// The two options depend on each other in both directions, and both effects must come from a
// single run. Removing duplicates first makes four sides out of five declarations, and making the
// shorthand creates a new duplicate of an older shorthand. Running either step only once, in a
// fixed order, would miss one of the two cases or show up in the second run that Check makes.
TEST(Optimize, ShorthandsWithDuplicates) {
  Options o = Compact();
  o.ShortMargin = o.RemDupProperty = true;
  // The later margin-top wins, which leaves 1px 0 0 0. The left value equals the right one and is
  // dropped; the bottom one differs from the top and has to stay, hence three values.
  Check(o, {"a side twice is one side", "a{margin-top:0;margin-top:1px;margin-right:0;margin-bottom:0;margin-left:0}",
            "a{margin:1px 0 0}"});
  // The four sides first become "margin:0" behind "margin:5px". Only then are there two
  // declarations of one name, and the older goes. The four longhands alone would not remove it,
  // since shorthand and longhand are different names for the duplicate check.
  Check(o, {"the new shorthand replaces an older one", "a{margin:5px;margin-top:0;margin-right:0;margin-bottom:0;margin-left:0}",
            "a{margin:0}"});
}

// Border works in steps: width, style and colour of a side give that side, and four equal sides
// give "border". The case that starts from twelve longhands shows that the steps run one after the
// other within one run. "border" also resets border-image, which the separate sides do not, so it
// is used only where the rule declares border-image itself and the reset can be undone by it.
TEST(Optimize, BorderShorthands) {
  Options o = Compact();
  o.ShortBorderTop = o.ShortBorderRight = o.ShortBorderBottom = o.ShortBorderLeft = o.ShortBorder = true;
  // Four equal sides without a closing semicolon, so that a case can end the rule right after them
  // or add a border-image. The same text serves both for the case that is changed and for the one
  // refused because border-image is missing.
  const std::string sides = "border-top:1px solid red;border-right:1px solid red;border-bottom:1px solid red;"
                            "border-left:1px solid red";
  // "border" has to come before border-image, or its reset would wipe out the declared value; in
  // the case from longhands border-image stood first and ends up last. Corners run top left, top
  // right, bottom right, bottom left, whatever their order in the rule. 4px 4px 0 0 keeps all
  // four, as bottom left differs from top right, while four equal ones need one value. A corner
  // with two radii would need the form with a slash and is left alone.
  const Case cases[] = {
      {"one side", "a{border-top-width:1px;border-top-style:solid;border-top-color:red}", "a{border-top:1px solid red}"},
      {"each side", "a{border-left-width:0;border-left-style:none;border-left-color:blue;color:red}",
       "a{border-left:0 none blue;color:red}"},
      {"a side without its colour", "a{border-top-width:1px;border-top-style:solid}", ""},
      {"four equal sides with border-image declared", "a{" + sides + ";border-image:none}",
       "a{border:1px solid red;border-image:none}"},
      {"four equal sides from longhands",
       "a{border-image:none;border-top-width:1px;border-top-style:solid;border-top-color:red;border-right-width:1px;"
       "border-right-style:solid;border-right-color:red;border-bottom-width:1px;border-bottom-style:solid;"
       "border-bottom-color:red;border-left-width:1px;border-left-style:solid;border-left-color:red}",
       "a{border:1px solid red;border-image:none}"},
      {"border would reset border-image", "a{" + sides + "}", ""},
      {"sides that differ", "a{border-top:1px solid red;border-right:2px solid red;border-bottom:1px solid red;"
                            "border-left:1px solid red;border-image:none}",
       ""},
      {"sides without values", "a{border-top:;border-right:;border-bottom:;border-left:;border-image:none}", ""},
      {"four corners",
       "a{border-top-left-radius:4px;border-top-right-radius:4px;border-bottom-right-radius:0;border-bottom-left-radius:0}",
       "a{border-radius:4px 4px 0 0}"},
      {"four equal corners",
       "a{border-bottom-left-radius:1em;border-top-left-radius:1em;border-top-right-radius:1em;"
       "border-bottom-right-radius:1em}",
       "a{border-radius:1em}"},
      {"a corner of two radii", "a{border-top-left-radius:4px 2px;border-top-right-radius:4px;"
                                "border-bottom-right-radius:0;border-bottom-left-radius:0}",
       ""},
      {"a corner a browser rejects", "a{border-top-left-radius:-4px;border-top-right-radius:4px;"
                                     "border-bottom-right-radius:0;border-bottom-left-radius:0}",
       ""},
      {"three corners", "a{border-top-left-radius:4px;border-top-right-radius:4px;border-bottom-right-radius:0}", ""},
  };
  for (const auto& c : cases) Check(o, c);
}

// These shorthands also set properties that the longhands in the rule may not mention, each to its
// initial value. They are therefore used only where the rule declares all that would be reset, so
// that no value set elsewhere in the sheet is lost. Each refusal for a missing property leaves out
// just one name from a rule that is otherwise complete, or nearly so.
TEST(Optimize, FontBackgroundListOutline) {
  Options o = Compact();
  o.ShortFont = o.ShortBackground = o.ShortList = o.ShortOutline = true;
  // What "font" resets without being able to set it. All seven must be in the rule, and in the
  // result they stay behind the shorthand, because ahead of it their values would be wiped out.
  // The case without font-kerning spells the list out again with that one name missing.
  const std::string resets = "font-size-adjust:none;font-kerning:auto;font-language-override:normal;"
                             "font-optical-sizing:auto;font-feature-settings:normal;font-variation-settings:normal;"
                             "font-palette:normal";
  // The parts that "font" can carry. It ends with a semicolon because the resets are always joined
  // on behind it. In the result font-variant and font-stretch are gone: both are normal, which is
  // what the shorthand gives when they are not named. The line height goes behind the size after a
  // slash, as "12px/1.5", and the family comes last.
  const std::string font = "font-style:italic;font-variant:normal;font-weight:bold;font-stretch:normal;"
                           "font-size:12px;line-height:1.5;font-family:Arial,sans-serif;";
  // The eight parts of "background". In the result the position comes right before the size,
  // joined by a slash, as a size cannot be given without a position. Of the two box keywords the
  // first is the origin and the second the clip, so "padding-box border-box" must keep that order.
  // Swapping the two would still be valid and would mean something else.
  const std::string background = "background-color:#fff;background-image:url(x.png);background-repeat:no-repeat;"
                                 "background-attachment:scroll;background-position:0 0;background-size:auto;"
                                 "background-origin:padding-box;background-clip:border-box";
  // Refusals come from a missing part or from a value the shorthand cannot hold in the same way.
  // In "font" only the plain variants normal and small-caps can be written, so all-small-caps is
  // refused. Two images make two layers, and the single values of the other parts would have to be
  // spread over them. "list-style" and "outline" reset nothing beyond their three parts, so three
  // longhands are enough for them, and two are not.
  const Case cases[] = {
      {"font with everything it resets", "a{" + font + resets + "}",
       "a{font:italic bold 12px/1.5 Arial,sans-serif;" + resets + "}"},
      {"font without font-kerning", "a{" + font + "font-size-adjust:none;font-language-override:normal;"
                                                  "font-optical-sizing:auto;font-feature-settings:normal;"
                                                  "font-variation-settings:normal;font-palette:normal}",
       ""},
      {"font without line-height",
       "a{font-style:italic;font-variant:normal;font-weight:bold;font-stretch:normal;font-size:12px;"
       "font-family:Arial;" + resets + "}",
       ""},
      {"font-variant beyond the shorthand",
       "a{font-style:normal;font-variant:all-small-caps;font-weight:400;font-stretch:normal;font-size:1em;"
       "line-height:normal;font-family:serif;" + resets + "}",
       ""},
      {"a font family with a slash",
       "a{font-style:italic;font-variant:normal;font-weight:bold;font-stretch:normal;font-size:12px;"
       "line-height:1.5;font-family:a/b;" + resets + "}",
       ""},
      {"background, one layer", "a{" + background + "}",
       "a{background:url(x.png) 0 0/auto no-repeat scroll padding-box border-box #fff}"},
      {"background without its size", "a{background-color:#fff;background-image:none;background-repeat:repeat;"
                                      "background-attachment:scroll;background-position:0 0;"
                                      "background-origin:padding-box;background-clip:border-box}",
       ""},
      {"background, two layers", "a{background-color:#fff;background-image:url(a.png),url(b.png);"
                                 "background-repeat:no-repeat;background-attachment:scroll;"
                                 "background-position:0 0;background-size:auto;"
                                 "background-origin:padding-box;background-clip:border-box}",
       ""},
      {"background-clip: text", "a{background-color:#fff;background-image:none;background-repeat:repeat;"
                                "background-attachment:scroll;background-position:0 0;background-size:auto;"
                                "background-origin:padding-box;background-clip:text}",
       ""},
      {"list-style", "a{list-style-type:square;list-style-position:inside;list-style-image:none}",
       "a{list-style:square inside none}"},
      {"outline", "a{outline-width:1px;outline-style:dotted;outline-color:red}", "a{outline:1px dotted red}"},
      {"outline without a style", "a{outline-width:1px;outline-color:red}", ""},
  };
  for (const auto& c : cases) Check(o, c);
}

// A calculation of numbers written out becomes the number it comes to,
// where that is exact, shorter and no different to a browser.
TEST(Optimize, Calculations) {
  // The result must be finite in decimals, shorter and accepted where it stands. 10 / 16 * 1em is
  // .625em, and (6 / 10 - .375) * 1em is .6 less .375, so .225em. 1 / 12 and 100% / 3 never end,
  // and a rounded value might differ from what a browser works out, so both stay.
  Options o = Compact();
  o.MinimizeShort = true;
  // A negative result stays in calc(): for width a browser raises the result of calc() to 0, but
  // drops a plain "-1px" as invalid. "width:calc(2 * 3)" is invalid everywhere, while a plain "6"
  // is read as pixels by pages in quirks mode; line-height takes numbers anyway, so 3 / 2 becomes
  // 1.5. Sums need like units, so "1px + 0" stays too: the 0 is a number, not a length. Without
  // blanks around it, "+" belongs to the number after it, and the text is no sum.
  const Case cases[] = {
      {"a product", "a{font-size:calc(10 / 16 * 1em);animation-delay:calc(1s * 2)}", "a{font-size:.625em;animation-delay:2s}"},
      {"sums and brackets", "a{vertical-align:calc((6 / 10 - .375) * 1em);width:calc(50% + 25%)}",
       "a{vertical-align:.225em;width:75%}"},
      {"nested calc()", "a{width:calc(2 * calc(1px + 2px))}", "a{width:6px}"},
      {"inside another function", "a{transform:translate(calc(2 * 3px));width:min(calc(1px * 2),5vw)}",
       "a{transform:translate(6px);width:min(2px,5vw)}"},
      {"plain numbers where no quirk reads them", "a{animation-iteration-count:calc(1 * 3);line-height:calc(3 / 2)}",
       "a{animation-iteration-count:3;line-height:1.5}"},
      {"a plain number where a quirk reads lengths", "a{width:calc(2 * 3)}", ""},
      {"a result with no short exact form", "a{line-height:calc(1 / 12 * 1em);width:calc(100% / 3)}", ""},
      {"a negative result", "a{margin-top:calc(-1 * 2px);width:calc(1px - 2px)}", ""},
      {"units that do not add", "a{width:calc(1em + 2px);height:calc(50% - 1px);top:calc(1px + 0)}", ""},
      {"a length times a length", "a{width:calc(1px * 2px)}", ""},
      {"a division by zero", "a{width:calc(1px / 0)}", ""},
      {"a division by a length", "a{width:calc(1 / 2px)}", ""},
      {"what only a browser knows", "a{width:calc(var(--x) * 2);height:calc(1em * pi);top:calc(2px * 1e3)}", ""},
      {"+ and - without blanks", "a{width:calc(1px+2px)}", ""},
      {"an exponent", "a{width:calc(1e2px * 2)}", ""},
      {"not shorter", "a{width:calc(1px)}", "a{width:1px}"},
      {"deep brackets", "a{width:calc((((((((((((((((((((((((((((((((((1px))))))))))))))))))))))))))))))))))}", ""},
  };
  for (const auto& c : cases) Check(o, c);
}

// One option for many small rewrites, each tied to the place where it holds. A zero length loses
// its unit, but "0s" keeps it because a time needs one, and so does "0px" in a calc() sum, where a
// bare 0 is a number and voids the sum. flex-basis, line-height and angles keep theirs as well.
// Custom properties stay as written, since their text is used in places that cannot be told from
// here.
TEST(Optimize, MinimizeShort) {
  Options o = Compact();
  // The option acts on values and on selectors alike, so the table also has pseudo-elements,
  // attribute selectors and keyframe selectors. "from" becomes "0%" and "100%" becomes "to", each
  // two characters shorter. Keywords of flex follow the same idea: "0 0 auto" is what "none"
  // stands for, and "1 1 auto" is "auto", while "1 0 auto" has no keyword and stays.
  o.MinimizeShort = true;
  // Shortening must not let two tokens run together. "10.0.5" is read as 10.0 and .5; with the
  // zero gone it would be the single number 10.5. In strings an escape takes up to six hex digits
  // and one blank after it, so "\0041 B" is "AB". Behind "\e001" a decoded "a" would be read as
  // one more digit, and a decoded blank would be swallowed, so both stay escaped. A quote is
  // decoded only in a string of the other kind.
  const Case cases[] = {
      {"meaningless zeros", "a{opacity:0.50;line-height:1.0;width:010px;top:-0.5em;z-index:+01}",
       "a{opacity:.5;line-height:1;width:10px;top:-.5em;z-index:+1}"},
      {"zero lengths lose the unit", "a{width:0px;margin-top:0.0em;box-shadow:0px 0px 2px red}",
       "a{width:0;margin-top:0;box-shadow:0 0 2px red}"},
      {"units a zero needs", "a{transition-duration:0s;flex-basis:0px;line-height:0px;transform:rotate(0deg)}", ""},
      {"zeros of units no length has", "a{margin:0s;width:0deg}", ""},
      {"numbers in functions", "a{color:rgba(0,0,0,0.50);transform:translate(0.5px)}",
       "a{color:rgba(0,0,0,.5);transform:translate(.5px)}"},
      {"calc() keeps units of zero", "a{width:calc(0.50em + 0px);height:min(1.0px,2px)}",
       "a{width:calc(.5em + 0px);height:min(1px,2px)}"},
      {"a stray bracket does not end a function", "a{width:calc([)] 0px)}", ""},
      {"custom properties keep theirs", "a{--x:0.50;margin:0.50em var(--x)}", "a{--x:0.50;margin:.5em var(--x)}"},
      {"only numbers change beside var()", "a{margin:var(--m,0.50em 0px) 0px;font-weight:var(--w,bold)}",
       "a{margin:var(--m,.5em 0px) 0px;font-weight:var(--w,bold)}"},
      {"nor strings", R"(a{content:var(--c,"\002a"))})", ""},
      {"exponents stay", "a{width:1.50e1px}", ""},
      {"exponents stay beside numbers that shrink", "a{margin:1.50e1px 0e1px 0.50px}", "a{margin:1.50e1px 0e1px .5px}"},
      {"a number that would run into the next", "a{x:10.0.5}", ""},
      {"font-weight keywords", "a{font-weight:bold}b{font-weight:normal}c{font-weight:bolder}",
       "a{font-weight:700}b{font-weight:400}c{font-weight:bolder}"},
      {"box values that all match", "a{margin:1px 1px 1px 1px;border-style:solid solid;padding:0 1px 0 1px}",
       "a{margin:1px;border-style:solid;padding:0 1px 0 1px}"},
      {"descriptors stay", "@font-face{font-weight:bold;unicode-range:U+0025-00FF}", ""},
      {"important stays", "a{opacity:0.5 !important}", "a{opacity:.5!important}"},
      {"string escapes of plain characters", R"(a{content:"\002a";quotes:'\22' "\0041 B" "\e001\0061"})",
       R"(a{content:"*";quotes:'"' "AB" "\e001\0061"})"},
      {"escapes that must stay", R"(a{content:"\22\5c\20ac";--x:"\002a";background:url("\0061.png")})", ""},
      {"a blank after an open escape stays escaped", R"(a{content:"\e001\0020"})", ""},
      {"escaped quotes of the string's own kind", R"(a{content:"a\22 b\22"})", ""},
      {"flex keywords", "a{flex:0 0 auto}b{flex:1 1 auto}c{flex:1 0 auto}", "a{flex:none}b{flex:auto}c{flex:1 0 auto}"},
      {"old pseudo-elements with one colon", "a::before,b::AFTER,c::first-line,d::marker{x:y}",
       "a:before,b:AFTER,c:first-line,d::marker{x:y}"},
      {"attribute values as identifiers", R"([type="radio"],[lang='en' i],[a="1x"],[b="-x"],[c="--x"],[d="a b"]{x:y})",
       R"([type=radio],[lang='en' i],[a="1x"],[b=-x],[c="--x"],[d="a b"]{x:y})"},
      {"keyframe selectors", "@keyframes k{from{x:y}50%{x:y}100%{x:y}}", "@keyframes k{0%{x:y}50%{x:y}to{x:y}}"},
  };
  for (const auto& c : cases) Check(o, c);
}

// The same declarations are turned into each notation, and then the places are listed where a word
// or a hex number is no colour, or where the text must stay. The check on the second run matters
// here too: each notation must be recognised as its own final form.
TEST(Optimize, ColorFormat) {
  // Four notations in one rule: upper-case hex, rgb(), a name and rgba() with an alpha of 1. The
  // last one shows that an opaque alpha is dropped and the colour then treated like the others.
  // Each of the four colours is in the table of Colors(), so the format by names can change all of
  // them.
  const std::string input = "a{color:#FF0000;background:rgb(0,0,255);border-color:white;outline-color:rgba(0,0,0,1)}";
  const Case formats[] = {
      {"1 lower-case hex", input,
       "a{color:#ff0000;background:#0000ff;border-color:#ffffff;outline-color:#000000}"},
      {"2 rgb()", input,
       "a{color:rgb(255,0,0);background:rgb(0,0,255);border-color:rgb(255,255,255);outline-color:rgb(0,0,0)}"},
      {"3 rgb() in percent", input,
       "a{color:rgb(100%,0%,0%);background:rgb(0%,0%,100%);border-color:rgb(100%,100%,100%);"
       "outline-color:rgb(0%,0%,0%)}"},
      {"4 names", input, "a{color:red;background:blue;border-color:white;outline-color:black}"},
      {"5 shortest hex", input, "a{color:#f00;background:#00f;border-color:#fff;outline-color:#000}"},
  };
  // The number of the loop is the value of the enumerator, and entry f - 1 of the table has the
  // text for it. The digit that starts each case name is that same number. A new format needs its
  // entry at the matching place, or a case is checked against the output of another format.
  for (int f = 1; f <= 5; ++f) {
    Options o = Compact();
    o.ColorFormat = static_cast<cssformat::ColorFormat>(f);
    Check(o, formats[f - 1]);
  }
  Options o = Compact();
  // Names and hex are weighed by length: "red" has 3 characters against 4 for "#f00" and stays,
  // "silver" has 6 against 7 for "#c0c0c0" and stays, "black" has 5 against 4 for "#000" and is
  // replaced.
  o.ColorFormat = cssformat::ColorFormat::HexShort;
  // Channels are rounded to the nearest whole number, halves upwards: 11.5 gives 12, which is 0c,
  // 60.5 gives 61, which is 3d, and 93 is 5d. 50% of 255 is 127.5 and gives 80. A channel of 300
  // is left to the browser, and a translucent colour has no form in this notation under the
  // default target. "red" as a font, animation, grid area or counter is a name chosen by the
  // sheet, so only properties that take colours are touched.
  const Case cases[] = {
      {"names no longer than the shortest hex stay", "a{color:red;background:silver;border-color:black}",
       "a{color:red;background:silver;border-color:#000}"},
      {"percentages and space syntax", "a{color:rgb(100% 0% 0%);fill:rgb(255 255 255 / 100%)}",
       "a{color:#f00;fill:#fff}"},
      {"gradients and shadows", "a{background-image:linear-gradient(#FFFFFF,rgb(0,0,0));box-shadow:0 0 1px #AABBCC}",
       "a{background-image:linear-gradient(#fff,#000);box-shadow:0 0 1px #abc}"},
      {"fractions round as a browser rounds them", "a{color:rgb(11.5,60.5,93);fill:rgb(50%,0%,0%)}",
       "a{color:#0c3d5d;fill:#800000}"},
      {"channels out of range stay", "a{color:rgb(300,0,0)}", ""},
      {"translucent colours stay", "a{color:rgba(255,0,0,.5);background:#ff000080}", ""},
      {"strings, urls and custom properties",
       "a{content:\"#FFFFFF\";background:url(#FFFFFF);--c:#FFFFFF;border-image:url(\"x.png#FFFFFF\")}", ""},
      {"names that are no colours here",
       "a{font-family:Red;animation-name:red;grid-area:red;counter-reset:red;transition-property:color}", ""},
      {"var() keeps the value", "a{color:var(--c,#FFFFFF)}", ""},
      {"so do a custom function, if() and inherit()",
       "a{color:--c(#FFFFFF);background:if(media(print):#FFFFFF;else:red);border-color:inherit(--b,#FFFFFF)}", ""},
      {"a void declaration inside keyframes", "@keyframes k{from{color:#FFFFFF!important}}", ""},
  };
  for (const auto& c : cases) Check(o, c);
  Options names = Compact();
  names.ColorFormat = cssformat::ColorFormat::Named;
  // A colour missing from the table stays as it was written. "#0FF" has to be widened to "#00ffff"
  // and compared without case before the name is found.
  Check(names, {"a colour without a name", "a{color:#123456;background:#0FF}", "a{color:#123456;background:aqua}"});
}

// Rewrites that only newer engines read alike, by the browsers aimed at.
// Where they apply is proven by the data behind each target: "#rrggbbaa" by
// css.types.color.rgb_hexadecimal_notation.alpha_hexadecimal_notation (Chrome
// 62, Firefox 49, Safari 10), the media range syntax by
// css.at-rules.media.range_syntax (Chrome 104, Firefox 102, Safari 16.4), a
// prefixed twin by its property's unprefixed support (css.properties.*:
// transform in all, appearance from Safari 15.4, user-select not yet in
// Safari, backdrop-filter unprefixed in Safari from 18), prefixed keyframes
// by css.at-rules.keyframes (Chrome 43, Firefox 16, Safari 9).
TEST(Optimize, ByTarget) {
  // All four options are on for each case, so an expected text is what they give together. A new
  // case must not hold anything another of them would change: two neighbouring rules with equal
  // declarations would be joined, and a long hex colour would be shortened, whatever the case is
  // about.
  Options o = Compact();
  o.MinimizeShort = true;
  o.RemDupProperty = true;
  o.CombineRules = true;
  o.ColorFormat = cssformat::ColorFormat::HexShort;
  // A case with the browsers it is meant for. The same input often stands under two targets, once
  // changed and once left alone, which pins down the point at which a rewrite begins. A rewrite
  // tested only under a recent target would not show whether it is held back for older ones.
  struct TargetCase {
    // Either one of the words "widely", "newly" and "all", or a year written as text. It is handed
    // on unchanged as the target of the resources.
    const char* target;
    Case c;
  };
  // An alpha becomes hex only if two digits keep it. 20% of 255 is 51, or 33, which gives "#f003";
  // .123 becomes 31, and 31 / 255 is about .122, so it stays. Removals can follow from each other:
  // once "display:flex" has displaced "-webkit-box", no old box is left in the sheet, its box
  // properties go, and a rule with nothing left goes too. An emptied @media goes with it, but
  // "@layer l{}" stays, since the block still gives the layer its rank.
  const TargetCase cases[] = {
      {"widely",
       {"alpha as hex", "a{color:rgba(0,0,0,.5);background:rgb(255 0 0 / 20%)}",
        "a{color:#00000080;background:#f003}"}},
      {"widely",
       {"transparent", "a{background:transparent;border-color:Transparent red}",
        "a{background:#0000;border-color:#0000 red}"}},
      {"widely", {"an alpha that eight bits do not keep", "a{color:rgba(0,0,0,.123)}", ""}},
      {"widely", {"percentages", "a{color:rgba(100%,0%,0%,50%)}", "a{color:#ff000080}"}},
      {"widely", {"opaque alpha as before", "a{color:rgba(255,0,0,1)}", "a{color:#f00}"}},
      {"widely",
       {"not beside var()", "a{color:rgba(0,0,0,.5);background:var(--b,transparent)}",
        "a{color:#00000080;background:var(--b,transparent)}"}},
      {"widely", {"custom properties as written", "a{--c:rgba(0,0,0,.5);--d:transparent}", ""}},
      {"widely", {"a name that is no colour there", "a{transition-property:transparent}", ""}},
      {"widely",
       {"media ranges", "@media (min-width:40em) and (max-height: 0){a{top:0}}",
        "@media (width>=40em) and (height<=0){a{top:0}}"}},
      {"widely",
       {"other media features and values", "@media (min-resolution:2dppx),(min-width:calc(1px)){a{top:0}}", ""}},
      {"widely", {"not in @container or @supports", "@supports (min-width:1px){a{top:0}}", ""}},
      {"widely",
       {"prefixed twins before the property", "a{-webkit-transform:none;-moz-transform:none;transform:none}",
        "a{transform:none}"}},
      {"widely", {"a prefixed twin after it", "a{transform:none;-webkit-transform:none}", ""}},
      {"widely", {"a prefixed twin without the property", "a{-webkit-transform:none}", ""}},
      {"widely", {"only the prefixed one important", "a{-webkit-appearance:none!important;appearance:none}", ""}},
      {"widely",
       {"both important", "a{-webkit-appearance:none!important;appearance:auto!important}",
        "a{appearance:auto!important}"}},
      {"widely", {"a property some target reads only prefixed", "a{-webkit-user-select:none;user-select:none}", ""}},
      {"widely", {"unprefixed only lately", "a{-webkit-backdrop-filter:none;backdrop-filter:none}", ""}},
      {"newly", {"and now", "a{-webkit-backdrop-filter:none;backdrop-filter:none}", "a{backdrop-filter:none}"}},
      {"widely", {"a nested rule between", "a{-webkit-transform:none;&:hover{top:0}transform:none}", ""}},
      {"widely",
       {"inside keyframes", "@keyframes k{to{-webkit-transform:none;transform:none}}",
        "@keyframes k{to{transform:none}}"}},
      {"widely",
       {"prefixed keyframes before their twin", "@-webkit-keyframes k{to{top:0}}@keyframes k{to{top:0}}",
        "@keyframes k{to{top:0}}"}},
      {"widely", {"prefixed keyframes after it", "@keyframes k{to{top:0}}@-webkit-keyframes k{to{top:0}}", ""}},
      {"widely", {"prefixed keyframes of another name", "@-webkit-keyframes j{to{top:0}}@keyframes k{to{top:0}}", ""}},
      {"widely",
       {"prefixed keyframes in another block", "@-webkit-keyframes k{to{top:0}}@media print{@keyframes k{to{top:0}}}",
        ""}},
      // A prefixed name no browser of the target reads, by the data of its
      // property (css.properties.transition: Opera 10.5 to 12.1 under "-o-";
      // css.properties.user-select: Edge 12 to 18 under "-ms-").
      {"widely", {"a name no target browser reads", "a{-o-transition:none;top:0}", "a{top:0}"}},
      {"widely",
       {"without a twin, before one that stays prefixed", "a{-ms-user-select:none;-webkit-user-select:none}",
        "a{-webkit-user-select:none}"}},
      {"2019", {"while an old Edge is aimed at", "a{-ms-user-select:none;top:0}", ""}},
      {"all", {"not for every browser", "a{-o-transition:none;top:0}", ""}},
      {"widely",
       {"a name that some target still reads", "a{display:-webkit-box;-webkit-box-orient:vertical;-webkit-line-clamp:2}",
        ""}},
      {"widely", {"a name the data does not know", "a{-webkit-foo:1;-moz-foo:1}", ""}},
      // A name of a prefix that no browser of the target reads beyond the
      // names listed one by one: "-ms-" in @mdn/browser-compat-data only in
      // Internet Explorer and Edge 12 to 18, but for forced-color-adjust
      // (-ms-high-contrast-adjust) and display:-ms-grid.
      {"widely",
       {"a name of a prefix no target browser reads", "a{-ms-flex-order:1;-ms-flex-pack:center;-webkit-foo:1}",
        "a{-webkit-foo:1}"}},
      {"2019", {"while an old Edge is aimed at", "a{-ms-flex-order:1}", ""}},
      {"widely", {"a listed name of it that some target reads", "a{display:-ms-grid}", ""}},
      {"widely", {"a keyword of it", "a{display:-ms-foo;cursor:-ms-grab;top:0}", "a{top:0}"}},
      {"widely", {"but not where names are the author's own", "a{animation-name:-ms-fade;font-family:-ms-x}", ""}},
      {"widely",
       {"a filter of old Internet Explorer", "a{-ms-filter:\"progid:DXImageTransform.Microsoft.Alpha(Opacity=50)\"}",
        ""}},
      {"widely",
       {"a selector of it", ":-ms-input-placeholder{color:red}a::-ms-clear{top:0}b{top:0}", "b{top:0}"}},
      {"widely", {"in a forgiving list", ":is(:-ms-input-placeholder,a){color:red}", ""}},
      {"widely", {"nested in a style rule", "a{top:0;&:-ms-input-placeholder{color:red}}", ""}},
      {"widely", {"a prefix some target reads", "::-moz-selection{color:red}", ""}},
      {"widely", {"an at-rule of it", "@-ms-viewport{width:device-width}b{top:0}", "b{top:0}"}},
      {"2019", {"while an old Edge is aimed at", ":-ms-input-placeholder{color:red}@-ms-viewport{width:auto}", ""}},
      // A keyword all target browsers read unprefixed makes any earlier
      // declaration of its property dead (css.properties.display.flex:
      // Chrome 29, Firefox 20, Safari 9; position.sticky: Chrome 56,
      // Firefox 32, Safari 13; width.max-content: Chrome 46, Firefox 66,
      // Safari 11).
      {"widely",
       {"a keyword read by all after it",
        "a{display:-webkit-box;display:flex;position:-webkit-sticky;position:sticky;width:-moz-max-content;"
        "width:max-content}",
        "a{display:flex;position:sticky;width:max-content}"}},
      {"widely", {"the earlier one important", "a{display:-webkit-box!important;display:flex}", ""}},
      {"widely", {"a nested rule between", "a{display:-webkit-box;&:hover{top:0}display:flex}", ""}},
      {"widely", {"a keyword some target reads only lately", "a{display:block;display:grid-lanes}", ""}},
      {"2015", {"before all browsers read it", "a{position:-webkit-sticky;position:sticky}", ""}},
      {"all", {"not for every browser", "a{display:-webkit-box;display:flex}", ""}},
      // The old flexible box: its properties act on nothing once no box of
      // the sheet is one.
      {"widely",
       {"old box properties of a box that is flex now",
        "a{display:-webkit-box;display:flex;-webkit-box-pack:center;justify-content:center}b{-webkit-box-flex:1}",
        "a{display:flex;justify-content:center}"}},
      {"widely",
       {"while another rule keeps an old box", "a{-webkit-box-flex:1}b{display:-webkit-inline-box}", ""}},
      {"widely", {"or may through var()", "a{-webkit-box-flex:1}b{display:var(--d)}", ""}},
      {"widely", {"or a custom property names one", "a{-webkit-box-flex:1;--d:-webkit-box}", ""}},
      {"widely", {"names that only begin alike", "a{-webkit-box-shadow:none;-webkit-box-sizing:border-box}", ""}},
      {"all", {"not for every browser", "a{display:-webkit-box;display:flex;-webkit-box-flex:1}", ""}},
      {"widely",
       {"a rule or group left empty goes",
        "@media print{b{-webkit-box-flex:1}}@supports (x:y){c{-webkit-box-flex:1}d{top:0}}@layer l{e{-webkit-box-pack:end}}",
        "@supports (x:y){d{top:0}}@layer l{}"}},
      // A prefixed function before its twin that all target browsers read
      // (css.types.gradient.linear-gradient: Chrome 26, Firefox 16, Safari
      // 7); the old "-webkit-gradient()" is the twin of both gradients.
      {"widely",
       {"a prefixed function before its twin",
        "a{background-image:-webkit-linear-gradient(top,#fff,#000);background-image:-webkit-gradient(linear,left "
        "top,left bottom,from(#fff),to(#000));background-image:linear-gradient(#fff,#000)}",
        "a{background-image:linear-gradient(#fff,#000)}"}},
      {"widely",
       {"the twin under another property",
        "a{background-image:-webkit-linear-gradient(top,#fff,#000);background:linear-gradient(#fff,#000)}", ""}},
      {"widely",
       {"the twin beside var()",
        "a{background-image:-webkit-linear-gradient(top,#fff,#000);background-image:linear-gradient(var(--a),#000)}",
        ""}},
      {"widely",
       {"only the prefixed one important",
        "a{background-image:-webkit-linear-gradient(top,#fff,#000)!important;background-image:linear-gradient(#fff,#000)}",
        ""}},
      {"all",
       {"not for every browser",
        "a{background-image:-webkit-linear-gradient(top,#fff,#000);background-image:linear-gradient(#fff,#000)}", ""}},
      // An earlier transition whose items all have the shape of the later
      // one's, with a prefixed property as its twin that every target
      // browser reads unprefixed (css.properties.transform: Chrome 36,
      // Firefox 16, Safari 9): any word is a property name in a transition,
      // so the later one is read wherever the earlier is, and wins.
      {"widely",
       {"an earlier transition of a prefixed property",
        "a{transition:-webkit-transform .15s linear;transition:transform .15s linear,-webkit-transform .15s linear}",
        "a{transition:transform .15s linear}"}},
      {"widely",
       {"of several items", "a{transition:color 1s,-webkit-box-shadow 1s;transition:box-shadow 2s}",
        "a{transition:box-shadow 2s}"}},
      {"widely",
       {"a later item of a shape the earlier lacks", "a{transition:-webkit-transform .15s;transition:transform .15s ease}",
        ""}},
      {"widely", {"a twin some target reads only prefixed", "a{transition:-webkit-user-select 1s;transition:user-select 1s}", ""}},
      {"widely",
       {"the earlier one important", "a{transition:-webkit-transform .15s!important;transition:transform .15s}", ""}},
      {"all", {"not for every browser", "a{transition:-webkit-transform .15s;transition:transform .15s}", ""}},
      {"widely", {"a custom property that looks prefixed", "a{--o-transition:none;top:0}", ""}},
      // Prefixed values by the data of the function or keyword
      // (css.types.gradient.linear-gradient: "-o-" in Opera 11.1 to 12.1;
      // css.properties.display.flex: "-ms-flexbox" in Internet Explorer 10).
      {"widely",
       {"a function no target browser reads",
        "a{background-image:-o-linear-gradient(top,#fff,#000);background-image:linear-gradient(#fff,#000)}",
        "a{background-image:linear-gradient(#fff,#000)}"}},
      {"widely", {"deep inside the value", "a{background:url(x.png),-o-linear-gradient(top,#fff,#000);top:0}", "a{top:0}"}},
      {"widely", {"a keyword no target browser reads", "a{display:-ms-flexbox;display:flex}", "a{display:flex}"}},
      {"widely", {"a function some target reads", "a{background:-webkit-linear-gradient(top,#fff,#000)}", ""}},
      {"widely", {"a keyword some target reads", "a{display:-webkit-box}", ""}},
      {"widely", {"the keyword under another property", "a{animation-name:-ms-flexbox}", ""}},
      {"widely", {"beside var()", "a{background:var(--x,-o-linear-gradient(#fff,#000))}", ""}},
      {"all", {"prefixed values for every browser", "a{display:-ms-flexbox;display:flex}", ""}},
      {"all", {"prefixed keyframes for every browser", "@-webkit-keyframes k{to{top:0}}@keyframes k{to{top:0}}", ""}},
      {"all", {"prefixed twins for every browser", "a{-webkit-transform:none;transform:none}", ""}},
      {"all",
       {"no alpha hex for every browser", "a{color:rgba(0,0,0,.5);background:transparent}",
        "a{color:rgba(0,0,0,.5);background:transparent}"}},
      {"all", {"no ranges for every browser", "@media (min-width:40em){a{top:0}}", ""}},
      {"2019", {"alpha hex before the year all browsers read it", "a{color:rgba(0,0,0,.5)}", ""}},
      {"2020", {"and after", "a{color:rgba(0,0,0,.5)}", "a{color:#00000080}"}},
      {"2022", {"ranges before the year all browsers read them", "@media (min-width:40em){a{top:0}}", ""}},
      {"2023", {"and after", "@media (min-width:40em){a{top:0}}", "@media (width>=40em){a{top:0}}"}},
      {"2999",
       {"a year after the data: its last year", "@media (min-width:40em){a{top:0}}", "@media (width>=40em){a{top:0}}"}},
      {"1999", {"a year before any: every browser", "a{color:rgba(0,0,0,.5)}", ""}},
      // Transform functions in 2D where the third dimension is void: every
      // target browser reads both forms (css.properties.transform, 3D
      // functions: Chrome 36, Firefox 16, Safari 9) and they make the same
      // matrix; Opera 12 read "transform" in 2D only, so not for every browser.
      {"widely",
       {"3D that stays in the plane",
        "a{transform:translate3d(0,-30px,0) scale3d(1.1,1.1,1)}b{-webkit-transform:translate3d(1px,2px,0px)}",
        "a{transform:translateY(-30px)scale(1.1)}b{-webkit-transform:translate(1px,2px)}"}},
      {"widely",
       {"one axis, a zero angle",
        "a{transform:translateX(10%) translate(5px,0) scale(2,1) scale(1,.5) rotate(0deg) skew(0turn,10deg)}",
        "a{transform:translate(10%)translate(5px)scaleX(2)scaleY(.5)rotate(0)skew(0,10deg)}"}},
      {"widely", {"only depth", "a{transform:translate3d(0,0,5px)}", "a{transform:translateZ(5px)}"}},
      {"widely",
       {"a turn about the z axis", "a{transform:rotate3d(0,0,1,-3deg) rotate3d(0,0,2,0deg)}",
        "a{transform:rotate(-3deg)rotate(0)}"}},
      {"widely",
       {"a turn about another axis", "a{transform:rotate3d(0,1,1,5deg) rotate3d(0,0,-1,5deg) rotate3d(0,0,0,5deg)}",
        "a{transform:rotate3d(0,1,1,5deg)rotate3d(0,0,-1,5deg)rotate3d(0,0,0,5deg)}"}},
      {"widely",
       {"depth, a percentage depth, calc(), var(), unequal scales",
        "a{transform:translate3d(1px,0,5px)}b{transform:translate3d(1px,0,5%)}c{transform:translateX(calc(1px + "
        "1em))}d{transform:translate3d(var(--x),0,0)}e{transform:scale3d(1,2,3) scale(2,3)}",
        "a{transform:translate3d(1px,0,5px)}b{transform:translate3d(1px,0,5%)}c{transform:translateX(calc(1px + "
        "1em))}d{transform:translate3d(var(--x),0,0)}e{transform:scale3d(1,2,3)scale(2,3)}"}},
      {"widely",
       {"values no browser takes stay as written",
        "a{transform:translateX(5)}b{transform:rotate(5px)}c{transform:scale(1px)}d{transform:rotate(0px)}", ""}},
      {"widely", {"functions of other properties", "a{filter:blur(0px) brightness(1)}", "a{filter:blur(0px)brightness(1)}"}},
      {"all", {"not for every browser", "a{transform:translate3d(0,-30px,0) rotate(0deg)}", ""}},
      // Tokens that end in ")" end there: nothing after them runs into them.
      // url() and family names unquoted as CSS 2.1 reads them; for today's
      // browsers only, so that old parsers see the sheet as written.
      {"widely",
       {"no blank after a function or url()",
        "a{background:url(a.png) no-repeat,linear-gradient(#fff,#000) 0 0;box-shadow:0 0 1px rgba(0,0,0,.5) inset}",
        "a{background:url(a.png)no-repeat,linear-gradient(#fff,#000)0 0;box-shadow:0 0 1px #00000080 inset}"}},
      {"widely", {"after an unquoted url()", "a{background:url(a.png) no-repeat}", "a{background:url(a.png)no-repeat}"}},
      {"widely",
       {"but inside calc() and beside var()",
        "a{width:calc(min(1px,2px) + 1px);margin:var(--a) auto;border:1px solid rgb(var(--c))}", ""}},
      {"widely",
       {"url() unquoted", "a{background:url(\"a/b.png?x=1#y\");cursor:url('c.cur'),auto}",
        "a{background:url(a/b.png?x=1#y);cursor:url(c.cur),auto}"}},
      {"widely",
       {"url() with a blank, a quote, a bracket or an escape", "a{background:url(\"a b.png\")}b{background:url(\"a'b\")}"
        "c{background:url(\"a(b).png\")}d{background:url(\"a\\62.png\")}e{background:url(\"\")}",
        ""}},
      {"widely",
       {"family names unquoted", "a{font-family:\"Helvetica Neue\",'Segoe UI',Arial,sans-serif}",
        "a{font-family:Helvetica Neue,Segoe UI,Arial,sans-serif}"}},
      {"widely",
       {"family names that must stay quoted",
        "a{font-family:\"serif\",\"My inherit\",\"Font Awesome 7 Free\",\"a  b\",\"-1a\",\"a.b\",\"-apple-system\",\"BlinkMacSystemFont\"}",
        ""}},
      {"widely", {"not in other properties", "a{content:\"Arial\";quotes:\"a\" \"b\"}", ""}},
      {"widely",
       {"a universal selector that selects nothing more",
        "*:before,* .a,a>*[b],:not(*.c),*#d{top:0}", ":before,* .a,a>[b],:not(.c),#d{top:0}"}},
      {"widely", {"alone, or with a namespace", "*,a *,ns|*:hover,*|*.a{top:0}", ""}},
      {"widely", {"in a sheet that declares a namespace", "@namespace url(x);:not(*.a){top:0}", ""}},
      {"widely", {"before :host, which a bare pseudo-class matches", "*:host,*:host(.a),*:HOST-context(b){top:0}", ""}},
      {"all", {"not for every browser", "*:before{top:0}", ""}},
      {"all", {"not for every browser", "a{background:url(\"a.png\") no-repeat;font-family:\"Segoe UI\"}", ""}},
      // An item of a transition for a property no target browser reads
      // (css.properties.transform: "-o-" in Opera 11.5 to 12.1), or for a
      // prefixed name whose twin every target browser reads unprefixed, so
      // that both name one property: the later item wins.
      {"widely",
       {"a transition of a prefixed property",
        "a{transition:transform .3s ease-out,-webkit-transform .3s ease-out,-o-transform .3s ease-out}",
        "a{transition:transform .3s ease-out}"}},
      {"widely",
       {"its twin later, or earlier alike",
        "a{transition:-webkit-box-shadow 1s,opacity 2s,box-shadow 3s}b{transition:box-shadow 1s linear,-webkit-box-shadow 1s linear}",
        "a{transition:opacity 2s,box-shadow 3s}b{transition:box-shadow 1s linear}"}},
      {"widely",
       {"the twin earlier with another timing", "a{transition:transform 1s,-webkit-transform 2s}", ""}},
      {"widely",
       {"no twin, a twin some target reads prefixed, the only item",
        "a{transition:-webkit-transform 1s,opacity 1s}b{transition:-webkit-user-select 1s,user-select 1s}"
        "c{transition:-o-transform 1s}",
        ""}},
      {"widely", {"not in transition-property", "a{transition-property:transform,-o-transform}", ""}},
      {"all", {"not for every browser", "a{transition:transform 1s,-o-transform 1s}", ""}},
  };
  for (const auto& tc : cases) CheckFor(tc.target, o, tc.c);
}

// Transform and perspective origins: keywords as the offsets they stand for,
// a centred axis left out, for every browser.
TEST(Optimize, Origins) {
  // An origin of one value leaves the other axis centred, and a lone length or percentage is the
  // horizontal one. So "left center" can be "0", but "center bottom" can only be "bottom": as
  // "100%" it would be read as the right edge.
  Options o = Compact();
  o.MinimizeShort = true;
  // left and top are 0, center is 50%, right and bottom are 100%. Two keywords may come in either
  // order, offsets only horizontal first, so "top left" is put in order before it is replaced. A
  // lone "top" stays, because "50% 0" is longer. With a depth both axes must be written, hence "0
  // 0 5px". An invalid pair such as "left right" must stay invalid, and for background-position a
  // single value is not shortened here at all.
  const Case cases[] = {
      {"keywords as offsets", "a{transform-origin:left bottom;perspective-origin:right top}",
       "a{transform-origin:0 100%;perspective-origin:100% 0}"},
      {"a centred vertical axis left out", "a{transform-origin:left center}", "a{transform-origin:0}"},
      {"a centred horizontal axis left out", "a{transform-origin:center bottom}", "a{transform-origin:bottom}"},
      {"keywords the other way round", "a{transform-origin:top left}", "a{transform-origin:0 0}"},
      {"one keyword", "a{transform-origin:center;perspective-origin:top}",
       "a{transform-origin:50%;perspective-origin:top}"},
      {"percentages and lengths", "a{transform-origin:50% 50%;perspective-origin:10px 0%}",
       "a{transform-origin:50%;perspective-origin:10px 0}"},
      {"a length beside a keyword", "a{transform-origin:right 2px}", "a{transform-origin:100% 2px}"},
      {"a depth", "a{transform-origin:left top 5px}", "a{transform-origin:0 0 5px}"},
      {"in capitals", "a{transform-origin:LEFT Bottom}", "a{transform-origin:0 100%}"},
      {"the shortest form as it is", "a{transform-origin:0 0}", ""},
      {"keywords out of place", "a{transform-origin:top 10px;perspective-origin:left right}", ""},
      {"a depth as a percentage or on perspective-origin",
       "a{transform-origin:0 0 10%;perspective-origin:0 0 1px}", ""},
      {"a number that is no length", "a{transform-origin:1 2}", ""},
      {"calc() and var()", "a{transform-origin:calc(1px + 1%) top;perspective-origin:var(--o) top}", ""},
      {"other properties", "a{background-position:left center;object-position:center top}", ""},
  };
  for (const auto& c : cases) Check(o, c);
}

// A percentage with more digits than the 32-bit float a browser keeps, as
// the shortest that gives the same float, of itself and of it divided by
// 100 (Blink and WebKit keep the one, Gecko the other).
TEST(Optimize, FloatPercentages) {
  // The number of digits kept is not fixed: 33.333333% has eight, 16.6666667% has nine. Near 33
  // neighbouring floats are about .0000038 apart. Cutting to eight digits moves the value by
  // .0000003 and gives the same float; one digit fewer moves it by .0000033 and gives the
  // neighbour. The value divided by 100 has to pass the same test.
  Options o = Compact();
  o.MinimizeShort = true;
  // "12.5000000001%" shows the shortest form can be far shorter than eight digits. Only
  // percentages standing on their own are changed: in calc() and gradients the browser goes on
  // computing with the value, lengths and plain numbers are not covered by this rule, and beside
  // var() or in a custom property the digits stay as written.
  const Case cases[] = {
      {"the digits a float keeps", "a{width:33.3333333333%;margin-left:-16.6666666667%;flex:0 0 91.6666666667%}",
       "a{width:33.333333%;margin-left:-16.6666667%;flex:0 0 91.666667%}"},
      {"a tail of noise", "a{width:12.5000000001%}", "a{width:12.5%}"},
      {"eight digits as they are", "a{width:8.3333333%;top:.12345678%}", ""},
      {"inside a function", "a{width:calc(33.3333333333% - 1px);background:linear-gradient(red 33.3333333333%,blue)}",
       ""},
      {"lengths and numbers", "a{width:33.3333333333px;line-height:1.4285714286}", ""},
      {"beside var()", "a{margin:var(--m) 33.3333333333%}", ""},
      {"a custom property", "a{--w:33.3333333333%}", ""},
  };
  for (const auto& c : cases) Check(o, c);
}

// What Compress leaves as written, whatever it aims at: comments marked to
// stay, escapes, the values of custom properties (scripts read them) and the
// tokens of the filters only old Internet Explorer reads.
TEST(Optimize, KeptAsWritten) {
  // Many options are on at once, since the point is that none of them touches these texts. A value
  // that must stay is only proven to stay if the option that would like to change it is running:
  // the colour format against "#FF0000" in a custom property, number shortening against "0.50px",
  // joining and duplicate removal against names that differ in case.
  Options o = Compact();
  o.MinimizeShort = true;
  o.RemDupProperty = true;
  o.CombineRules = true;
  o.ShortMargin = o.ShortPadding = o.ShortBorder = o.ShortBackground = o.ShortFont = true;
  o.ColorFormat = cssformat::ColorFormat::HexShort;
  o.KeepComments = false;
  // Of a custom property only the blanks around the value go, while those inside stay, so
  // "rgba(255, 0, 0, 1.0)" is not closed up. Its name is compared with case: "--x" and "--X" are
  // two properties, while a second "--x" replaces the first. A value that starts with "progid:",
  // in either case, keeps its tokens; the filter declaration after it is an ordinary one again,
  // and "0.50" becomes ".5".
  const Case cases[] = {
      {"a comment marked to stay", "/*! licence */a{top:0}b{top:0}", "/*! licence */a,b{top:0}"},
      {"and one inside a rule", "a{/*! keep */color:#ff0000}", "a{/*! keep */color:#f00}"},
      {"escapes in a selector", ".\\31 0,.a\\:b{top:0}", ""},
      {"escapes in a string", "a{content:\"\\2014 \\00A0\"}", ""},
      {"an escaped name", "a{c\\olor:#ff0000}", ""},
      {"a custom property", "a{--c:  rgba(255, 0, 0, 1.0) ;--n:0.50px;--z:0px}", "a{--c:rgba(255, 0, 0, 1.0);--n:0.50px;--z:0px}"},
      {"its case", "a{--Main-Color:#FF0000}", ""},
      {"a block in its value", "a{--x:{ a : b }}", ""},
      {"the same name twice", "a{--x:1;--x:2}", "a{--x:2}"},
      {"and written alike but in case", "a{--x:1;--X:1}", ""},
      // Its tokens stay as they are; only blanks go, as anywhere.
      {"a filter of old Internet Explorer",
       "a{filter:progid:DXImageTransform.Microsoft.gradient( startColorstr='#80000000', endColorstr=#FF0000 ,GradientType=0 )}",
       "a{filter:progid:DXImageTransform.Microsoft.gradient(startColorstr='#80000000',endColorstr=#FF0000,GradientType=0)}"},
      {"in other case", "a{filter:PROGID:DXImageTransform.Microsoft.Alpha(Opacity=80,Color=#FFFFFF)}", ""},
      {"with an old prefix", "a{-ms-filter:\"progid:DXImageTransform.Microsoft.Alpha(Opacity=50)\"}", ""},
      {"the next filter as usual", "a{filter:progid:X.Y(color=#FFFFFF);filter:opacity(0.50)}",
       "a{filter:progid:X.Y(color=#FFFFFF);filter:opacity(.5)}"},
  };
  // Each case has one expected text for both targets, the widest and a recent one. Anything that
  // depends on the target has no place in this table: a half-transparent "rgba(0,0,0,.5)", for
  // instance, would become "#00000080" for "widely" and stay for "all".
  for (const char* target : {"all", "widely"}) {
    for (const auto& c : cases) CheckFor(target, o, c);
  }
}

// Selectors are sorted within one list only. There the order means nothing to a browser, whereas
// the order of rules decides between selectors of equal weight and is left alone. The selectors of
// keyframes are not sorted under either setting.
TEST(Optimize, SelectorOrder) {
  Options byType = Compact();
  byType.SelectorOrder = cssformat::SelectorOrder::ByType;
  // The kinds come as type, universal, class, id and attribute selector. Within a kind the written
  // order is kept, which is why b stays ahead of a.
  Check(byType, {"by type", "#i,b,.c,a,[x],*{color:red}", "b,a,*,.c,#i,[x]{color:red}"});
  Check(byType, {"keyframe selectors stay", "@keyframes k{to,from{opacity:0}}", ""});
  Options alphabetical = Compact();
  alphabetical.SelectorOrder = cssformat::SelectorOrder::ByName;
  // Plain comparison by character: "." comes before the letters, so ".c" leads, and "a" comes
  // before "a:hover" because it is its beginning.
  Check(alphabetical, {"alphabetical", "b,a:hover,.c,a{color:red}", ".c,a,a:hover,b{color:red}"});
  Check(alphabetical, {"keyframe selectors stay", "@keyframes k{to,from{opacity:0}}", ""});
  // Only commas at the outer level separate selectors. Splitting at the one inside ":is(c,a)"
  // would tear the selector into two broken pieces. The last two cases hold the same for braces
  // inside brackets and for a closing bracket of another kind, which must not end the level it
  // stands in.
  Check(alphabetical, {"commas inside a selector", "b,:is(c,a){color:red}", ":is(c,a),b{color:red}"});
  Check(alphabetical, {"the order of rules stays", "b{color:red}a{color:blue}", ""});
  Check(alphabetical, {"a comma inside braces inside brackets", "b,[{x],a}]{color:red}", "[{x],a}],b{color:red}"});
  Check(alphabetical, {"a stray bracket inside an attribute selector", "b,[x=) c,a]{color:red}", "[x=) c,a],b{color:red}"});
}

// Declarations move only past those they do not overlap with. For
// "margin-top:1px;color:red;margin:0" color may go to the front, but margin-top has to stay ahead
// of margin although its name sorts after it: behind it, the top margin would be 1px instead of 0.
// Prefixed and standard forms of a property are bound to each other in the same way.
TEST(Optimize, PropOrder) {
  Options o = Compact();
  o.PropOrder = cssformat::PropOrder::ByName;
  // Where it cannot be told which property a name stands for, the whole block keeps its order:
  // "*zoom" is such a name, and "--\61" is "--a" written with an escape, so swapping the two would
  // change which value wins. A nested rule divides the block, and each part is sorted for itself:
  // z-index stays ahead of "&:hover", while color and background behind it change places.
  const Case cases[] = {
      {"ascending", "a{z-index:1;color:red;background:blue}", "a{background:blue;color:red;z-index:1}"},
      {"a longhand does not pass its shorthand", "a{margin-top:1px;color:red;margin:0}",
       "a{color:red;margin-top:1px;margin:0}"},
      {"prefixed and standard forms keep their order", "a{transform:none;-webkit-transform:none}", ""},
      {"custom properties sort by name", "a{--b:1;--a:2}", "a{--a:2;--b:1}"},
      {"a hack blocks every move", "a{width:1px;*zoom:1;color:red}", ""},
      {"an escaped custom property name blocks every move", "a{--a:1;--\\61:2}", ""},
      {"nested rules hold their place", "a{z-index:1;&:hover{color:red}color:red;background:none}",
       "a{z-index:1;&:hover{color:red}background:none;color:red}"},
  };
  for (const auto& c : cases) Check(o, c);
}

}  // namespace
