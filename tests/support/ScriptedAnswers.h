#pragma once
// Answers the message boxes the window shows with the buttons a test scripted, in order,
// recording what each box said. A box with no scripted answer gets its OK or No button.
#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <vector>

struct TShownBox {
  QString text, caption;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  // The informative text under the text, the details, and the buttons' texts in order.
  QString informative, details;
  QStringList buttonTexts;
};

class TScriptedAnswers : public QObject {
 public:
  explicit TScriptedAnswers(std::deque<QMessageBox::StandardButton> answers = {});
  const std::vector<TShownBox>& Shown() const { return shown_; }

 private:
  void AnswerActiveBox();

  QTimer timer_;
  std::deque<QMessageBox::StandardButton> answers_;
  std::vector<TShownBox> shown_;
};
