/*
 * Builds the window's message boxes: a Yes/No question, and an error box made of what failed,
 * advice and the exception's text as details. DescribeError picks the advice from the exception:
 * an ODBC error with a lost connection, then an ODBC lock conflict, else general advice; a
 * conversion error also renames what failed after its product and puts its cause in the details.
 * Both boxes get a spacer so they are never narrower than their caption.
 */
#include "conversion/window/WindowMessages.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QSpacerItem>

#include "conversion/Conversion.h"
#include "dac/odbc/ODBCError.h"

namespace conversion {

namespace {

const char* const kAdviceConnection =
    "A ligação à base de dados perdeu-se. Feche a janela e volte a abri-la; se o erro se "
    "repetir, verifique a rede e o servidor da base de dados.";
const char* const kAdviceInUse =
    "Outro utilizador ou programa está a usar estes dados. Tente de novo daqui a pouco.";
const char* const kAdviceGeneral =
    "Tente de novo. Se o erro se repetir, guarde a mensagem dos detalhes e contacte o "
    "suporte técnico.";

// SQLSTATEs of a lock another transaction holds, a deadlock or a serialization failure.
bool LockConflict(const dac::EODBCError& error) {
  // A database reported in use counts as a conflict before any state is looked at; otherwise one
  // matching record among all of them suffices.
  if (error.DatabaseInUse()) return true;
  for (const dac::TDiagRec& record : error.DiagRecs()) {
    const std::string& state = record.SqlState;
    if (state == "55P03" || state == "40001" || state == "40P01" || state == "HYT00") return true;
  }
  return false;
}

QString AdviceFor(const std::exception& error) {
  if (const auto* odbc = dynamic_cast<const dac::EODBCError*>(&error)) {
    // Connection loss is checked first, so an error that also carries a lock state gets the advice
    // to reopen.
    if (odbc->ConnectionLost()) return QString::fromUtf8(kAdviceConnection);
    if (LockConflict(*odbc)) return QString::fromUtf8(kAdviceInUse);
  }
  return QString::fromUtf8(kAdviceGeneral);
}

// A message box sizes itself by its texts only; a spacer keeps its caption whole.
void KeepCaptionWhole(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  // A box whose layout is not a grid keeps its own width.
  if (!grid) return;
  // A quarter more than the caption's text width plus 120 pixels for the title bar's frame and
  // buttons: a 200-pixel caption gives 200*5/4+120 = 370.
  const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) * 5 / 4 + 120;
  // A zero-height spacer in a new row across all columns widens the box without adding height.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

bool AskSimNao(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setObjectName("QuestionBox");
  // The ampersands make S and N the buttons' keyboard mnemonics.
  box.button(QMessageBox::Yes)->setText(QString::fromUtf8("&Sim"));
  box.button(QMessageBox::No)->setText(QString::fromUtf8("&Não"));
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  KeepCaptionWhole(box);
  return box.exec() == QMessageBox::Yes;
}

TErrorReport DescribeError(const QString& failed, const std::exception& error) {
  // Details hold the exception's whole text unless a conversion error replaces them below.
  TErrorReport report{failed, AdviceFor(error), QString::fromUtf8(error.what())};
  // The product an apply stopped at belongs to what failed; its cause is the detail.
  if (const auto* conversion = dynamic_cast<const EConversionError*>(&error)) {
    // Replaces the caller's sentence: a stop at product A12 reads "Não foi possível aplicar o
    // artigo A12.".
    report.Failed = QString::fromUtf8("Não foi possível aplicar o artigo %1.")
                        .arg(QString::fromStdString(conversion->Product()));
    report.Details = QString::fromStdString(conversion->Cause());
  }
  return report;
}

void ShowErrorReport(QWidget* parent, const QString& caption, const TErrorReport& report,
                     const QString& lead) {
  QString text = report.Failed;
  // The lead goes first, a blank line before the failed sentence.
  if (!lead.isEmpty()) text = lead + "\r\n\r\n" + text;
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
  box.setObjectName("ErrorBox");
  box.setInformativeText(report.Advice);
  box.setDetailedText(report.Details);
  KeepCaptionWhole(box);
  box.exec();
}

}  // namespace conversion
