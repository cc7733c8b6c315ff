// Definition files: "[name]" headers, each followed by the lines of its section.
// A section is read either as key=value lines or as a plain list; lines are kept
// exactly as written, so what is loaded is what is saved.
#pragma once

#include <ctime>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace stylora {

// The typed reads and writes on top of a handful of text operations. Section
// names and keys compare with ASCII case folding; a key is the text before a
// line's first "=" (untrimmed), empty for a line without "=". Reads never fail:
// anything missing or unreadable gives the default.
class TCustomDataFile {
 public:
  virtual ~TCustomDataFile() = default;

  const std::string& FileName() const { return file_name_; }

  // The declaration order is the slot order other code relies on; keep it.
  virtual std::string GetString(const std::string& section, const std::string& key,
                                const std::string& default_value) const = 0;
  virtual void PutString(const std::string& section, const std::string& key,
                         const std::string& value) = 0;
  virtual void PutLine(const std::string& section, const std::string& line) = 0;
  // "0x"/"0X" followed by hex digits, else decimal with an optional sign; the
  // whole text must fit an int, or the default comes back.
  virtual int GetInteger(const std::string& section, const std::string& key,
                         int default_value) const;
  virtual void PutInteger(const std::string& section, const std::string& key, int value);
  virtual bool GetBoolean(const std::string& section, const std::string& key,
                          bool default_value) const;
  virtual void PutBoolean(const std::string& section, const std::string& key, bool value);
  // Dates, times and numbers are in the user's locale format ("%x", "%X",
  // "%x %X"); fields a format does not carry are left zero. The locale's short
  // date may hold only two year digits, and then reads back 1969 to 2068.
  virtual std::tm GetDate(const std::string& section, const std::string& key,
                          const std::tm& default_value) const;
  virtual std::tm GetDateTime(const std::string& section, const std::string& key,
                              const std::tm& default_value) const;
  virtual double GetFloat(const std::string& section, const std::string& key,
                          double default_value) const;
  virtual std::tm GetTime(const std::string& section, const std::string& key,
                          const std::tm& default_value) const;
  virtual void PutDate(const std::string& section, const std::string& key, const std::tm& value);
  virtual void PutDateTime(const std::string& section, const std::string& key,
                           const std::tm& value);
  virtual void PutFloat(const std::string& section, const std::string& key, double value);
  virtual void PutTime(const std::string& section, const std::string& key, const std::tm& value);
  virtual void GetSectionKeys(const std::string& section, std::vector<std::string>& keys) const = 0;
  virtual void GetSectionNames(std::vector<std::string>& names) const = 0;
  virtual void GetSectionLines(const std::string& section,
                               std::vector<std::string>& lines) const = 0;
  virtual void RemoveSection(const std::string& section) = 0;
  virtual void RemoveKey(const std::string& section, const std::string& key) = 0;
  // True when the file was written.
  virtual bool StoreFile() = 0;

  bool HasKey(const std::string& section, const std::string& key) const;

 protected:
  explicit TCustomDataFile(std::string file_name) : file_name_(std::move(file_name)) {}
  TCustomDataFile(const TCustomDataFile&) = default;
  TCustomDataFile& operator=(const TCustomDataFile&) = default;

 private:
  std::string file_name_;
};

struct DataSection {
  std::string name;
  std::vector<std::string> lines;
};

// The whole file held in memory. A name may head several sections; look-ups
// see the first. A missing file, or no file name, gives no sections.
class TMemDataFile : public TCustomDataFile {
 public:
  // Loads the file; a read error of a file that exists is thrown.
  explicit TMemDataFile(std::string file_name = {});

  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& default_value) const override;
  void PutString(const std::string& section, const std::string& key,
                 const std::string& value) override;
  // Replaces the first line whose key equals the whole of `line`, else appends.
  // A key never holds "=", so a key=value line is always appended, and an
  // empty line replaces the first line without "=".
  void PutLine(const std::string& section, const std::string& line) override;
  void GetSectionKeys(const std::string& section, std::vector<std::string>& keys) const override;
  void GetSectionNames(std::vector<std::string>& names) const override;
  void GetSectionLines(const std::string& section, std::vector<std::string>& lines) const override;
  void RemoveSection(const std::string& section) override;
  void RemoveKey(const std::string& section, const std::string& key) override;
  // Writes ToLines, every line ending in CR LF.
  bool StoreFile() override;

  // Always a new section, even when the name is taken. The list stays valid
  // until its section is removed or the sections are replaced.
  std::vector<std::string>& AddSection(const std::string& name);
  void ClearSections();
  const std::list<DataSection>& Sections() const { return sections_; }

  // "[name]", the section's lines and one empty line, for every section.
  void ToLines(std::vector<std::string>& lines) const;
  // Replaces the sections. Only empty lines, lines starting with ";" and lines
  // before the first "[name]" header are dropped; the rest is kept verbatim.
  void FromLines(const std::vector<std::string>& lines);
  // Lines may end in CR LF, CR or LF.
  void LoadFile();

 private:
  const DataSection* Find(const std::string& name) const;
  DataSection* Find(const std::string& name);
  DataSection& FindOrAdd(const std::string& name);

  std::list<DataSection> sections_;
};

// A data file's integer as GetInteger reads it: decimal, or hexadecimal after
// "0x", with nothing else around it.
bool ParseDataInteger(std::string_view text, int& result);

}  // namespace stylora
