// Failure classes of the run-time library: every failure in this program is an Exception
// (a class and a message text); handlers tell them apart by class, then by message.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace platform::rtl {

/// Base of all failures: a Unicode message text. ClassName() names the most derived class,
/// as the application's exception handler and its messages expect.
class Exception : public std::exception {
 public:
  explicit Exception(QString message = QString());
  ~Exception() override;

  const QString& Message() const { return message_; }
  void SetMessage(QString message);
  virtual QString ClassName() const { return QStringLiteral("Exception"); }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString message_;
  std::string utf8_;
};

#define KOVA_EXCEPTION_CLASS(Name, Base)                                 \
  class Name : public Base {                                             \
   public:                                                               \
    using Base::Base;                                                    \
    QString ClassName() const override { return QStringLiteral(#Name); } \
  }

/// The silent failure: the application object drops it before any handler sees it.
KOVA_EXCEPTION_CLASS(EAbort, Exception);
/// A text that is not a valid number or date.
KOVA_EXCEPTION_CLASS(EConvertError, Exception);
/// A hardware or operating-system trap.
KOVA_EXCEPTION_CLASS(EExternal, Exception);
KOVA_EXCEPTION_CLASS(EAccessViolation, EExternal);

/// A failed operating-system call; ErrorCode() is the errno value (0 when unknown).
class EOSError : public Exception {
 public:
  explicit EOSError(QString message = QString(), int error_code = 0)
      : Exception(std::move(message)), error_code_(error_code) {}
  QString ClassName() const override { return QStringLiteral("EOSError"); }
  int ErrorCode() const { return error_code_; }

 private:
  int error_code_;
};

}  // namespace platform::rtl
