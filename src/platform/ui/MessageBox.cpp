/*
 * Turns every message box into a record of title, icon name and text, and tells the listener
 * first. The box then goes to the observer if one is set. Without one it is written as a JSON line
 * on standard error when headless or when no widget application runs, and otherwise it is shown as
 * a modal Qt box. Each path returns 1. The listener and the observer live in function-local
 * statics that only their setters replace.
 */
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

namespace platform::ui {
namespace {

MessageBoxObserver& Observer() {
  static MessageBoxObserver observer;
  return observer;
}

MessageBoxObserver& Listener() {
  static MessageBoxObserver listener;
  return listener;
}

QString IconName(unsigned flags) {
  // Only the icon bits count: MB_ICONWARNING | MB_OK is 0x30 and gives "warning", and any unlisted
  // value gives "none".
  switch (flags & 0xF0) {
    case MB_ICONERROR:
      return QStringLiteral("error");
    case MB_ICONWARNING:
      return QStringLiteral("warning");
    case MB_ICONINFORMATION:
      return QStringLiteral("information");
    default:
      return QStringLiteral("none");
  }
}

void AppendJsonString(QByteArray& out, const QString& text) {
  out += '"';
  // The escaping runs over UTF-8 bytes. Bytes of multibyte characters are 0x80 or above as
  // unsigned values, so they pass through unchanged.
  for (const char c : text.toUtf8()) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20)
          out += QByteArray("\\u00") +
                 QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
        else
          out += c;
    }
  }
  out += '"';
}

}  // namespace

bool IsHeadless() {
  // ATUALIZADOR_HEADLESS=1 forces headless output even when a display is available.
  if (qgetenv("ATUALIZADOR_HEADLESS") == "1") return true;
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
         qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

QByteArray MessageBoxJson(const MessageBoxRecord& box) {
  QByteArray out = "{\"event\":\"messagebox\",\"title\":";
  AppendJsonString(out, box.title);
  out += ",\"icon\":";
  AppendJsonString(out, box.icon);
  out += ",\"text\":";
  AppendJsonString(out, box.text);
  out += '}';
  return out;
}

void SetMessageBoxListener(MessageBoxObserver listener) {
  Listener() = std::move(listener);
}

void SetMessageBoxObserver(MessageBoxObserver observer) {
  Observer() = std::move(observer);
}

int ShowMessageBox(const QString& text, const QString& caption, unsigned flags) {
  const MessageBoxRecord box{caption, IconName(flags), text};
  // The listener runs before the path is chosen, so it also sees boxes that the observer takes.
  if (Listener()) Listener()(box);
  if (Observer()) {
    Observer()(box);
    return 1;
  }
  // The qobject_cast also catches a QCoreApplication without widgets, where a QMessageBox cannot
  // be shown.
  if (IsHeadless() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
    const QByteArray line = MessageBoxJson(box) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    return 1;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  if (box.icon == u"error") icon = QMessageBox::Critical;
  if (box.icon == u"warning") icon = QMessageBox::Warning;
  if (box.icon == u"information") icon = QMessageBox::Information;
  QString shown = text;
  // CRLF and lone CR become LF for display only; the record and the JSON keep the text as passed.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  QMessageBox message(icon, caption, shown, QMessageBox::Ok);
  message.setWindowFlag(Qt::WindowStaysOnTopHint);
  message.exec();
  return 1;
}

}  // namespace platform::ui
