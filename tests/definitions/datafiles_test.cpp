#include "definitions/datafiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace stylora {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;
using Sections = std::vector<std::pair<std::string, Lines>>;

Sections SectionsOf(const TMemDataFile& file) {
  Sections result;
  for (const DataSection& s : file.Sections()) result.emplace_back(s.name, s.lines);
  return result;
}

TMemDataFile FromLines(const Lines& lines) {
  TMemDataFile file;
  file.FromLines(lines);
  return file;
}

Lines SectionLines(const TMemDataFile& file, const std::string& section) {
  Lines lines{"stale"};
  file.GetSectionLines(section, lines);
  return lines;
}

std::tm Tm(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return tm;
}

TEST(DataFileParse, FromLinesKeepsEverythingButCommentsBlanksAndHeaders) {
  struct Case {
    const char* name;
    Lines lines;
    Sections expected;
  };
  const Case cases[] = {
      {"lines before the first header are dropped",
       {"k=1", "plain", "[a]", "x=1"},
       {{"a", {"x=1"}}}},
      {"comments and empty lines are dropped, a comment not in column 1 is kept",
       {"[a]", ";c", "", "x=1", " ;kept", ";[b]"},
       {{"a", {"x=1", " ;kept"}}}},
      {"spaces, inner brackets and repeated keys are kept verbatim",
       {"[a]", "  a = 1 ", "b=[c];d", "b=2", "x[y]"},
       {{"a", {"  a = 1 ", "b=[c];d", "b=2", "x[y]"}}}},
      {"a header needs a bracket at both ends",
       {"[a]", "[b", "c]", " [d]", "[e] ", "[", "]"},
       {{"a", {"[b", "c]", " [d]", "[e] ", "[", "]"}}}},
      {"a header name is taken as it is",
       {"[]", "x", "[ b ]", "[[c]]", "[d]e]"},
       {{"", {"x"}}, {" b ", {}}, {"[c]", {}}, {"d]e", {}}}},
      {"a repeated header gives a second section",
       {"[A]", "x=1", "[b]", "[a]", "x=2"},
       {{"A", {"x=1"}}, {"b", {}}, {"a", {"x=2"}}}},
      {"no header, no sections", {"x=1", ";c"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SectionsOf(FromLines(c.lines)), c.expected) << c.name;
  }
}

TEST(DataFileParse, FromLinesReplacesEarlierSections) {
  TMemDataFile file = FromLines({"[old]", "x=1"});
  file.FromLines({"[new]", "y=2"});
  EXPECT_EQ(SectionsOf(file), (Sections{{"new", {"y=2"}}}));
}

TEST(DataFileParse, ToLinesGivesHeaderLinesAndOneBlankPerSection) {
  TMemDataFile file = FromLines({"[a]", "x=1", "plain", "[b]", "[]", " y = 2"});
  Lines lines{"stale"};
  file.ToLines(lines);
  EXPECT_EQ(lines, (Lines{"[a]", "x=1", "plain", "", "[b]", "", "[]", " y = 2", ""}));

  const Sections before = SectionsOf(file);
  file.FromLines(lines);
  EXPECT_EQ(SectionsOf(file), before);
}

TEST(DataFileParse, LargeInputIsReadWhole) {
  constexpr int kCount = 100000;
  Lines lines;
  for (int i = 0; i < kCount; ++i) {
    lines.push_back("[s" + std::to_string(i) + "]");
    lines.push_back("k=" + std::to_string(i));
  }
  lines.push_back("[big]");
  for (int i = 0; i < kCount; ++i) lines.push_back("line");
  lines.push_back(std::string(1 << 20, 'x') + "=" + "\0\xff"s);

  const TMemDataFile file = FromLines(lines);
  EXPECT_EQ(file.Sections().size(), static_cast<size_t>(kCount + 1));
  EXPECT_EQ(file.GetInteger("S99999", "K", -1), 99999);
  EXPECT_EQ(SectionLines(file, "big").size(), static_cast<size_t>(kCount + 1));
  EXPECT_EQ(file.GetString("big", std::string(1 << 20, 'X'), "-"), "\0\xff"s);
}

// One section read as key=value lines; a second [Main] further down that no
// look-up may reach.
class DataFileLookup : public testing::Test {
 protected:
  const TMemDataFile file_ = FromLines({
      "[Main]",
      "a = 1",
      "b=2",
      "c=",
      "d==x",
      "plain",
      "b=3",
      "e=  spaced  ",
      "[List]",
      "first",
      "k=v",
      "; comment",
      "last",
      "[main]",
      "z=9",
  });
};

TEST_F(DataFileLookup, GetStringMatchesKeyBeforeFirstEqualsIgnoringCase) {
  struct Case {
    const char* name;
    const char* section;
    const char* key;
    std::string expected;
  };
  const Case cases[] = {
      {"spaces around = belong to key and value", "Main", "a ", " 1"},
      {"the bare key misses a spaced line", "Main", "a", "<default>"},
      {"key in another letter case", "Main", "B", "2"},
      {"section in another letter case", "MAIN", "b", "2"},
      {"a repeated key gives its first value", "Main", "b", "2"},
      {"nothing after = is an empty value", "Main", "c", ""},
      {"the value starts after the first =", "Main", "d", "=x"},
      {"the value is not trimmed", "Main", "e", "  spaced  "},
      {"a line without = has the empty key and value", "Main", "", ""},
      {"the second section of a name is unreachable", "Main", "z", "<default>"},
      {"unknown key", "Main", "q", "<default>"},
      {"unknown section", "Other", "b", "<default>"},
      {"a key=value line in a list section", "List", "K", "v"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_.GetString(c.section, c.key, "<default>"), c.expected) << c.name;
  }
}

TEST_F(DataFileLookup, HasKeyAgreesWithGetString) {
  struct Case {
    const char* name;
    const char* section;
    const char* key;
    bool expected;
  };
  const Case cases[] = {
      {"present", "Main", "b", true},
      {"letter case ignored", "mAIN", "D", true},
      {"spaced key is not the bare key", "Main", "a", false},
      {"spaced key", "Main", "a ", true},
      {"only in the second section of the name", "Main", "z", false},
      {"plain lines have the empty key", "List", "", true},
      {"unknown section", "Other", "b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_.HasKey(c.section, c.key), c.expected) << c.name;
    EXPECT_EQ(file_.GetString(c.section, c.key, "<default>") != "<default>", c.expected) << c.name;
  }
}

TEST_F(DataFileLookup, SectionListsClearTheirOutputFirst) {
  EXPECT_EQ(SectionLines(file_, "list"), (Lines{"first", "k=v", "last"}));
  EXPECT_EQ(SectionLines(file_, "main"),
            (Lines{"a = 1", "b=2", "c=", "d==x", "plain", "b=3", "e=  spaced  "}));
  EXPECT_EQ(SectionLines(file_, "Other"), Lines{});

  Lines keys{"stale"};
  file_.GetSectionKeys("Main", keys);
  EXPECT_EQ(keys, (Lines{"a ", "b", "c", "d", "", "b", "e"}));
  file_.GetSectionKeys("Other", keys);
  EXPECT_EQ(keys, Lines{});

  Lines names{"stale"};
  file_.GetSectionNames(names);
  EXPECT_EQ(names, (Lines{"Main", "List", "main"}));
}

TEST(DataFileTyped, GetIntegerReadsDecimalOrHexOrGivesDefault) {
  struct Case {
    const char* name;
    const char* text;
    int expected;
  };
  constexpr int kDefault = -77;
  const Case cases[] = {
      {"decimal", "42", 42},
      {"negative", "-42", -42},
      {"plus sign", "+7", 7},
      {"hex", "0x1F", 31},
      {"hex with capital X and lower digits", "0X1f", 31},
      {"hex zero", "0x0", 0},
      {"largest int", "2147483647", INT_MAX},
      {"smallest int", "-2147483648", INT_MIN},
      {"largest int in hex", "0x7FFFFFFF", INT_MAX},
      {"past int", "2147483648", kDefault},
      {"below int", "-2147483649", kDefault},
      {"hex past int", "0x80000000", kDefault},
      {"trailing letters", "12ab", kDefault},
      {"0x alone is not hex", "0x", kDefault},
      {"sign inside hex", "0x-1", kDefault},
      {"plus inside hex", "0x+1", kDefault},
      {"two prefixes", "0x0x1", kDefault},
      {"non-hex digit", "0x1G", kDefault},
      {"two signs", "+-1", kDefault},
      {"sign alone", "-", kDefault},
      {"leading space", " 1", kDefault},
      {"trailing space", "1 ", kDefault},
      {"decimal point", "1.0", kDefault},
      {"empty", "", kDefault},
  };
  TMemDataFile file;
  for (const Case& c : cases) {
    file.PutString("n", "v", c.text);
    EXPECT_EQ(file.GetInteger("n", "v", kDefault), c.expected) << c.name;
  }
  EXPECT_EQ(file.GetInteger("n", "missing", kDefault), kDefault);
}

TEST(DataFileTyped, GetBooleanIsIntegerNotZero) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: the key is missing
    bool when_default_false;
    bool when_default_true;
  };
  const Case cases[] = {
      {"zero", "0", false, false},
      {"one", "1", true, true},
      {"any other integer", "-2", true, true},
      {"hex", "0x10", true, true},
      {"hex zero", "0x0", false, false},
      {"words are unreadable", "true", false, true},
      {"empty", "", false, true},
      {"missing", nullptr, false, true},
  };
  for (const Case& c : cases) {
    TMemDataFile file;
    if (c.text) file.PutString("s", "b", c.text);
    EXPECT_EQ(file.GetBoolean("s", "b", false), c.when_default_false) << c.name;
    EXPECT_EQ(file.GetBoolean("s", "b", true), c.when_default_true) << c.name;
  }
}

