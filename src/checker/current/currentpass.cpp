/*
 * Runs the current level over a sheet or a page and gathers what its passes find into one result.
 * A sheet, or each style element that is not blank, gets its own Pass, whose records are shifted
 * to positions in the whole text. The shorter overloads fill in arguments and lead to the one that
 * takes a memo, where the work is done. That one sets Begin and End around all passes, so the
 * rules met in this check are what the next can reuse. CurrentLevel supplies the definitions,
 * shared by the process behind a lock.
 */
#include "checker/current/currentpass.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "checker/current/pass.h"
#include "definitions/folders.h"
#include "text/ascii.h"
#include "text/markup.h"

namespace stylora {

using current::Definitions;
using current::Pass;
namespace msg = current::msg;

CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const Definitions& defs) {
  return ValidateCurrentCss(text, is_markup, defs, nullptr, BaselineTarget{BaselineTarget::Off, 0});
}

// Looks in this check's table first, then in the last one's. A text found there moves over with
// all its verdicts, even those for other circumstances, so End does not drop them. The pointer
// leads into now_ and holds only until Keep adds to the same text or the check ends.
const CheckMemo::Item* CheckMemo::Find(const Probe& text, bool seenRule, bool seenNamespace, bool atStart,
                                      bool atEnd) {
  const auto match = [&](std::vector<Item>& items) -> const Item* {
    for (const Item& item : items) {
      if (item.seenRule == seenRule && item.seenNamespace == seenNamespace && item.atStart == atStart &&
          item.atEnd == atEnd) {
        return &item;
      }
    }
    return nullptr;
  };
  auto here = now_.find(text);
  if (here != now_.end()) {
    if (const Item* found = match(here->second)) return found;
  }
  const auto before = last_.find(text);
  if (before == last_.end()) return nullptr;
  auto node = last_.extract(before);
  if (here == now_.end()) {
    here = now_.insert(std::move(node)).position;
  } else {
    for (Item& item : node.mapped()) here->second.push_back(std::move(item));
  }
  return match(here->second);
}

// The text is copied only when now_ lacks it; a verdict under other circumstances joins the same
// list.
void CheckMemo::Keep(const Probe& text, Item item) {
  auto here = now_.find(text);
  if (here == now_.end()) here = now_.emplace(Key{text.hash, std::string(text.text)}, std::vector<Item>()).first;
  here->second.push_back(std::move(item));
}

CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const Definitions& defs,
                            const current::BaselineTable* baseline, const BaselineTarget& target) {
  return ValidateCurrentCss(text, is_markup, defs, baseline, target, nullptr);
}

CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const Definitions& defs,
                            const current::BaselineTable* baseline, const BaselineTarget& target, CheckMemo* memo) {
  if (memo) memo->Begin();
  CssCheck check;
  bool anyMessage = false;
  auto checkBlock = [&](std::string_view css, int offset) {
    check.NoContent = false;
    std::optional<current::BaselineWatch> watch;
    // Each block gets a fresh watch, so @supports guards cannot carry over from one style element
    // to the next. It is declared before the pass, which holds a pointer to it.
    if (baseline && target.kind != BaselineTarget::Off) watch.emplace(*baseline, target);
    Pass pass(css, defs, !is_markup, watch ? &*watch : nullptr, memo);
    pass.Run();
    anyMessage = pass.HadMessages() || anyMessage;
    check.Undecided += pass.Undecided();
    auto& records = pass.Records();
    // The results list reads records last first, as the classic pass leaves them.
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
      if (r->Messages.empty()) continue;
      // A block whose content starts at position 101, counted from 1, has offset 100, so position
      // 5 in it becomes 105.
      r->StartPos += offset;
      for (auto& m : r->Messages) m.Pos += offset;
      check.Results.push_back(std::move(*r));
    }
  };
  if (is_markup) {
    TMarkupBlock block;
    for (int pos = 1; FindMarkupBlock(text, pos, "style", block); pos = block.BlockEnd) {
      BlankStyleWrappers(block.Content);
      if (!Trim(block.Content).empty()) checkBlock(block.Content, block.ContentPos - 1);
    }
  } else if (!Trim(text).empty()) {
    checkBlock(text, 0);
  }
  // The summary stands for "read and nothing to say"; text without content gets none.
  if (!check.NoContent && !anyMessage) {
    TCSSVldtnRslt summary;
    TVldtnMsg m;
    m.Kind = vkInformation;
    m.Text = msg::kSummary;
    summary.Messages.push_back(m);
    check.Results.assign(1, summary);
  }
  if (memo) memo->End();
  return check;
}

const CurrentLevelData& CurrentLevel(const std::string& defs_folder, bool with_baseline) {
  std::string folder = defs_folder;
  // The folder is brought to one form before it serves as the key, so "defs" and "defs/" share one
  // entry.
  if (folder.empty() || folder.front() != '/') folder = ProgramFolder() + folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // Read once per folder and process: a run over 50 files read them 50
  // times. They never change while the program runs. The window checks on
  // a worker thread while its Check command checks on its own, so the
  // definitions are frozen before anyone reads them.
  struct Loaded {
    CurrentLevelData data;
    bool baselineRead = false;
  };
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<Loaded>> loaded;
  std::lock_guard<std::mutex> lock(guard);
  auto& slot = loaded[folder];
  if (!slot) {
    slot = std::make_unique<Loaded>();
    slot->data.defs.Load(folder + kCurrentLevelName + ".ini");
    slot->data.defs.Freeze();
  }
  if (with_baseline && !slot->baselineRead) {
    slot->data.baseline.Load(folder + kBaselineFileName);
    // Set even when Load fails, so a missing table is not tried again. A caller that passed false
    // must not read `baseline`, as another thread may be filling it.
    slot->baselineRead = true;
  }
  // The reference outlives the lock: the data sits behind a unique_ptr in a static map that
  // nothing is removed from.
  return slot->data;
}

CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const std::string& defs_folder,
                            const BaselineTarget& target) {
  const CurrentLevelData& data = CurrentLevel(defs_folder, target.kind != BaselineTarget::Off);
  return ValidateCurrentCss(text, is_markup, data.defs, &data.baseline, target);
}

}  // namespace stylora
