// System message boxes with one OK button. Without a display (or when asked to run
// headless) each box is written to standard error as one JSON line and answered at once;
// scripts and tests read that line, so its form stays stable.
#pragma once

#include <QString>
#include <functional>

namespace platform::ui {

// The icon flags of a message box, as the suite's code passes them.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;

struct MessageBoxRecord {
  QString title;
  QString icon;  ///< "information", "warning", "error" or "none"
  QString text;  ///< as shown, "\r" kept
};

/// Shows a modal box and returns when the user has closed it (IDOK, 1).
int ShowMessageBox(const QString& text, const QString& caption, unsigned flags);

/// The headless form of a box: {"event":"messagebox","title":…,"icon":…,"text":…}.
QByteArray MessageBoxJson(const MessageBoxRecord& box);

/// True when the program runs without a window system: no DISPLAY, WAYLAND_DISPLAY or
/// QT_QPA_PLATFORM, or ATUALIZADOR_HEADLESS=1.
bool IsHeadless();

using MessageBoxObserver = std::function<void(const MessageBoxRecord&)>;

/// Every box, however it is shown (observed included), is first told to the listener: the
/// run's record. An empty one turns it off.
void SetMessageBoxListener(MessageBoxObserver listener);

/// Tests: boxes go to the observer instead of the screen or standard error while one is set.
void SetMessageBoxObserver(MessageBoxObserver observer);

}  // namespace platform::ui
