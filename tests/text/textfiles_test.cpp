/*
 * Checks reading and writing of files, detection of encodings and line breaks, and the user's
 * private temporary folder, all against the real file system. Each fixture test gets a folder of
 * its own, made before it and removed after it. Messages meant for the user are collected by a
 * recording prompter and compared. The tests of temporary files point TMPDIR at the test folder
 * and then put the old value back. Forked children supply what one process cannot: separate runs,
 * and the id of a process that has ended.
 */
#include "text/textfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "text/prompter.h"
#include "text/lines.h"

namespace stylora {
namespace {

// Collects messages instead of showing them. Text and icon are appended together, so the same
// index in both vectors describes one message.
class RecordingPrompter : public Prompter {
 public:
  void ShowMessage(const std::string& text, MessageIcon icon) override {
    messages.push_back(text);
    icons.push_back(icon);
  }
  std::vector<std::string> messages;
  std::vector<MessageIcon> icons;
};

// A fresh folder per test, removed with everything in it afterwards.
class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "textfiles-XXXXXX";
    // mkdtemp writes the real name over the X's in place, so it needs a writable buffer and the
    // name is known only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // The trailing slash lets Path() simply append a name.
    dir_ = pattern + "/";
  }
  void TearDown() override {
    // The chmod comes first because rm cannot empty a folder that an aborted test left read-only.
    const std::string cmd = "chmod -R u+rwx '" + dir_ + "' && rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string Path(const std::string& name) const { return dir_ + name; }
  // Follows links and keeps the permission bits with setuid, setgid and sticky. A failed stat
  // gives 0, which matches none of the expected modes.
  static mode_t Mode(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  std::string dir_;
};

TEST_F(TextFiles, ReadAndWriteKeepEveryByte) {
  std::string raw;
  // 7 shares no factor with 256, so every 256 bytes in a row hold each byte value once, with NUL,
  // CR and LF among them.
  for (int i = 0; i < 70000; ++i) raw += static_cast<char>(i * 7);
  ASSERT_TRUE(WriteFileText(raw, Path("a.css")));
  EXPECT_EQ(ReadFileText(Path("a.css")), raw);
  // Writing nothing over a long file must leave nothing of the old content.
  ASSERT_TRUE(WriteFileText("", Path("a.css")));
  EXPECT_EQ(ReadFileText(Path("a.css")), "");
}

TEST_F(TextFiles, ReadFailures) {
  EXPECT_THROW(ReadFileText(Path("missing.css")), std::system_error);
  EXPECT_THROW(ReadFileText(dir_), std::system_error);  // a folder
  // The same missing file that throws above gives empty text here.
  EXPECT_EQ(TryReadFileText(Path("missing.css")), "");
  EXPECT_EQ(TryReadFileText(""), "");
}

// An endless or huge input is refused, not read until memory runs out.
TEST_F(TextFiles, InputsOverTheLimitAreRefused) {
  // True only for a system_error carrying EFBIG. A read that succeeds or fails with another code
  // gives false, so a refusal for the wrong reason fails the test.
  auto refused = [](const std::string& file, size_t limit) {
    try {
      ReadFileText(file, limit);
    } catch (const std::system_error& e) {
      return e.code().value() == EFBIG;
    }
    return false;
  };
  ASSERT_TRUE(WriteFileText("0123456789", Path("ten.css")));
  // The limit is inclusive: ten bytes pass with 10 and are refused with 9.
  EXPECT_EQ(ReadFileText(Path("ten.css"), 10), "0123456789");
  EXPECT_TRUE(refused(Path("ten.css"), 9));
  // A device has no useful size to look up and this one never ends, so the bytes must be counted
  // while reading.
  EXPECT_TRUE(refused("/dev/zero", size_t{1} << 20));
  // A sparse file past the real limit: refused before it is read.
  const std::string huge = Path("huge.css");
  ASSERT_TRUE(WriteFileText("", huge));
  // truncate extends the file without writing data. One byte over the limit is the smallest size
  // that must be refused.
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(kMaxTextBytes) + 1), 0);
  EXPECT_TRUE(refused(huge, kMaxTextBytes));
}

