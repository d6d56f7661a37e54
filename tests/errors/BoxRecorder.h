// Records the message boxes shown while it lives, in order, instead of showing them, and lets
// failures be raised the way the program raises them: escaping an event handler.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

namespace errors_test {

/// A box as seen: title, icon name and text, in UTF-8 so failures print readably.
struct SeenBox {
  std::string title;
  std::string icon;
  std::string text;
  bool operator==(const SeenBox&) const = default;
};

inline void PrintTo(const SeenBox& box, std::ostream* out) {
  std::string text;
  for (char c : box.text)
    text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  *out << "{" << box.title << " | " << box.icon << " | " << text << "}";
}

class BoxRecorder {
 public:
  BoxRecorder() {
    platform::ui::SetMessageBoxObserver([this](const platform::ui::MessageBoxRecord& box) {
      boxes.push_back({box.title.toStdString(), box.icon.toStdString(), box.text.toStdString()});
    });
  }
  ~BoxRecorder() { platform::ui::SetMessageBoxObserver(nullptr); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<SeenBox> boxes;
};

/// Runs `raise` as an event handler of the application, so what escapes it reaches the
/// application's exception event.
inline void RaiseFromEventHandler(const std::function<void()>& raise) {
  platform::ui::Application().Dispatch(nullptr, raise);
}

}  // namespace errors_test
