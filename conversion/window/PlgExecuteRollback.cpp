// The one message after a rollback of applied work: the command's error, and what the
// rollback undid, so that the user never takes the list for what was saved.
#include <QMessageBox>
#include <stdexcept>

#include "QuenTranslate/QuenDictionary.h"
#include "conversion/window/UPlgExecute.h"
#include "conversion/window/WindowMessages.h"

namespace conversion {

namespace {

QString Translated(const char* text) { return QString::fromStdString(::Translate(text)); }

// Picks the text by count: 0 gives none, 1 gives one, and any other count gives many with its %1
// filled after translation, so that 4 reads "Os 4 artigos aplicados foram desfeitos…".
QString Counted(int count, const char* none, const char* one, const char* many) {
  if (count == 0) return Translated(none);
  if (count == 1) return Translated(one);
  return Translated(many).arg(count);
}

QString UndoneText(const TUndoneWork& undone) {
  QString text;
  if (undone.ConnectionLost) text += Translated("A ligação à base de dados perdeu-se. ");
  text += Counted(undone.Products, "Nada foi guardado na base de dados.",
                  "O artigo aplicado foi desfeito: nada foi guardado na base de dados.",
                  "Os %1 artigos aplicados foram desfeitos: nada foi guardado na base de dados.");
  text += "\r\n";
  if (undone.ListReloaded) {
    text += Translated("A lista mostra de novo o que a base de dados tem.");
  } else {
    // A lost connection already heads the text and accounts for the unread list, so only then is
    // the sentence about the failed reading left out; the advice to reopen follows in both cases.
    if (!undone.ConnectionLost)
      text += Translated("Não foi possível ler de novo a lista de artigos. ");
    text += Translated("Feche a janela e volte a abri-la para recomeçar.");
  }
  // Added only for a positive count, so the empty none text is never shown; the sentence opens a
  // new line after the one about the list.
  if (undone.DroppedChoices > 0)
    text +=
        "\r\n" +
        Counted(
            undone.DroppedChoices, "",
            "A escolha de 1 artigo que entretanto mudou na base de dados foi retirada.",
            "As escolhas de %1 artigos que entretanto mudaram na base de dados foram retiradas.");
  return text;
}

}  // namespace

void TPlgExecuteFRM::ReportFailure(const std::string& message) {
  ReportFailure(Translated("Não foi possível concluir a operação."), std::runtime_error(message));
}

void TPlgExecuteFRM::ReportFailure(const QString& failed, const std::exception& error) {
  // The lead is built only when the engine's record says a rollback happened; otherwise the box
  // shows the error report alone.
  const TUndoneWork undone = engine_.TakeUndone();
  ShowErrorReport(this, windowTitle(), DescribeError(failed, error),
                  undone.Happened ? UndoneText(undone) : QString());
}

}  // namespace conversion
