/*
 * Keeps a UTF-8 copy of the message beside it, refreshed on each change, for what() to point into.
 */
#include "platform/rtl/Exception.h"

namespace platform::rtl {

Exception::Exception(QString message)
    : message_(std::move(message)), utf8_(message_.toStdString()) {}

Exception::~Exception() = default;

void Exception::SetMessage(QString message) {
  message_ = std::move(message);
  utf8_ = message_.toStdString();
}

}  // namespace platform::rtl
