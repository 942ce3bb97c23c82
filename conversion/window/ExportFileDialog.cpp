#include "conversion/window/ExportFileDialog.h"

namespace conversion {

void PrepareExportDialog(QFileDialog& dialog) {
  dialog.setObjectName("ExportFileDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter("CSV (*.csv)");
  dialog.setDefaultSuffix("csv");
  dialog.selectFile("modificados.csv");
  dialog.setLabelText(QFileDialog::LookIn, QString::fromUtf8("Procurar em:"));
  dialog.setLabelText(QFileDialog::FileName, QString::fromUtf8("Nome do ficheiro:"));
  dialog.setLabelText(QFileDialog::FileType, QString::fromUtf8("Ficheiros do tipo:"));
  dialog.setLabelText(QFileDialog::Accept, QString::fromUtf8("&Guardar"));
  dialog.setLabelText(QFileDialog::Reject, QString::fromUtf8("&Cancelar"));
}

QString AskExportFile(QWidget* parent, const QString& caption) {
  QFileDialog dialog(parent, caption);
  PrepareExportDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

}  // namespace conversion
