// Failure classes of the data-access libraries: the data-access base class, the Firebird
// layer's own failure, and the engine failures the exception handler tells apart by code.
#pragma once

#include "platform/rtl/Exception.h"

namespace platform::db {

using platform::rtl::Exception;

KOVA_EXCEPTION_CLASS(EDatabaseError, Exception);

/// A failure of the Firebird data-access layer. ErrorCode() is the engine's first error
/// code from the status vector (0 when the failure did not come from the engine).
class EFDException : public EDatabaseError {
 public:
  explicit EFDException(QString message = QString(), int error_code = 0)
      : EDatabaseError(std::move(message)), error_code_(error_code) {}
  QString ClassName() const override { return QStringLiteral("EFDException"); }
  int ErrorCode() const { return error_code_; }

 private:
  int error_code_;
};

/// Engine failures as the older InterBase-style components report them.
class EIBError : public EDatabaseError {
 public:
  explicit EIBError(QString message = QString(), int sql_code = 0, int ib_error_code = 0)
      : EDatabaseError(std::move(message)), sql_code_(sql_code), ib_error_code_(ib_error_code) {}
  QString ClassName() const override { return QStringLiteral("EIBError"); }
  int SQLCode() const { return sql_code_; }
  int IBErrorCode() const { return ib_error_code_; }

 private:
  int sql_code_;
  int ib_error_code_;
};

KOVA_EXCEPTION_CLASS(EIBInterBaseError, EIBError);
KOVA_EXCEPTION_CLASS(EIBInterBaseRoleError, EIBError);
KOVA_EXCEPTION_CLASS(EIBClientError, EIBError);

}  // namespace platform::db