TEST(DataFileTyped, IntegersAndBooleansRoundTrip) {
  TMemDataFile file;
  for (int value : {0, -1, 12345, INT_MAX, INT_MIN}) {
    file.PutInteger("s", "i", value);
    EXPECT_EQ(file.GetInteger("s", "i", 99), value) << value;
  }
  for (bool value : {false, true}) {
    file.PutBoolean("s", "b", value);
    EXPECT_EQ(file.GetString("s", "b", ""), value ? "1" : "0");
    EXPECT_EQ(file.GetBoolean("s", "b", !value), value);
  }
}

TEST(DataFileTyped, FloatsRoundTripExactly) {
  TMemDataFile file;
  for (double value : {0.0, 0.1, -2.5, 1.0 / 3.0, 1234567.890625, 1e300, -1e-300}) {
    file.PutFloat("s", "f", value);
    EXPECT_EQ(file.GetFloat("s", "f", 99.0), value) << file.GetString("s", "f", "");
  }
}

TEST(DataFileTyped, UnreadableFloatsGiveDefault) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"word", "abc"},           {"trailing letter", "1.5x"},
      {"leading space", " 1.5"}, {"trailing space", "1.5 "},
      {"out of range", "1e999"}, {"empty", ""},
  };
  TMemDataFile file;
  for (const Case& c : cases) {
    file.PutString("s", "f", c.text);
    EXPECT_EQ(file.GetFloat("s", "f", -8.25), -8.25) << c.name;
  }
}

