/*
 * Sets up Qt's own file dialogs for CSV files and runs them modally. PrepareCsvDialog holds the
 * setup both callers share. Each Ask function gives its dialog an object name and a default file.
 * AskFile turns a cancel or an empty selection into an empty string.
 */
#include "conversion/window/ExportFileDialog.h"

namespace conversion {

namespace {

// exec blocks until the dialog closes; only the first selected file is returned.
QString AskFile(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

}  // namespace

void PrepareCsvDialog(QFileDialog& dialog, QFileDialog::AcceptMode mode,
                      const QString& defaultName) {
  const bool saving = mode == QFileDialog::AcceptSave;
  // Qt applies the labels set below only to its non-native dialog.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(mode);
  // Opening uses ExistingFile, so a name that does not exist cannot be accepted.
  dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter("CSV (*.csv)");
  if (saving) {
    // A name typed without an extension gets ".csv" appended.
    dialog.setDefaultSuffix("csv");
    if (!defaultName.isEmpty()) dialog.selectFile(defaultName);
  }
  dialog.setLabelText(QFileDialog::LookIn, QString::fromUtf8("Procurar em:"));
  dialog.setLabelText(QFileDialog::FileName, QString::fromUtf8("Nome do ficheiro:"));
  dialog.setLabelText(QFileDialog::FileType, QString::fromUtf8("Ficheiros do tipo:"));
  dialog.setLabelText(QFileDialog::Accept, QString::fromUtf8(saving ? "&Guardar" : "&Abrir"));
  dialog.setLabelText(QFileDialog::Reject, QString::fromUtf8("&Cancelar"));
}

void PrepareExportDialog(QFileDialog& dialog) {
  dialog.setObjectName("ExportFileDialog");
  PrepareCsvDialog(dialog, QFileDialog::AcceptSave, "modificados.csv");
}

QString AskExportFile(QWidget* parent, const QString& caption) {
  QFileDialog dialog(parent, caption);
  PrepareExportDialog(dialog);
  return AskFile(dialog);
}

QString AskPlanFile(QWidget* parent, const QString& caption, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, caption);
  dialog.setObjectName("PlanFileDialog");
  PrepareCsvDialog(dialog, mode, "plano.csv");
  return AskFile(dialog);
}

}  // namespace conversion