TEST_F(TextFiles, WriteReplacesKeepingPermissionsAndLinks) {
  const std::string file = Path("site.css");
  ASSERT_TRUE(WriteFileText("old", file));
  // With the usual umask of 022 a new file would get 0644, so losing this mode in the replacement
  // would show.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileText("new", file));
  EXPECT_EQ(ReadFileText(file), "new");
  EXPECT_EQ(Mode(file), 0640u);

  const std::string link = Path("link.css");
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  ASSERT_TRUE(WriteFileText("through the link", link));
  struct stat st;
  // lstat looks at the link itself; stat would follow it and could not tell whether the link had
  // been replaced by a plain file.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFileText(file), "through the link");
}

TEST_F(TextFiles, FailedWriteLeavesTargetAndFolderUntouched) {
  const std::string file = Path("site.css");
  ASSERT_TRUE(WriteFileText("keep me", file));
  EXPECT_FALSE(WriteFileText("x", dir_ + "no-such-folder/a.css"));
  EXPECT_FALSE(WriteFileText("x", dir_));  // a folder is not replaced
  EXPECT_FALSE(WriteFileText("x", ""));
  if (::geteuid() != 0) {  // root writes into read-only folders
    // Mode 0500 bars new entries in the folder while site.css itself stays writable. The write is
    // expected to fail, not to fall back to overwriting the file in place.
    ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
    EXPECT_FALSE(WriteFileText("lost", file));
    ASSERT_EQ(::chmod(dir_.c_str(), 0700), 0);
  }
  EXPECT_EQ(ReadFileText(file), "keep me");
  // Counts every entry except site.css, hidden ones included. The last grep succeeds only if that
  // count is exactly 0, and its status is what system() returns.
  const std::string listing = "ls -A '" + dir_ + "' | grep -v '^site.css$' | wc -l | grep -qx 0";
  EXPECT_EQ(std::system(listing.c_str()), 0) << "a temporary file was left behind";
}

TEST_F(TextFiles, ReadTextFileGivesTheFileAsItIs) {
  struct Case {
    const char* name;
    std::string raw;
    std::u16string text;
    TextEncoding enc;
  };
  // A byte that cannot be decoded becomes the unit 0xDC00 plus its value, so E2 82 gives DCE2
  // DC82. Literals are split after a hex escape so that a following "a" is not read as another hex
  // digit, and those holding NULs need an explicit length.
  const Case cases[] = {
      {"empty file", "", u"", encAnsi},
      {"mark", "\xEF\xBB\xBF" "a", u"a", encUtf8Bom},
      {"UTF-8, LF kept", "\xC3\xA9\n", u"\u00E9\n", encUtf8},
      {"cut-short sequence at the end of the file", "\xC3\xA9\xE2\x82", u"\u00E9\xDCE2\xDC82", encUtf8},
      {"UTF-16 LE: the line break in units", std::string("\xFF\xFE" "a\0\n\0", 6), u"a\n", encUtf16Le},
      {"UTF-16 BE", std::string("\xFE\xFF" "\0a", 4), u"a", encUtf16Be},
      {"Windows-1252, CR", "\xE9\r", u"\u00E9\r", encAnsi},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileText(c.raw, Path("doc.css")));
    RecordingPrompter prompter;
    std::u16string text;
    TextEncoding enc = encUtf8;
    EXPECT_TRUE(ReadTextFile(Path("doc.css"), text, enc, prompter)) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(enc, c.enc) << c.name;
    EXPECT_TRUE(prompter.messages.empty()) << c.name;
  }
}

TEST_F(TextFiles, ReadTextFileTellsTheUserWhatFailed) {
  // A file that would not come back unchanged (UTF-16 without its mark) is
  // not opened as some other text.
  ASSERT_TRUE(WriteFileText(std::string("a\0{\0}\0", 6), Path("wide.css")));
  const std::string names[] = {"gone.css", "wide.css"};
  for (const auto& name : names) {
    RecordingPrompter prompter;
    // Both outputs start with values that a failure must replace: the text becomes empty and the
    // encoding encAnsi.
    std::u16string text = u"previous";
    TextEncoding enc = encUtf8;
    EXPECT_FALSE(ReadTextFile(Path(name), text, enc, prompter)) << name;
    EXPECT_EQ(text, u"") << name;
    EXPECT_EQ(enc, encAnsi) << name;
    // Must stop the test here, since the next lines read element 0.
    ASSERT_EQ(prompter.messages.size(), 1u) << name;
    EXPECT_EQ(prompter.messages[0], "File " + name + " could not be opened.");
    EXPECT_EQ(prompter.icons[0], MessageIcon::Error) << name;
  }
}