TEST(DataFileTyped, DatesAndTimesRoundTrip) {
  TMemDataFile file;
  const std::tm none = Tm(1999, 1, 1, 0, 0, 0);
  for (const std::tm& value : {Tm(2024, 2, 29, 13, 5, 9), Tm(2001, 12, 31, 0, 0, 0)}) {
    file.PutDate("s", "d", value);
    const std::tm date = file.GetDate("s", "d", none);
    EXPECT_EQ(date.tm_year, value.tm_year) << file.GetString("s", "d", "");
    EXPECT_EQ(date.tm_mon, value.tm_mon) << file.GetString("s", "d", "");
    EXPECT_EQ(date.tm_mday, value.tm_mday) << file.GetString("s", "d", "");

    file.PutTime("s", "t", value);
    const std::tm time = file.GetTime("s", "t", none);
    EXPECT_EQ(time.tm_hour, value.tm_hour) << file.GetString("s", "t", "");
    EXPECT_EQ(time.tm_min, value.tm_min) << file.GetString("s", "t", "");
    EXPECT_EQ(time.tm_sec, value.tm_sec) << file.GetString("s", "t", "");

    file.PutDateTime("s", "dt", value);
    const std::tm both = file.GetDateTime("s", "dt", none);
    const std::string text = file.GetString("s", "dt", "");
    EXPECT_EQ(both.tm_year, value.tm_year) << text;
    EXPECT_EQ(both.tm_mon, value.tm_mon) << text;
    EXPECT_EQ(both.tm_mday, value.tm_mday) << text;
    EXPECT_EQ(both.tm_hour, value.tm_hour) << text;
    EXPECT_EQ(both.tm_min, value.tm_min) << text;
    EXPECT_EQ(both.tm_sec, value.tm_sec) << text;
  }
}

