/*
 * Shows the plugin's own notices in a modal box captioned with the attention text: Qt's
 * translations are installed first, the box is parented to the active window when there is one,
 * and exec blocks until the user closes it.
 */
#include "plugin/PluginMessages.h"

#include <QApplication>

#include "conversion/window/QtTranslations.h"

namespace plugin {

void ShowPluginMessage(const char* text, QMessageBox::Icon icon, bool stayOnTop,
                       const std::string& explanation, const std::string& details) {
  // Its details button in Portuguese, as in the window.
  conversion::InstallQtTranslations();
  QMessageBox box(icon, QString::fromUtf8(kCaptionAttention), QString::fromUtf8(text),
                  QMessageBox::Ok, QApplication::activeWindow());
  box.setObjectName("PluginMessage");
  box.setInformativeText(QString::fromStdString(explanation));
  box.setDetailedText(QString::fromStdString(details));
  if (stayOnTop) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.exec();
}

}  // namespace plugin
