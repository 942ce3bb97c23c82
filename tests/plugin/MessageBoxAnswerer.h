#pragma once
// Answers the message boxes a call shows, recording what each one said; closes any other
// modal window (the conversion window) as its close box would, counting them.
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

struct ShownMessage {
  QString text;
  QString caption;
  QMessageBox::Icon icon;
  bool stayOnTop;
  QString informativeText;
  QString detailedText;
};

class MessageBoxAnswerer : public QObject {
 public:
  MessageBoxAnswerer();
  const std::vector<ShownMessage>& Shown() const { return shown_; }
  int WindowsClosed() const { return windowsClosed_; }

 private:
  void answerActiveBox();

  QTimer timer_;
  std::vector<ShownMessage> shown_;
  int windowsClosed_ = 0;
};