TEST(DataFileTyped, UnreadableDatesAndTimesGiveDefault) {
  TMemDataFile file;
  file.PutDate("good", "d", Tm(2024, 3, 15, 0, 0, 0));
  file.PutTime("good", "t", Tm(2024, 3, 15, 10, 20, 30));
  file.PutDateTime("good", "dt", Tm(2024, 3, 15, 10, 20, 30));
  // The formatter writes whatever day it is given; the reader must refuse it.
  file.PutDate("bad", "feb31", Tm(2023, 2, 31, 0, 0, 0));
  const std::string date = file.GetString("good", "d", "");
  const std::string time = file.GetString("good", "t", "");
  const std::string both = file.GetString("good", "dt", "");

  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"word", "not a date"},
      {"empty", ""},
      {"trailing text", date + "x"},
      {"leading space", " " + date},
      {"a day the month lacks", file.GetString("bad", "feb31", "")},
  };
  const std::tm none = Tm(1980, 6, 7, 8, 9, 10);
  for (const Case& c : cases) {
    file.PutString("s", "v", c.text);
    EXPECT_EQ(file.GetDate("s", "v", none).tm_year, none.tm_year) << c.name << ": " << c.text;
    EXPECT_EQ(file.GetDateTime("s", "v", none).tm_year, none.tm_year) << c.name << ": " << c.text;
    EXPECT_EQ(file.GetTime("s", "v", none).tm_hour, none.tm_hour) << c.name << ": " << c.text;
  }
  file.PutString("s", "v", time + "x");
  EXPECT_EQ(file.GetTime("s", "v", none).tm_hour, none.tm_hour) << time;
  file.PutString("s", "v", both + "x");
  EXPECT_EQ(file.GetDateTime("s", "v", none).tm_year, none.tm_year) << both;
  EXPECT_EQ(file.GetDate("s", "missing", none).tm_year, none.tm_year);
}

TEST(DataFileEdit, PutStringReplacesFirstKeyOrAppends) {
  struct Case {
    const char* name;
    const char* section;
    const char* key;
    Sections expected;
  };
  const Case cases[] = {
      {"first of repeated keys, any letter case",
       "s",
       "KEY",
       {{"S", {"KEY=new", "key=2", "a = 1", "plain"}}, {"s", {"key=3"}}}},
      {"a spaced key is a different key",
       "S",
       "a",
       {{"S", {"Key=1", "key=2", "a = 1", "plain", "a=new"}}, {"s", {"key=3"}}}},
      {"the empty key replaces the first line without =",
       "S",
       "",
       {{"S", {"Key=1", "key=2", "a = 1", "=new"}}, {"s", {"key=3"}}}},
      {"missing section is added at the end",
       "T",
       "k",
       {{"S", {"Key=1", "key=2", "a = 1", "plain"}}, {"s", {"key=3"}}, {"T", {"k=new"}}}},
  };
  for (const Case& c : cases) {
    TMemDataFile file = FromLines({"[S]", "Key=1", "key=2", "a = 1", "plain", "[s]", "key=3"});
    file.PutString(c.section, c.key, "new");
    EXPECT_EQ(SectionsOf(file), c.expected) << c.name;
  }
}

