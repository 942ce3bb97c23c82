#include "plugin/PluginRun.h"

#include <QApplication>

#include "plugin/PluginMessages.h"

namespace plugin {

std::unique_ptr<conversion::TPlgExecuteFRM> CreateConversionWindow() {
  return std::make_unique<conversion::TPlgExecuteFRM>(QApplication::activeWindow());
}

int32_t RunConversion(conversion::TPlgExecuteFRM& window, const char* connectionParams) {
  dac::TDACDatabase& database = window.Engine().Database;
  database.SetParamsText(connectionParams ? connectionParams : "");
  try {
    database.SetConnected(true);
  } catch (...) {
    // Reported once with the fixed text; the window opens unconnected all the same.
    ShowPluginMessage(kMsgDatabaseOpenFailed, QMessageBox::Warning, true);
  }
  return window.exec();
}

}  // namespace plugin
