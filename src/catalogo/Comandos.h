// The tool's subcommands. Each writes what it did to `out` and returns the exit status;
// failures raise (platform::rtl::Exception and its kin), which the program reports with
// exit status 1.
#pragma once

#include <QTextStream>

#include "catalogo/Pedido.h"

namespace catalogo {

/// Creates a new update database: TABEXE.FDB with ATUALIZACAO and CONFIG, WIN1252.
int Criar(const Pedido& p, QTextStream& out);
/// Inserts or replaces the row of the file's name, in one transaction.
int Publicar(const Pedido& p, QTextStream& out);
/// One line per row: code, file name, version, stored name, size, description.
int Listar(const Pedido& p, QTextStream& out);
/// Checks every row as a workstation would use it; 1 when a row fails.
int Verificar(const Pedido& p, QTextStream& out);
/// What a run in the executable folder would fetch or copy, and why; changes nothing.
int Plano(const Pedido& p, QTextStream& out);

}  // namespace catalogo