TEST(DataFileEdit, PutLineReplacesLineWhoseKeyIsTheWholeLine) {
  struct Case {
    const char* name;
    const char* line;
    Lines expected;
  };
  const Case cases[] = {
      {"a bare name replaces its key=value line", "X", {"X", "plain", "=eq", "y=1"}},
      {"a plain line is added again", "plain", {"x=5", "plain", "=eq", "y=1", "plain"}},
      {"a key=value line never matches a key", "y=2", {"x=5", "plain", "=eq", "y=1", "y=2"}},
      {"an empty line replaces the first line without =", "", {"x=5", "", "=eq", "y=1"}},
  };
  for (const Case& c : cases) {
    TMemDataFile file = FromLines({"[s]", "x=5", "plain", "=eq", "y=1"});
    file.PutLine("S", c.line);
    EXPECT_EQ(SectionLines(file, "s"), c.expected) << c.name;
  }

  TMemDataFile file = FromLines({"[s]"});
  file.PutLine("list", "one");
  file.PutLine("LIST", "two");
  EXPECT_EQ(SectionsOf(file), (Sections{{"s", {}}, {"list", {"one", "two"}}}));
}

TEST(DataFileEdit, RemovalsDropOnlyTheFirstMatch) {
  const Lines lines{"[A]", "k=1", "K=2", "[b]", "k=3", "[a]", "k=4"};
  struct Case {
    const char* name;
    void (*edit)(TMemDataFile&);
    Sections expected;
  };
  const Case cases[] = {
      {"first key of first section",
       [](TMemDataFile& f) { f.RemoveKey("a", "K"); },
       {{"A", {"K=2"}}, {"b", {"k=3"}}, {"a", {"k=4"}}}},
      {"unknown key",
       [](TMemDataFile& f) { f.RemoveKey("a", "q"); },
       {{"A", {"k=1", "K=2"}}, {"b", {"k=3"}}, {"a", {"k=4"}}}},
      {"unknown section",
       [](TMemDataFile& f) { f.RemoveKey("c", "k"); },
       {{"A", {"k=1", "K=2"}}, {"b", {"k=3"}}, {"a", {"k=4"}}}},
      {"first section of the name",
       [](TMemDataFile& f) { f.RemoveSection("a"); },
       {{"b", {"k=3"}}, {"a", {"k=4"}}}},
      {"twice reaches the second",
       [](TMemDataFile& f) {
         f.RemoveSection("A");
         f.RemoveSection("A");
       },
       {{"b", {"k=3"}}}},
      {"unknown section is no error",
       [](TMemDataFile& f) { f.RemoveSection("c"); },
       {{"A", {"k=1", "K=2"}}, {"b", {"k=3"}}, {"a", {"k=4"}}}},
  };
  for (const Case& c : cases) {
    TMemDataFile file = FromLines(lines);
    c.edit(file);
    EXPECT_EQ(SectionsOf(file), c.expected) << c.name;
  }
}

TEST(DataFileEdit, AddedSectionStaysUsableWhileOthersComeAndGo) {
  TMemDataFile file;
  std::vector<std::string>& first = file.AddSection("a");
  for (int i = 0; i < 100; ++i) file.AddSection("n" + std::to_string(i));
  file.RemoveSection("n0");
  std::vector<std::string>& second = file.AddSection("A");
  first.push_back("k=1");
  second.push_back("k=2");
  EXPECT_EQ(file.GetString("a", "k", ""), "1");
  EXPECT_EQ(file.Sections().back().lines, Lines{"k=2"});

  file.ClearSections();
  EXPECT_TRUE(file.Sections().empty());
  EXPECT_EQ(file.GetString("a", "k", "<default>"), "<default>");
}

