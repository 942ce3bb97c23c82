#pragma once
// The save dialog of the log's export: Qt's own dialog (not the desktop's, whose language is
// the desktop's), its labels in Portuguese where Qt's catalogue has none.
#include <QFileDialog>
#include <QString>

namespace conversion {

// Sets up a save dialog for a CSV file named "modificados.csv" by default.
void PrepareExportDialog(QFileDialog& dialog);
// Asks for the export's file name; empty when cancelled.
QString AskExportFile(QWidget* parent, const QString& caption);

}  // namespace conversion
