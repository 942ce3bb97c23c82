#include "plugin/PluginRun.h"

#include <QApplication>

#include "dac/odbc/DACConsts.h"
#include "dac/odbc/ODBCError.h"
#include "plugin/PluginMessages.h"

namespace plugin {

std::unique_ptr<conversion::TPlgExecuteFRM> CreateConversionWindow() {
  return std::make_unique<conversion::TPlgExecuteFRM>(QApplication::activeWindow());
}

namespace {

// Called while the connection's failure is in flight. A database another program holds is
// worth telling apart: trying again later helps, so the box says so, with the driver's words.
void ShowConnectionFailure() {
  std::string explanation, details;
  try {
    throw;
  } catch (const dac::EODBCError& error) {
    if (error.DatabaseInUse()) {
      explanation = LoadResString(&SDatabaseInUse);
      details = error.DriverText();
    }
  } catch (...) {
  }
  ShowPluginMessage(kMsgDatabaseOpenFailed, QMessageBox::Warning, true, explanation, details);
}

}  // namespace

int32_t RunConversion(conversion::TPlgExecuteFRM& window, const char* connectionParams) {
  dac::TDACDatabase& database = window.Engine().Database;
  database.SetParamsText(connectionParams ? connectionParams : "");
  try {
    database.SetConnected(true);
  } catch (...) {
    // Reported once with the fixed text; the window opens unconnected all the same.
    ShowConnectionFailure();
  }
  return window.exec();
}

}  // namespace plugin
