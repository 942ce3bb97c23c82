#include "conversion/window/CommandProgress.h"

#include <QCoreApplication>

namespace conversion {

namespace {
// Each redraw paints the dialog and waits on the display (about a millisecond offscreen, a few
// on a busy X server); five a second keep the count moving and the cancel button answering at
// a small fraction of a percent of the work.
constexpr qint64 kRedrawMs = 200;
}  // namespace

TCommandProgress::TCommandProgress(QWidget* parent, const QString& label, TConversion& engine,
                                   int delayMs)
    : engine_(engine),
      dialog_(
          std::make_unique<QProgressDialog>(label, QString::fromUtf8("Cancelar"), 0, 0, parent)) {
  dialog_->setObjectName("ProgressDialog");
  // The window's caption, not the program's file name.
  if (parent) dialog_->setWindowTitle(parent->window()->windowTitle());
  dialog_->setWindowModality(Qt::WindowModal);
  dialog_->setMinimumDuration(delayMs);
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setValue(0);
  sinceRedraw_.start();
  engine_.OnProgress = [this](int done, int total) { return Report(done, total); };
}

TCommandProgress::~TCommandProgress() { engine_.OnProgress = nullptr; }

bool TCommandProgress::Report(int done, int total) {
  // On time alone: a count taken before the command may be short, and every later row would
  // then look like the last one.
  if (done > 1 && sinceRedraw_.elapsed() < kRedrawMs) return !dialog_->wasCanceled();
  sinceRedraw_.restart();
  if (dialog_->maximum() != total) dialog_->setMaximum(total);
  dialog_->setLabelText(dialog_->labelText().section('\n', 0, 0) +
                        QString("\n%1 / %2").arg(done).arg(total));
  dialog_->setValue(done);
  // The cancel button is pressed in the events handled here.
  if (dialog_->isVisible()) QCoreApplication::processEvents();
  return !dialog_->wasCanceled();
}

}  // namespace conversion
