/*
 * A timer firing every 10 ms checks the application's active modal widget. A visible QMessageBox
 * has its text, caption, icon, stay-on-top flag, informative and detailed text recorded in shown_,
 * and is then answered. Any other visible modal widget is closed and counted.
 */
#include "tests/plugin/MessageBoxAnswerer.h"

#include <QAbstractButton>
#include <QApplication>

MessageBoxAnswerer::MessageBoxAnswerer() {
  timer_.setInterval(10);
  connect(&timer_, &QTimer::timeout, this, [this] { answerActiveBox(); });
  timer_.start();
}

void MessageBoxAnswerer::answerActiveBox() {
  QWidget* modal = QApplication::activeModalWidget();
  auto* box = qobject_cast<QMessageBox*>(modal);
  // Each tick handles at most one modal widget, so a box that stays visible after a close is only
  // answered on a later tick.
  if (!box && modal && modal->isVisible()) {
    ++windowsClosed_;
    modal->close();
    return;
  }
  if (!box || !box->isVisible()) return;
  shown_.push_back({box->text(), box->windowTitle(), box->icon(),
                    box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), box->informativeText(),
                    box->detailedText()});
  // A box without an OK button is rejected instead, so every recorded box is dismissed.
  QAbstractButton* ok = box->button(QMessageBox::Ok);
  if (ok)
    ok->click();
  else
    box->reject();
}