TEST(ConvertLineBreaks, Styles) {
  struct Case {
    const char* name;
    std::u16string text;
    // 1 gives LF, 2 gives CR, and other values keep CR LF. Only CR LF pairs are converted, and one
    // final pair is dropped: with style 1, "a\r\n\r\n" becomes "a\n".
    int style;
    std::u16string out;
  };
  const Case cases[] = {
      {"LF", u"a\r\nb\r\n", 1, u"a\nb"},
      {"CR", u"a\r\nb\r\n", 2, u"a\rb"},
      {"CR LF kept", u"a\r\nb\r\n", 0, u"a\r\nb"},
      {"other style keeps CR LF", u"a\r\nb", 9, u"a\r\nb"},
      {"only one final break dropped", u"a\r\n\r\n", 1, u"a\n"},
      {"lone CR and LF untouched", u"a\rb\nc", 1, u"a\rb\nc"},
      {"no final break", u"a", 1, u"a"},
      {"only a break", u"\r\n", 0, u""},
      {"empty", u"", 2, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertLineBreaks(c.text, c.style), c.out) << c.name;
    // The 8-bit form treats the same ASCII text the same way.
    EXPECT_EQ(Utf8ToWide(ConvertLineBreaks(WideToUtf8(c.text), c.style)), c.out) << c.name;
  }
}

TEST(LineBreakStyleOf, TheFirstBreakDecides) {
  struct Case {
    const char* name;
    std::string text;
    LineBreakStyle style;
  };
  // A first CR is decided by the character after it: with LF it is lbCrLf, with anything else or
  // the end of the text lbCr. Text without a break counts as lbLf.
  const Case cases[] = {
      {"LF", "a\nb\r\n", lbLf},
      {"CR LF", "a\r\nb\n", lbCrLf},
      {"CR", "a\rb\r\n", lbCr},
      {"CR at the very end", "a\r", lbCr},
      {"CR LF at the very end", "a\r\n", lbCrLf},
      {"no break at all", "a", lbLf},
      {"empty", "", lbLf},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LineBreakStyleOf(c.text), c.style) << c.name;
    EXPECT_EQ(LineBreakStyleOf(Utf8ToWide(c.text)), c.style) << c.name;
  }
}

// Adds nothing to the fixture; it gives the temporary folder tests a suite name of their own.
class TempFolder : public TextFiles {};

TEST_F(TempFolder, PrivateToTheUser) {
  const std::string folder = PrivateTempFolder(dir_);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // A search backward from 0 can match only at 0, which makes this a test for the prefix.
  EXPECT_EQ(folder.rfind(dir_, 0), 0u);
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(PrivateTempFolder(dir_), folder);  // stable across calls
}

TEST_F(TempFolder, RefusesWhatItDidNotMake) {
  // Has to equal the name PrivateTempFolder tries first, or the link below would not stand in its
  // way.
  const std::string name = dir_ + "stylora-" + std::to_string(::geteuid());
  const std::string elsewhere = Path("elsewhere");
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0777), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), name.c_str()), 0);
  std::string folder = PrivateTempFolder(dir_);
  ASSERT_FALSE(folder.empty());
  struct stat st;
  // The trailing slash is cut off because with it lstat would follow a link and report the folder
  // behind it.
  ASSERT_EQ(::lstat(folder.substr(0, folder.size() - 1).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode)) << "a planted link must not be used";
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // An open folder of ours is closed to others.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  EXPECT_EQ(PrivateTempFolder(dir_), folder);
  EXPECT_EQ(Mode(folder), 0700u);
}

