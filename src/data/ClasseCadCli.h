// The client registry: the installation's registration row (table CADCLI of a suite
// database) and what hangs on it: the partition number DB, the structure version (VERSAO),
// the suite's per-module parameters (CONFIG_KOVA) and the initial budget laws (AUTORCAM).
// Loading the row first adds any of thirteen known columns the database lacks.
#pragma once

#include <QString>
#include <memory>

#include "data/InterceptFireDAC.h"
#include "data/InterceptTclientdataset.h"
#include "data/QueryProviderSource.h"
#include "platform/dataset/DataSetProvider.h"

namespace data {

/// Bound to one connection, which it does not own, for its whole life; the partition
/// changes only through refreshConnection. With the connection closed no statement is
/// issued and reads give "", false or 0. Failures of the database propagate unchanged,
/// except in the structure repair and the server context, which swallow them.
/// Used from one thread at a time.
class TCadCli {
 public:
  /// create: an error on the way (the connection, a missing VERSAO or CADCLI) propagates.
  TCadCli(platform::db::TFDConnection* _Conexao, int _db);
  /// Destroy: frees its queries, cache and provider; the connection is left as it is.
  ~TCadCli();
  TCadCli(const TCadCli&) = delete;
  TCadCli& operator=(const TCadCli&) = delete;

  /// Switches to a partition: sets the server context and loads the row when it changed.
  void refreshConnection(int _db);
  /// Tells the server the current partition through SET_CONTEXTO; never fails.
  void setContextoDB(platform::db::TFDConnection* _Conexao);
  /// " <TPFILTRO> <ALIAS>.DB = <DB> ", or "" when DB is negative.
  QString FiltraDB(const QString& ALIAS, const QString& TPFILTRO);
  /// One column of the registration row as text. The name must be a plain identifier.
  QString GetCampo(const QString& campo);
  /// Writes one column of the registration row; an empty value writes NULL.
  void SetCampo(const QString& campo, const QString& valor);
  /// One suite parameter, trimmed; "" when the pair is not there. Cached until
  /// FECHA_CDS_PARAMETRO or the next load.
  QString RETORNA_PARAMETRO(const QString& MODULO, const QString& PARAMETRO);
  void FECHA_CDS_PARAMETRO();

  const QString& Exercicio() const { return FExercicio; }
  const QString& Estado() const { return FEstado; }
  const QString& CNPJ() const { return FCNPJ; }
  QString Empresa();
  QString EmpresaTipo();
  bool SEMXML() const { return FSEMXML; }
  bool CARREGAXML() const { return FCarregaXML; }
  const QString& CLNT1() const { return FCLNT1; }
  int CICLO_PPA() const { return FCicloPPA; }
  bool CONTROLE_RESERVA() const { return FCONTROLE_RESERVA; }
  const QString& CIDADE() const { return FCidade; }
  const QString& ENDERECO() const { return FENDERECO; }
  bool PCASP() const { return FPCASP; }
  const QString& Cidade_IBGE() const { return FCidade_IBGE; }
  /// The structure version is at least 15344 (read once it is known).
  bool EstruturaDB();
  /// The partition number when the structure knows partitions, else -1.
  int DB();
  bool Implantado();
  QString PKLeiPPAInicial();
  QString PKLeiLDOInicial();
  QString LeiPPAInicial();
  QString LeiLDOInicial();
  QString LeiLOAInicial();
  /// Locks: read once from the row and kept; the setters write the column only.
  QString TRAVA();
  void SetTRAVA(const QString& value);
  QString TRAVADIARIO();
  void SetTRAVADIARIO(const QString& value);
  int NROSCRIPT() const { return vNROSCRIPT; }
  bool GeraOrdemCreditoAutomatico() const { return FOrdcre; }

 private:
  void CarregaCadCli();
  void RepairStructure();
  void LoadRow();
  bool Connected() const;
  /// Closes the query, binds it to the registry's connection and sets its text.
  void Prepare(TFDQuery& query, const QString& sql);
  /// The first row's column as text ("" for no row), the query closed after.
  QString ReadFirst(const QString& sql, const QString& column);
  QString Lei(const QString& column, const QString& tipolei);
  QString ReadLock(QString& cache, const QString& column);

  int vNROSCRIPT;
  std::unique_ptr<TFDQuery> FQuery;
  std::unique_ptr<TFDQuery> FQryAux;
  std::unique_ptr<TFDQuery> FSqlConfig_KOVA;
  std::unique_ptr<QueryProviderSource> FSqlConfigSource;
  std::unique_ptr<platform::dataset::TDataSetProvider> FDspConfig_KOVA;
  std::unique_ptr<TClientDataSet> FCdsConfig_KOVA;
  platform::db::TFDConnection* FConexao;
  bool FAtualizado = false;
  QString FExercicio;
  QString FEstado;
  QString FCNPJ;
  bool FSEMXML = false;
  QString FCLNT1;
  int FCicloPPA = 0;
  bool FCONTROLE_RESERVA = false;
  QString FCidade;
  QString FENDERECO;
  bool FPCASP = false;
  QString FCidade_IBGE;
  bool FEstruturaDB = false;
  int FDB;
  QString FTRAVA;
  QString FTRAVADIARIO;
  bool FCarregaXML = false;
  bool FOrdcre = false;
};

}  // namespace data