class DataFileOnDisk : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "datafiles-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string WriteFixture(const std::string& name, const std::string& content) const {
    const std::string path = dir_ + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string dir_;
};

TEST_F(DataFileOnDisk, LoadsAnyLineBreakStyle) {
  struct Case {
    const char* name;
    std::string content;
    Sections expected;
  };
  const Case cases[] = {
      {"CR LF", "[a]\r\nk=1\r\n\r\n[b]\r\nx\r\n", {{"a", {"k=1"}}, {"b", {"x"}}}},
      {"CR", "[a]\rk=1\r\r[b]\rx\r", {{"a", {"k=1"}}, {"b", {"x"}}}},
      {"LF", "[a]\nk=1\n\n[b]\nx\n", {{"a", {"k=1"}}, {"b", {"x"}}}},
      {"mixed, no final break", "[a]\nk=1\r\nl=2\rm=3", {{"a", {"k=1", "l=2", "m=3"}}}},
      {"LF CR is two breaks", "[a]\n\rk=1\n\r", {{"a", {"k=1"}}}},
      {"NUL and bytes above 127 are kept", "[a]\nk=\0\xff\xfe\n"s, {{"a", {"k=\0\xff\xfe"s}}}},
      {"empty file", "", {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = WriteFixture("case" + std::to_string(n++) + ".def", c.content);
    const TMemDataFile file(path);
    EXPECT_EQ(file.FileName(), path) << c.name;
    EXPECT_EQ(SectionsOf(file), c.expected) << c.name;
  }
}

TEST_F(DataFileOnDisk, NoFileMeansNoSections) {
  const TMemDataFile missing(dir_ + "missing.def");
  EXPECT_EQ(missing.FileName(), dir_ + "missing.def");
  EXPECT_TRUE(missing.Sections().empty());
  EXPECT_EQ(missing.GetInteger("a", "k", 5), 5);

  const TMemDataFile in_missing_folder(dir_ + "nowhere/x.def");
  EXPECT_TRUE(in_missing_folder.Sections().empty());

  TMemDataFile unnamed;
  EXPECT_TRUE(unnamed.Sections().empty());
  unnamed.PutString("a", "k", "v");
  EXPECT_FALSE(unnamed.StoreFile());
}

TEST_F(DataFileOnDisk, LoadFileStartsAfreshFromTheFile) {
  const std::string path = WriteFixture("a.def", "[a]\nk=1\n");
  TMemDataFile file(path);
  file.PutString("a", "k", "2");
  file.PutString("b", "x", "y");
  file.LoadFile();
  EXPECT_EQ(SectionsOf(file), (Sections{{"a", {"k=1"}}}));

  std::filesystem::remove(path);
  file.LoadFile();
  EXPECT_TRUE(file.Sections().empty());
}

TEST_F(DataFileOnDisk, ReadErrorOfExistingFileIsThrown) {
  std::filesystem::create_directory(dir_ + "folder.def");
  EXPECT_THROW(TMemDataFile(dir_ + "folder.def"), std::system_error);
}

TEST_F(DataFileOnDisk, StoreFileWritesCrLfLinesThatLoadBack) {
  const std::string path = dir_ + "out.def";
  TMemDataFile file(path);
  file.PutString("Colors", "text", "#000");
  file.PutLine("List", " item [1]; x");
  file.AddSection("");
  ASSERT_TRUE(file.StoreFile());
  EXPECT_EQ(Contents(path),
            "[Colors]\r\ntext=#000\r\n\r\n[List]\r\n item [1]; x\r\n\r\n[]\r\n\r\n");

  const TMemDataFile reloaded(path);
  EXPECT_EQ(SectionsOf(reloaded), SectionsOf(file));

  EXPECT_FALSE(TMemDataFile(dir_ + "nowhere/x.def").StoreFile());
}

}  // namespace
}  // namespace stylora
