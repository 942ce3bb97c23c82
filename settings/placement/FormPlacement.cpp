#include "settings/placement/FormPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "settings/SettingsError.h"
#include "settings/placement/PendingFrame.h"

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

QScreen* ScreenOf(const QWidget& window) {
  QScreen* screen = window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) throw ESettingsError("There is no screen");
  return screen;
}

// A frame saved on a larger screen may lie partly or wholly beyond this one: it is moved, and
// shrunk where it is larger, onto the screen's free area.
QRect OntoArea(QRect frame, const QRect& area) {
  frame.setWidth(std::min(frame.width(), area.width()));
  frame.setHeight(std::min(frame.height(), area.height()));
  frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width()));
  frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
  return frame;
}

}  // namespace

QSize CurrentScreenSize(const QWidget& window) { return ScreenOf(window)->size(); }

QMargins FrameMarginsOf(const QWidget& window) {
  // The platform's own margins, renewed with every configure notice, rather than the widget's
  // copy, which is taken only when the window moves or resizes: a window framed where it
  // stood would keep reading no frame.
  if (const QWindow* handle = window.windowHandle(); handle && handle->handle())
    return handle->frameMargins();
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                  frame.right() - client.right(), frame.bottom() - client.bottom());
}

TFormPlacement PlacementOf(const QWidget& window) {
  QSize screen = CurrentScreenSize(window);
  // A restored frame not yet framed reads as the restored one, unless the window was placed
  // since: saving before the window manager answered must not save the frame twice.
  const TPendingFrame* pending = TPendingFrame::Of(window);
  const bool managed = window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
  const QRect frame = pending && !managed && window.geometry() == pending->Requested()
                          ? pending->Frame()
                          : window.geometry().marginsAdded(FrameMarginsOf(window));
  return {screen.width(), screen.height(), StateCode(window.windowState()),
          frame.width(),  frame.height(),  frame.x(),
          frame.y()};
}

void ApplyPlacement(QWidget& window, const TFormPlacement& placement) {
  ApplyState(window, placement.WindowState);
  if (window.windowState() & Qt::WindowMaximized) return;
  QRect frame(placement.Left, placement.Top, placement.Width, placement.Height);
  const QScreen* screen = ScreenOf(window);
  if (QSize(placement.ScrWidth, placement.ScrHeight) != screen->size())
    frame = OntoArea(frame, screen->availableGeometry());
  TPendingFrame::Apply(window, frame);
}

bool PlacementPending(const QWidget& window) { return TPendingFrame::Of(window) != nullptr; }

}  // namespace settings
