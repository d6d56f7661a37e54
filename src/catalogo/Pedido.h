// The tool's command line: which subcommand, on what, with which options. A command line that
// cannot be read raises EUso, which the program turns into exit status 2.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/rtl/Exception.h"

namespace catalogo {

/// A command line the tool cannot read; the message says what is wrong.
class EUso : public platform::rtl::Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EUso"); }
};

/// The help text, the same for --help and after a usage error.
extern const QString kUso;

struct Pedido {
  QString comando;  ///< criar, publicar, listar, verificar, plano; "ajuda" for --help
  QString base;     ///< BASE: a local path, or host:path / host/port:path
  QString arquivo;  ///< publicar's ARQUIVO
  QString pasta;    ///< plano's PASTA
  bool compactar = false;
  std::optional<QString> descricao;
  std::optional<QString> codigo;
  std::optional<QString> versao;  ///< digits only, separators already removed
};

/// Reads the arguments after the program's name. Raises EUso.
Pedido LePedido(const QStringList& argumentos);

}  // namespace catalogo
