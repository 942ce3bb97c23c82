#pragma once
// The seven values of a window's placement and how they are taken from and given to a window.
#include <QMargins>
#include <QSize>

class QWidget;

namespace settings {

// WindowState codes of the settings file.
enum TWindowStateCode { wsCodeNormal = 1, wsCodeMinimized = 2, wsCodeMaximized = 3 };

struct TFormPlacement {
  int ScrWidth = 0;
  int ScrHeight = 0;
  int WindowState = 0;
  int Width = 0;
  int Height = 0;
  int Left = 0;
  int Top = 0;
};

// The size of the screen the window is on (the primary screen when it is on none yet).
// Throws ESettingsError when the system has no screen at all.
QSize CurrentScreenSize(const QWidget& window);

// The frame the window system puts around the window, as the platform knows it now (nothing
// until a window manager has framed the window).
QMargins FrameMarginsOf(const QWidget& window);

// The window's placement now: its outer frame in screen pixels and its state. While a restored
// placement still waits for the window manager, its frame is the restored one.
TFormPlacement PlacementOf(const QWidget& window);

// Sets the state from a WindowState code (other codes leave it) and then, unless the window is
// maximised, its outer frame, now and again once the window manager has framed the window.
// A placement saved on a screen of another size is brought onto this screen's free area.
void ApplyPlacement(QWidget& window, const TFormPlacement& placement);

// True while a placement given before the window was framed waits for the window manager.
bool PlacementPending(const QWidget& window);

}  // namespace settings
