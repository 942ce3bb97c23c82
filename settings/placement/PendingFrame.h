#pragma once
// A window's outer frame given before the window manager has framed the window. Until then the
// frame reads as nothing, so the stored outer size would become the inner one and the window
// would grow by its frame every session: the frame is given again, from the same stored
// rectangle, once the window is mapped and its frame is known.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QWidget;
class QWindow;

namespace settings {

class TPendingFrame : public QObject {
 public:
  // Gives window the outer frame now, as far as its frame is known, and again once the window
  // manager has framed it. A frame still pending on window is dropped.
  static void Apply(QWidget& window, const QRect& frame);

  // The frame still waiting for the window manager or to settle, or nullptr.
  static const TPendingFrame* Of(const QWidget& window);

  QRect Frame() const { return frame_; }
  // The inner rectangle last asked for; a window found elsewhere was placed since.
  QRect Requested() const { return requested_; }

  ~TPendingFrame() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TPendingFrame(QWidget& window, const QRect& frame);
  void WatchHandle();
  void QueueCheck();
  void Check();
  void Settle(const QRect& client);
  void Request(const QRect& client);
  void Finish();

  QWidget& window_;
  QRect frame_;
  QRect requested_;
  QPointer<QWindow> handle_;
  QTimer patience_;  // bounds the wait where no window manager frames windows
  QTimer settle_;    // bounds the watch for the window manager's late answers
  int requests_ = 0;
  bool checkQueued_ = false;
};

}  // namespace settings
