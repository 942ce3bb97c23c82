#pragma once
// The window's message boxes in Portuguese whatever translations Qt has: questions answered
// with "Sim"/"Não", and errors told as what failed and what to do, with the driver's own
// text behind the box's details.
#include <QMessageBox>
#include <QString>
#include <exception>

namespace conversion {

// Yes/No question (No by default); true for "Sim".
bool AskSimNao(QWidget* parent, const QString& caption, const QString& text);

// A failure as the user reads it: what failed and what to do, and the driver's text.
struct TErrorReport {
  QString Failed, Advice, Details;
};

// failed: what the command could not do ("Não foi possível …"). The advice follows from the
// kind of error; the exception's whole text goes to the details.
TErrorReport DescribeError(const QString& failed, const std::exception& error);

// A critical box; lead comes before the report (may be empty). The box is at least as wide
// as its caption, so that the caption shows whole.
void ShowErrorReport(QWidget* parent, const QString& caption, const TErrorReport& report,
                     const QString& lead = QString());

}  // namespace conversion
