// Program entry of kova-catalogo, the tool that fills, checks and previews the update
// catalogue the workstations' updaters read.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "catalogo/Comandos.h"
#include "catalogo/Pedido.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QStringList argumentos;
  // argv[0] is skipped because LePedido expects only the arguments after the program's name.
  for (int i = 1; i < argc; ++i) argumentos << QString::fromLocal8Bit(argv[i]);
  QTextStream out(stdout);
  QTextStream err(stderr);
  try {
    const catalogo::Pedido p = catalogo::LePedido(argumentos);
    if (p.comando == u"ajuda") {
      out << catalogo::kUso;
      return 0;
    }
    if (p.comando == u"criar") return catalogo::Criar(p, out);
    if (p.comando == u"publicar") return catalogo::Publicar(p, out);
    if (p.comando == u"listar") return catalogo::Listar(p, out);
    if (p.comando == u"verificar") return catalogo::Verificar(p, out);
    // Only plano can reach this point, since LePedido refuses every other command name.
    return catalogo::Plano(p, out);
  } catch (const catalogo::EUso& e) {
    err << "kova-catalogo: " << e.Message() << "\n\n" << catalogo::kUso;
    return 2;
  } catch (const std::exception& e) {
    // Flushing stdout first keeps what the command already printed ahead of the error message.
    out.flush();
    err << "kova-catalogo: " << QString::fromUtf8(e.what()) << '\n';
    return 1;
  }
}
