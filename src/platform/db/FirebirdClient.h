// The Firebird client library as this layer reaches it: the master interface (reached only
// after the embedded engine's root folder is prepared), a status that throws, references
// released on scope exit, and the one place where engine status vectors become EFDException.
#pragma once

#include <firebird/Interface.h>

#include <QString>
#include <utility>

namespace platform::db {

/// The client's master interface. The first call prepares the embedded engine's root folder
/// (see EmbeddedRoot.h) before the client library does anything else. Thread-safe.
Firebird::IMaster* FirebirdMaster();

/// A status wrapper that throws Firebird::FbException on failure and disposes its status.
class FbStatus : public Firebird::ThrowStatusWrapper {
 public:
  FbStatus() : ThrowStatusWrapper(FirebirdMaster()->getStatus()) {}
  ~FbStatus() { dispose(); }
  FbStatus(const FbStatus&) = delete;
  FbStatus& operator=(const FbStatus&) = delete;
};

/// Holds one reference to a Firebird interface and releases (or disposes) it when reset or
/// destroyed.
/// Calls that end an interface on success (commit, close, detach, free) release it
/// themselves: after one of them succeeds, call Forget().
template <typename T>
class FbRef {
 public:
  FbRef() = default;
  explicit FbRef(T* p) : p_(p) {}
  ~FbRef() { Reset(); }
  FbRef(FbRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  FbRef& operator=(FbRef&& o) noexcept {
    if (this != &o) {
      Reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void Reset(T* p = nullptr) {
    if (p_) {
      if constexpr (requires { p_->release(); })
        p_->release();
      else
        p_->dispose();  // builders are disposed, not counted
    }
    p_ = p;
  }
  void Forget() { p_ = nullptr; }

 private:
  T* p_ = nullptr;
};

/// The engine's first error code in the status (the code after the first isc_arg_gds), or 0.
int FirstErrorCode(Firebird::IStatus* status);

/// The client's own text for the status vector (IUtil::formatStatus), one line per
/// message, lines joined by line feeds.
QString FormatStatus(Firebird::IStatus* status);

/// Raises EFDException with FormatStatus and FirstErrorCode of the status.
[[noreturn]] void RaiseEngineError(Firebird::IStatus* status);

/// Runs f(); a Firebird::FbException thrown by it leaves as EFDException.
template <typename F>
decltype(auto) TranslateEngineErrors(F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const Firebird::FbException& e) {
    RaiseEngineError(e.getStatus());
  }
}

}  // namespace platform::db
