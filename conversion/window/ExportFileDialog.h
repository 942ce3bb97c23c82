#pragma once
// The window's file dialogs for its CSV files (the log's export, plans): Qt's own dialog (not
// the desktop's, whose language is the desktop's), its labels in Portuguese where Qt's
// catalogue has none.
#include <QFileDialog>
#include <QString>

namespace conversion {

// Sets up a save dialog for a CSV file named "modificados.csv" by default.
void PrepareExportDialog(QFileDialog& dialog);
// Asks for the export's file name; empty when cancelled.
QString AskExportFile(QWidget* parent, const QString& caption);

// Sets up a dialog for a CSV file: to save one (named defaultName unless the user changes it)
// or to open an existing one.
void PrepareCsvDialog(QFileDialog& dialog, QFileDialog::AcceptMode mode,
                      const QString& defaultName = QString());
// Asks for a plan's file name, to save or to open; empty when cancelled.
QString AskPlanFile(QWidget* parent, const QString& caption, QFileDialog::AcceptMode mode);

}  // namespace conversion
