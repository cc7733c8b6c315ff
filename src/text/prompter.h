// The one road from the logic to a person: message boxes go through a
// Prompter, so the core stays free of any window system and tests can answer
// (or record) what would have been shown.
#pragma once

#include <string>

namespace stylora {

enum class MessageIcon { Information, Warning, Error };

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Shows `text` with the application title as caption.
  virtual void ShowMessage(const std::string& text, MessageIcon icon) = 0;
};

}  // namespace stylora
