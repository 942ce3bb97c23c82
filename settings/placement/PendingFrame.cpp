#include "settings/placement/PendingFrame.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "settings/placement/FormPlacement.h"

namespace settings {
namespace {

constexpr char kObjectName[] = "morvel_pending_frame";
// Once exposed without a frame, how long a window manager may take to frame the window.
constexpr int kPatienceMs = 10000;
// After the frame is given, how long a late answer of the window manager (a configure sent
// before ours was seen) is put right; each request restarts it.
constexpr int kSettleMs = 1500;
constexpr int kMaxRequests = 4;

constexpr Qt::WindowStates kManagedStates = Qt::WindowMaximized | Qt::WindowFullScreen;

bool Framed(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle && handle->isExposed() && !FrameMarginsOf(window).isNull();
}

}  // namespace

void TPendingFrame::Apply(QWidget& window, const QRect& frame) {
  if (auto* pending = const_cast<TPendingFrame*>(Of(window))) pending->Finish();
  // Absolute from the stored frame, so giving it twice gives the same window.
  const QRect client = frame.marginsRemoved(FrameMarginsOf(window));
  window.setGeometry(client);
  if (!Framed(window)) (new TPendingFrame(window, frame))->requested_ = client;
}

const TPendingFrame* TPendingFrame::Of(const QWidget& window) {
  return window.findChild<TPendingFrame*>(kObjectName, Qt::FindDirectChildrenOnly);
}

TPendingFrame::TPendingFrame(QWidget& window, const QRect& frame)
    : QObject(&window), window_(window), frame_(frame) {
  setObjectName(kObjectName);
  patience_.setSingleShot(true);
  patience_.setInterval(kPatienceMs);
  connect(&patience_, &QTimer::timeout, this, [this] { Finish(); });
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, [this] { Finish(); });
  window.installEventFilter(this);
  WatchHandle();
  QueueCheck();
}

TPendingFrame::~TPendingFrame() {
  if (handle_) handle_->removeEventFilter(this);
}

void TPendingFrame::WatchHandle() {
  QWindow* handle = window_.windowHandle();
  if (!handle || handle == handle_) return;
  if (handle_) handle_->removeEventFilter(this);
  handle_ = handle;
  handle_->installEventFilter(this);
}

bool TPendingFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::WinIdChange:
        WatchHandle();
        QueueCheck();
        break;
      case QEvent::Hide: Finish(); break;
      default: break;
    }
  } else if (watched == handle_) {
    // The map (exposure) and every configure notice the window manager sends.
    switch (event->type()) {
      case QEvent::Expose:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowStateChange: QueueCheck(); break;
      default: break;
    }
  }
  return false;
}

// After the event at hand, so that the platform has taken the notice it carries.
void TPendingFrame::QueueCheck() {
  if (checkQueued_) return;
  checkQueued_ = true;
  QMetaObject::invokeMethod(
      this, [this] { Check(); }, Qt::QueuedConnection);
}

void TPendingFrame::Check() {
  checkQueued_ = false;
  if (objectName().isEmpty()) return;  // finished
  if (window_.windowState() & kManagedStates) return Finish();
  if (!handle_ || !handle_->isExposed()) return;  // not mapped yet (or minimised)
  const QMargins margins = handle_->frameMargins();
  if (margins.isNull()) {
    if (!patience_.isActive() && !settle_.isActive()) patience_.start();
    return;
  }
  patience_.stop();
  Settle(frame_.marginsRemoved(margins));
}

void TPendingFrame::Settle(const QRect& client) {
  if (!settle_.isActive() && requests_ == 0) settle_.start();
  if (window_.geometry() == client || requests_ >= kMaxRequests) return;
  ++requests_;
  Request(client);
  settle_.start();
}

void TPendingFrame::Request(const QRect& client) {
  requested_ = client;
  window_.setGeometry(client);
}

void TPendingFrame::Finish() {
  if (objectName().isEmpty()) return;
  setObjectName(QString());
  patience_.stop();
  settle_.stop();
  window_.removeEventFilter(this);
  if (handle_) handle_->removeEventFilter(this);
  deleteLater();
}

}  // namespace settings
