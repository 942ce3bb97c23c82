/*
 * A 5 ms timer checks the active modal widget; each visible message box is recorded, then
 * answered, which needs a running event loop such as the box's own.
 */
#include "tests/support/ScriptedAnswers.h"

#include <QAbstractButton>
#include <QApplication>

TScriptedAnswers::TScriptedAnswers(std::deque<QMessageBox::StandardButton> answers)
    : answers_(std::move(answers)) {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, [this] { AnswerActiveBox(); });
  timer_.start();
}

void TScriptedAnswers::AnswerActiveBox() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box || !box->isVisible()) return;
  QStringList buttonTexts;
  for (QAbstractButton* button : box->buttons()) buttonTexts << button->text();
  shown_.push_back({box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                    box->informativeText(), box->detailedText(), buttonTexts});
  // Without a scripted answer: No if the box has it, else OK.
  QMessageBox::StandardButton answer = QMessageBox::Ok;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  } else if (box->button(QMessageBox::No)) {
    answer = QMessageBox::No;
  }
  // A chosen button the box lacks rejects the box, as Escape would.
  if (QAbstractButton* button = box->button(answer))
    button->click();
  else
    box->reject();
}
