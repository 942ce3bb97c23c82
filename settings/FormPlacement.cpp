#include "settings/FormPlacement.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "settings/SettingsError.h"

namespace settings {
namespace {

constexpr Qt::WindowStates kShownStates =
    Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

int StateCode(Qt::WindowStates state) {
  if (state & Qt::WindowMinimized) return wsCodeMinimized;
  if (state & Qt::WindowMaximized) return wsCodeMaximized;
  return wsCodeNormal;
}

void ApplyState(QWidget& window, int code) {
  Qt::WindowStates others = window.windowState() & ~kShownStates;
  switch (code) {
    case wsCodeNormal: window.setWindowState(others); break;
    case wsCodeMinimized: window.setWindowState(others | Qt::WindowMinimized); break;
    case wsCodeMaximized: window.setWindowState(others | Qt::WindowMaximized); break;
    default: break;  // unknown codes keep the state the window has
  }
}

// Until the window manager has framed a window its frame reads as nothing, so a placement
// restored before the window is mapped would make the stored outer size the inner one and the
// window would grow by its frame every session. Once the frame is known, the outer size and
// position are applied again, once.
class TFrameCorrection : public QObject {
 public:
  TFrameCorrection(QWidget& window, const QSize& outer, const QPoint& topLeft)
      : QObject(&window), window_(window), outer_(outer), topLeft_(topLeft) {
    window.installEventFilter(this);
    // The frame may become known without an event reaching the window: look now and then,
    // and give up where no window manager frames windows.
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, [this] { Check(); });
    poll_.start();
    clock_.start();
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Move: case QEvent::Resize: case QEvent::Show: case QEvent::Expose:
      case QEvent::WindowActivate: case QEvent::UpdateRequest: Check(); break;
      default: break;
    }
    return false;
  }

 private:
  void Check() {
    if (done_) return;
    const QSize extra = window_.frameGeometry().size() - window_.geometry().size();
    const bool framed = extra.width() > 0 || extra.height() > 0;
    if (!framed && clock_.elapsed() < kPatienceMs) return;
    done_ = true;
    poll_.stop();
    window_.removeEventFilter(this);
    if (framed && !(window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
      // In client coordinates: a frame position may still be read with stale margins.
      const QPoint margin = window_.geometry().topLeft() - window_.frameGeometry().topLeft();
      window_.setGeometry(QRect(topLeft_ + margin, outer_ - extra));
    }
    deleteLater();
  }

  static constexpr int kPatienceMs = 5000;
  QWidget& window_;
  QSize outer_;
  QPoint topLeft_;
  QTimer poll_;
  QElapsedTimer clock_;
  bool done_ = false;
};

}  // namespace

QSize CurrentScreenSize(const QWidget& window) {
  QScreen* screen = window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) throw ESettingsError("There is no screen");
  return screen->size();
}

TFormPlacement PlacementOf(const QWidget& window) {
  QSize screen = CurrentScreenSize(window);
  QRect frame = window.frameGeometry();
  return {screen.width(), screen.height(), StateCode(window.windowState()),
          frame.width(), frame.height(), frame.x(), frame.y()};
}

void ApplyPlacement(QWidget& window, const TFormPlacement& placement) {
  ApplyState(window, placement.WindowState);
  if (window.windowState() & Qt::WindowMaximized) return;
  // The stored size is the outer one; the frame the window manager adds comes off it.
  QSize frameExtra = window.frameGeometry().size() - window.geometry().size();
  window.move(placement.Left, placement.Top);
  window.resize(placement.Width - frameExtra.width(), placement.Height - frameExtra.height());
  if (frameExtra.isNull() && !window.testAttribute(Qt::WA_Mapped))
    new TFrameCorrection(window, QSize(placement.Width, placement.Height),
                         QPoint(placement.Left, placement.Top));
}

}  // namespace settings