// The name held by another user's folder that cannot be removed: each run
// (a process of its own) takes the same fallback folder, not a new one.
TEST_F(TempFolder, OneFallbackForEveryRun) {
  const std::string name = dir_ + "stylora-" + std::to_string(::geteuid());
  ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
  // The file inside matters: rmdir fails on a folder that is not empty, so the name stays taken.
  ASSERT_TRUE(WriteFileText("", name + "/theirs"));
  if (::chown(name.c_str(), ::geteuid() + 1, ::getegid()) != 0) GTEST_SKIP() << "cannot give a folder away";
  std::vector<std::string> taken;
  for (int run = 0; run < 3; ++run) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // This test calls PrivateTempFolder only in the children, so no run can reuse an answer
    // remembered from another.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit: returning from here would run TearDown in it and delete the
    // folder the parent still uses.
    if (child == 0) {
      const std::string folder = PrivateTempFolder(dir_);
      const ssize_t written = ::write(pipe_fds[1], folder.data(), folder.size());
      ::_exit(written == static_cast<ssize_t>(folder.size()) ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    int status = 0;
    // Waiting before reading works because a short path fits into the pipe's buffer; a large
    // answer would block the child and this wait with it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // End of file arrives only because the parent closed its own write end and the child has
    // exited.
    taken.push_back(ReadDescriptorText(pipe_fds[0], "the child's answer"));
    ::close(pipe_fds[0]);
  }
  ASSERT_FALSE(taken[0].empty());
  EXPECT_EQ(taken[0].rfind(name + "-", 0), 0u);
  EXPECT_EQ(taken[1], taken[0]);
  EXPECT_EQ(taken[2], taken[0]);
  EXPECT_EQ(Mode(taken[0]), 0700u);
}

// Names that just fit, pipes and devices: written, as a user expects.
TEST_F(TextFiles, WritesLongNamesAndDevices) {
  // 255 is the usual limit for one name, so a temporary name made by lengthening this one could
  // not be created.
  const std::string longest = Path(std::string(251, 'x') + ".css");  // 255 characters
  ASSERT_TRUE(WriteFileText("old", longest));
  ASSERT_TRUE(WriteFileText("new", longest));
  EXPECT_EQ(ReadFileText(longest), "new");
  EXPECT_TRUE(WriteFileText("gone", "/dev/null"));
  // Cleared so that the value compared below comes from this call.
  errno = 0;
  EXPECT_FALSE(WriteFileText("x", dir_));
  EXPECT_EQ(errno, EISDIR);
  const std::string ro = Path("ro.css");
  ASSERT_TRUE(WriteFileText("old", ro));
  // Replacing a file by renaming needs write permission on the folder only, so the file's own mode
  // has to be respected separately.
  ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
  EXPECT_TRUE(IsReadOnlyFile(ro));
  EXPECT_FALSE(IsReadOnlyFile(longest));
  errno = 0;
  EXPECT_FALSE(WriteFileText("new", ro));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(ReadFileText(ro), "old");
}

// Temporary copies of the text never outlive their process for long: a
// signal removes this process's own, a later run those of a dead one.
TEST_F(TempFolder, LeftoversAreRemoved) {
  // Copied into a string because setenv can invalidate the pointer getenv returned. An unset
  // variable is stored as empty and unset again later.
  const std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  ::setenv("TMPDIR", dir_.c_str(), 1);
  const std::string own = MakeTempFileName();
  const std::string kept = MakeTempFileName();
  ForgetTempFile(kept);  // its user removes it itself
  RemoveOwnTempFiles();
  EXPECT_NE(::access(own.c_str(), F_OK), 0) << own;
  EXPECT_EQ(::access(kept.c_str(), F_OK), 0) << kept;

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  // Reaping the child is what frees its process id. Until then it would still count as existing,
  // and its file would not be stale.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string folder = GetTempFolder();
  // Leftovers are recognised by "~", a process id and "-". The three names differ only in that
  // part: an ended process, this one, and no id at all.
  const std::string dead = folder + "~" + std::to_string(child) + "-abcdef";
  const std::string alive = folder + "~" + std::to_string(::getpid()) + "-abcdef";
  const std::string other = folder + "~notours";
  for (const auto* f : {&dead, &alive, &other}) ASSERT_TRUE(WriteFileText("x", *f));
  RemoveStaleTempFiles();
  if (saved.empty()) ::unsetenv("TMPDIR"); else ::setenv("TMPDIR", saved.c_str(), 1);
  EXPECT_NE(::access(dead.c_str(), F_OK), 0) << "the file of a process that is gone";
  EXPECT_EQ(::access(alive.c_str(), F_OK), 0) << "the file of a running process";
  EXPECT_EQ(::access(other.c_str(), F_OK), 0) << "a name not of ours";
  EXPECT_EQ(::access(kept.c_str(), F_OK), 0);
}

TEST_F(TempFolder, UniqueFilesWithTheTildePrefix) {
  const std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  ::setenv("TMPDIR", dir_.c_str(), 1);
  const std::string a = MakeTempFileName();
  const std::string b = MakeTempFileName();
  // Restored before the assertions, since one that stops the test would otherwise leave TMPDIR
  // pointing at a removed folder.
  if (saved.empty()) ::unsetenv("TMPDIR"); else ::setenv("TMPDIR", saved.c_str(), 1);
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(PrivateTempFolder(dir_) + "~", 0), 0u);
  EXPECT_EQ(ReadFileText(a), "");  // created, empty
}

}  // namespace
}  // namespace stylora
