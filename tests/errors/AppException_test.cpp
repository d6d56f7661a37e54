// The handler end to end: a failure escapes an event handler, the application hands it to the
// installed handler, and the boxes it shows are recorded.
#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

#include "data/InterceptTclientdataset.h"
#include "errors/BoxRecorder.h"
#include "errors/uAppException.h"
#include "platform/db/DatabaseErrors.h"

namespace {

using errors_test::BoxRecorder;
using errors_test::SeenBox;
using namespace platform::db;
using namespace platform::rtl;

// Icon name expected for every info box; Info and Structure differ only in their title.
const std::string kInfo = "information";

SeenBox Info(const std::string& text) {
  return {"Atenção", kInfo, text};
}
SeenBox Structure(const std::string& text) {
  return {"ERRO DE ESTRUTURA", kInfo, text};
}

// Box texts use \r as the line break; table is empty when the message has no dataset name before
// the colon, as in FieldNotFoundWithoutDataSet.
std::string FieldNotFound(const std::string& field, const std::string& table) {
  return "O Campo \"" + field + "\" não foi encontrado na tabela " + table +
         "!! \rAtualize a estrutura dos arquivos!!!\rComo: \"Módulo Principal\"- Menu "
         "\"Utilitarios\"-\"Atualização da Base de Dados\" !!!\r\rCaso a atualização não resolver "
         "o "
         "problema, atualize a \"Definição das tabelas\"-\"KALDEN\" pelo \"ATUALIZADOR "
         "AUTOMÁTICO\" ou pela internet no site.";
}

std::string FieldTypeChanged(const std::string& field) {
  return "O Tipo do Campo \"" + field +
         "\" foi modificado !!  \rAtualize a estrutura dos arquivos!!!\rEntre no \"Módulo "
         "Principal\"- Menu \"Utilitarios\"-\"Correção da Base de Dados\" - \"Correção da "
         "Estrutura\"!!!\r\rCaso a atualização não resolver o problema, atualize a \"Definição das "
         "tabelas\" pela internet no site.";
}

// The trailing space after "site." is part of the expected text, and boxes are compared exactly.
std::string TableNotFound(const std::string& table) {
  return "A Tabela \"" + table +
         "\" não foi encontrada no banco de dados !! \rAtualize a estrutura dos "
         "arquivos!!!\rComo: \"Módulo Principal\"- Menu \"Utilitarios\"-\"Atualização da Base de "
         "Dados\" !!!\r\rCaso a atualização não resolver o problema, atualize a \"Definição das "
         "tabelas\"-\"KALDEN\" pelo atualizador automático ou pela internet no site. ";
}

std::string ColumnNotFound(const std::string& column) {
  return "O Campo \"" + column +
         "\" não foi encontrado na tabela !! \rAtualize a estrutura dos arquivos!!!\rComo: "
         "\"Módulo Principal\"- Menu \"Utilitarios\"-\"Atualização da Base de Dados\" "
         "!!!\r\rCaso a atualização não resolver o problema, atualize a \"Definição das "
         "tabelas\"-\"KALDEN\" através do módulo \"atualizador automático via internet\" ou pelo "
         "site.";
}

// Goes in front of the raw message, in a box with the "error" icon, only when a data-layer
// exception carries both vendor-library phrases.
const std::string kVendorLibrary =
    "DLL de conexão “FBCLIENT.DLL” do Firebird instalado no servidor deve ser de mesma versão e "
    "32 bits (x86).\r\r";
// The raw message is appended straight after these prefixes with no separator, as in
// kConnectionLost + "Unable to complete...".
const std::string kConnectionLost = "FALHA DE CONEXÃO. TENTE NOVAMENTE!!";
const std::string kGeneral = "O seguinte erro ocorreu...\rErro:";

// name becomes the test name through PrintTo and the suite's name generator; an empty boxes list
// means the handler must show nothing at all.
struct Case {
  const char* name;
  std::function<void()> raise;
  std::vector<SeenBox> boxes;
};

// The lambda captures the message pointer and any extra constructor arguments by value and builds
// the exception only when it is called; the pointer must therefore outlive the lambda, which holds
// for literals and for the c_str of the file-level strings.
template <class E, class... Args>
std::function<void()> Raise(const char* message, Args... args) {
  return [=] { throw E(QString::fromUtf8(message), args...); };
}

// Defined above kCases in the same file, so it is constructed before kCases takes its c_str.
const std::string kVendorMessage =
    "[FireDAC][Phys][FB]-314. Cannot load vendor library [fbclient.dll]. %1 is not a valid "
    "Win32 application.\nHint: check it is in the PATH or application EXE directories, and has "
    "x86 ARCHITECTURE.";
// Has the first phrase, in upper case, but not the second, so it is shown unchanged in an ordinary
// info box.
const std::string kVendorMissing =
    "[FireDAC][Phys][FB]-314. CANNOT LOAD VENDOR LIBRARY [fbclient.dll]. The specified module "
    "could not be found.";

// The rows pin edge cases: a range message appends % to both the value and the upper bound; a
// missing closing apostrophe makes the rest of the message the field name; "Field not found" with
// no apostrophe yields "ot found", read from a fixed offset; and because the first matching rule
// wins, "Key violation: Field 'PK_X' not found" becomes a structure box whose table is the text
// before the colon.
const Case kCases[] = {
    // The range message and its two renamed fields.
    {"RangePercConsumo",
     Raise<EDatabaseError>(
         "150 is not a valid value for field 'PercConsumo'. The allowed range is 0 to 100"),
     {Info("O Valor Informado de: <150%> é Inválido!!  O Valor do Campo  <Percentual de "
           "Consumo>  deve estar entre  <0>  e  <100%>")}},
    {"RangePercPerdaThroughTheDataLayer",
     Raise<EFDException>(
         "12.5 is not a valid value for field 'PercPerda'. The allowed range is 0 to 10"),
     {Info("O Valor Informado de: <12.5%> é Inválido!!  O Valor do Campo  <Percentual da "
           "Perda>  deve estar entre  <0>  e  <10%>")}},
    {"RangeOtherFieldKeepsItsName",
     Raise<EDatabaseError>(
         "-3 is not a valid value for field 'Quantidade'. The allowed range is -2 to 1000"),
     {Info("O Valor Informado de: <-3%> é Inválido!!  O Valor do Campo  <Quantidade>  deve "
           "estar entre  <-2>  e  <1000%>")}},
    // "Key violation" exact against contained.
    {"KeyViolationExact",
     Raise<EDatabaseError>("Key violation"),
     {{"Atenção", "warning", "Não foi possível inserir este Registro. Violação de Chave!!"}}},
    {"KeyViolationContained",
     Raise<EDatabaseError>("Key violation."),
     {Info("Violação de chave primária! Código já existe! Verifique! \rKey violation.")}},
    // The vendor library: both phrases, in any case, and only for the data layer's class.
    {"VendorLibraryBothPhrases",
     Raise<EFDException>(kVendorMessage.c_str()),
     {{"Atenção", "error", kVendorLibrary + kVendorMessage}}},
    {"VendorLibraryFirstPhraseOnly",
     Raise<EFDException>(kVendorMissing.c_str()),
     {Info(kVendorMissing)}},
    {"VendorLibraryOtherDatabaseClass",
     Raise<EDatabaseError>(kVendorMessage.c_str()),
     {Info(kVendorMessage)}},
    // Field and table names.
    {"FieldNotFoundInDataSet",
     Raise<EDatabaseError>("Clientes: Field 'NOME' not found"),
     {Structure(FieldNotFound("NOME", "Clientes"))}},
    {"FieldNotFoundWithoutDataSet",
     Raise<EDatabaseError>("Field 'NOME' not found"),
     {Structure(FieldNotFound("NOME", ""))}},
    {"FieldNotFoundWithoutClosingApostrophe",
     Raise<EDatabaseError>("Clientes: Field 'NOME not found"),
     {Structure(FieldNotFound("NOME not found", "Clientes"))}},
    {"FieldAtStartTooShortForAName",
     Raise<EFDException>("Field not found"),
     {Structure(FieldNotFound("ot found", ""))}},
    {"FieldNameWithAccentsAndEmoji",
     Raise<EDatabaseError>("Notas: Field 'AÇÃO😀' not found"),
     {Structure(FieldNotFound("AÇÃO😀", "Notas"))}},
    {"FieldTypeChanged",
     Raise<EDatabaseError>("Field 'VALOR' is not of the expected type"),
     {Structure(FieldTypeChanged("VALOR"))}},
    {"FieldMustHaveAValue",
     Raise<EDatabaseError>("Field 'NOME' must have a value"),
     {Info("O Campo 'NOME' deve ser preenchido!!")}},
    // The same failure as a named dataset of the suite raises it when a post leaves a
    // required field empty.
    {"RequiredFieldOfANamedDataSet",
     [] {
       // A named dataset with a required string field LEI, appended and posted while LEI is empty,
       // makes the data layer raise the required-field failure itself; the expected box names only
       // the field.
       data::TClientDataSet cds;
       cds.SetName(QStringLiteral("s"));
       cds.FieldDefs().Add(QStringLiteral("LEI"), platform::dataset::TFieldType::ftString, 20,
                           true);
       cds.CreateDataSet();
       cds.Append();
       cds.Post();
     },
     {Info("O Campo 'LEI' deve ser preenchido!!")}},
    {"FieldValueRequired",
     Raise<EDatabaseError>("Field value required. Field: NOME"),
     {Info("O Campo NOME deve ser preenchido!!")}},
    {"TableDoesNotExist",
     Raise<EDatabaseError>("Table does not exist. File: CLIENTES.DB"),
     {Info("O Arquivo não existe. -> CLIENTES.DB")}},
    // Rows with fixed texts.
    {"MasterHasDetail",
     Raise<EDatabaseError>("Master has detail records. Cannot delete or modify."),
     {Info("Não é possivel deletar este registro.\rEstá sendo utilizado em outro(s) "
           "cadastro(s).\r\rVerifique e tente novamente...")}},
    {"InvalidDate",
     Raise<EDatabaseError>("'31/02/2024' is not a valid date"),
     {Info("Data inválida, favor redigitá-la.")}},
    {"RecordLocked",
     Raise<EDatabaseError>("Record locked by another user. Table: X"),
     {Info("Acesso ao registro foi negado.\r\rO mesmo esta em uso por outro usuário.\r\rVerifique, "
           "ou tente mais tarde.")}},
    {"RecordDeleted",
     Raise<EDatabaseError>("Record/Key deleted"),
     {Info("Este registro foi excluído por outro usuário!!")}},
    {"ClosedDataset",
     Raise<EDatabaseError>("Cannot perform this operation on a closed dataset"),
     {Info("Um Arquivo utilizado por esta janela não está Aberto!!")}},
    {"NoPrinter",
     Raise<EDatabaseError>("There is no default printer currently selected"),
     {Info("ATENÇÃO! Não existe impressora instala ou definida como padrão.")}},
    {"NotInEditMode",
     Raise<EDatabaseError>("sqlTabEXE: Dataset not in edit or insert mode"),
     {Info("O Arquivo não está em modo edição ou inserção!!")}},
    {"FocusDisabled",
     Raise<EDatabaseError>("Cannot focus a disabled or invisible window"),
     {Info("Não é possível focar uma janela invisível ou inexistente!!")}},
    {"EmptyDataset",
     Raise<EDatabaseError>("Cannot perform this operation on an empty dataset"),
     {Info("Operação inválida em uma tabela vazia!!")}},
    {"CircularLinks",
     Raise<EDatabaseError>("Circular datalinks are not allowed"),
     {Info("Ocorreu um Circular Datalink!!")}},
    {"InvalidFloat",
     Raise<EDatabaseError>("'1,2,3' is not a valid floating point value"),
     {Info("Número inválido favor redigitá-lo!")}},
    {"InvalidInput",
     Raise<EDatabaseError>("Invalid input value.  Use escape key to abandon"),
     {Info("Conteúdo do campo informado Inválido!! Após [Ok], Pressione [Esc] para retornar o "
           "conteúdo anterior")}},
    // The first matching row wins.
    {"FieldNotFoundBeforeKeyViolation",
     Raise<EDatabaseError>("Key violation: Field 'PK_X' not found"),
     {Structure(FieldNotFound("PK_X", "Key violation"))}},
    // Connection failures: without a shared connection, exactly one box.
    {"DatabaseConnectionLost",
     Raise<EDatabaseError>("Unable to complete network request to host \"srv\"."),
     {Info(kConnectionLost + "Unable to complete network request to host \"srv\".")}},
    {"DataLayerConnectionLost",
     Raise<EFDException>("[FireDAC][Phys][FB]Unable to complete network request", 335544721),
     {Info(kConnectionLost + "[FireDAC][Phys][FB]Unable to complete network request")}},
    {"OtherEngineClassTakesTheDatabaseChain",
     Raise<EIBClientError>("Key violation", 0, 335544665),
     {{"Atenção", "warning", "Não foi possível inserir este Registro. Violação de Chave!!"}}},
    {"DatabaseEmptyMessageIsSilent", Raise<EDatabaseError>(""), {}},
    {"DatabaseOtherMessageAsItIs", Raise<EDatabaseError>("Algo falhou"), {Info("Algo falhou")}},
    // Engine failures go to the engine table only, whatever their message says.
    {"EngineKnownCode",
     Raise<EIBInterBaseError>("violation of PRIMARY or UNIQUE KEY", -803, 335544665),
     {Info("Chave Primária já existente. Regitro não pode ser duplicado")}},
    {"EngineUnknownCodeIsSilent", Raise<EIBInterBaseError>("Key violation", -803, 335544752), {}},
    // Run-time library failures.
    {"ConvertError",
     Raise<EConvertError>("'abc' is not a valid integer value"),
     {Info("Data ou Número Inválido.\r Verifique se os dados digitados estão dentro da faixa "
           "permitida! O seguinte Erro Ocorreu:'abc' is not a valid integer value")}},
    {"ConvertErrorNeverTakesTheDatabaseChain",
     Raise<EConvertError>("Key violation"),
     {Info("Data ou Número Inválido.\r Verifique se os dados digitados estão dentro da faixa "
           "permitida! O seguinte Erro Ocorreu:Key violation")}},
    {"AccessViolationOutsideTheDebugger",
     Raise<EAccessViolation>("Access violation at address 00000000"),
     {}},
    {"AbortNeverReachesTheHandler", Raise<EAbort>("Operation aborted"), {}},
    // The general chain.
    {"TableUnknown",
     Raise<Exception>("Table unknown\nATUALIZACAO\nAt line 1, column 15"),
     {Structure(TableNotFound("ATUALIZACAO"))}},
    {"TableUnknownOnOneLine",
     Raise<Exception>("TABLE UNKNOWN ATUALIZACAO"),
     {Structure(TableNotFound("ATUALIZACAO"))}},
    {"TableUnknownShort", Raise<Exception>("table unknown"), {Structure(TableNotFound(""))}},
    {"ColumnUnknown",
     Raise<Exception>("Dynamic SQL Error\nSQL error code = -206\ncolumn unknown\nNOME\nAt line 1"),
     {Structure(ColumnNotFound("NOME"))}},
    {"ColumnUnknownAtTheEnd",
     Raise<Exception>("COLUMN UNKNOWN\nVALOR"),
     {Structure(ColumnNotFound("VALOR"))}},
    {"GeneralConnectionLost",
     Raise<Exception>("unable to complete network request"),
     {Info(kConnectionLost + "unable to complete network request")}},
    {"GeneralOther",
     Raise<EOSError>("Lista de módulos não encontrada", 2),
     {Info(kGeneral + "Lista de módulos não encontrada")}},
    {"GeneralEmptyMessageStillShown", Raise<Exception>(""), {Info(kGeneral)}},
    {"GeneralKeyViolationIsNotADatabaseFailure",
     Raise<Exception>("Key violation"),
     {Info(kGeneral + "Key violation")}},
    {"ForeignFailure",
     [] { throw std::runtime_error("bad_alloc somewhere"); },
     {Info(kGeneral + "bad_alloc somewhere")}},
};

// Lets gtest print a failing Case by its name instead of dumping the bytes of its std::function.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class AppExceptionCase : public testing::TestWithParam<Case> {};

// The handler is installed first and the recorder lives until the comparison, so it captures every
// box shown while the failure is raised from an event handler.
TEST_P(AppExceptionCase, ShowsTheExpectedBoxes) {
  errors::Instala_AppException();
  BoxRecorder recorder;
  errors_test::RaiseFromEventHandler(GetParam().raise);
  EXPECT_EQ(recorder.boxes, GetParam().boxes);
}

// Test names come from Case::name, so each name must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rules, AppExceptionCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The 30000-character column name comes back as 19999 characters in the single structure box, so
// the name taken from the message is cut to that length.
TEST(AppException, VeryLongColumnNameIsCutAt19999Characters) {
  errors::Instala_AppException();
  BoxRecorder recorder;
  const QString name(30000, u'X');
  errors_test::RaiseFromEventHandler([&] { throw Exception("Column unknown\n" + name + "\n"); });
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0], Structure(ColumnNotFound(std::string(19999, 'X'))));
}

// The child becomes traced by this process, as under a debugger, raises an access violation
// from an event handler and writes the boxes it was shown to a pipe, one per line as
// "title|icon|text" with line breaks escaped.
TEST(AppException, AccessViolationUnderADebuggerIsShown) {
  errors::Instala_AppException();  // the handler's form is made here, not in the child
  int out[2];
  // The child writes its report to out[1] and the parent reads it from out[0].
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(out[0]);
    // Exit code 3 tells the parent that tracing was refused, and the test is then skipped instead
    // of failed; _exit keeps the child from running gtest's exit handlers and static destructors.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(3);
    std::string report;
    {
      BoxRecorder recorder;
      errors_test::RaiseFromEventHandler(
          [] { throw EAccessViolation("Access violation at address 00000000. Read of 0"); });
      for (const SeenBox& box : recorder.boxes) {
        std::string text;
        // Escaping \r lets each box fit on one report line, which the expected string below relies
        // on.
        for (char c : box.text) text += c == '\r' ? std::string("\\r") : std::string(1, c);
        report += box.title + "|" + box.icon + "|" + text + "\n";
      }
    }
    // A short write exits with 4, which the parent's check for status 0 turns into a failure.
    const bool written = write(out[1], report.data(), report.size()) == ssize_t(report.size());
    _exit(written ? 0 : 4);
  }
  // The parent closes its write end, so the read loop gets EOF once the child has exited and
  // closed its copy.
  close(out[1]);
  std::string report;
  char buffer[4096];
  // Reads until read returns 0 (end of file) or a negative value (error).
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  // waitpid reaps the child, and its exit code then tells apart a skip (3), a write failure (4)
  // and success (0).
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "ptrace is not permitted here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // Under a debugger the access violation is shown with a fixed explanation in front of its
  // message, whereas the AccessViolationOutsideTheDebugger row shows nothing.
  EXPECT_EQ(report,
            "Atenção|information|Erro de violação de compartilhamento de Memória.\\rErro interno "
            "da aplicação.Anote o módulo que você está operando\\r e contate seu "
            "representante...\\r\\rAccess violation at address 00000000. Read of 0\n");
}

// A repeated install keeps the same global form, owned by the application object, instead of
// making a new one.
TEST(AppException, InstallCreatesOneHandlerOwnedByTheApplicationAndRebinds) {
  errors::Instala_AppException();
  errors::TfrmAppException* first = errors::frmAppException;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Owner(), &platform::ui::Application());
  errors::Instala_AppException();
  EXPECT_EQ(errors::frmAppException, first);

  // A later handler object takes over the binding at the next call.
  auto* second = new errors::TfrmAppException(&platform::ui::Application());
  // Pointing the global at a second form and installing again rebinds the handler; the first form
  // is then deleted, so the box recorded afterwards can only come from the second.
  errors::frmAppException = second;
  errors::Instala_AppException();
  delete first;
  BoxRecorder recorder;
  errors_test::RaiseFromEventHandler([] { throw Exception("x"); });
  EXPECT_EQ(recorder.boxes, std::vector<SeenBox>{Info(kGeneral + "x")});
}

}  // namespace
