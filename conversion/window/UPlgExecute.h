#pragma once
// The conversion window: the one window of the plugin. It owns the conversion engine and
// adds what is visual: the two grids, the buttons, messages, the hourglass cursor, and the
// placement and grid layouts kept per user.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "conversion/Conversion.h"
#include "toolkit/db/DataLink.h"

class QLabel;
class QMenu;
class QAction;
class QBoxLayout;
class QComboBox;
class QPushButton;
class QTabWidget;
class QWidget;

namespace ui {
class TDataGrid;
class TGridFilterBar;
}  // namespace ui

namespace conversion {

class TProductStatusLine;

class TPlgExecuteFRM : public QDialog {
  Q_OBJECT

 public:
  explicit TPlgExecuteFRM(QWidget* owner = nullptr);
  ~TPlgExecuteFRM() override;

  TConversion& Engine() { return engine_; }
  const std::string& SettingsFile() const { return SettingsFile_; }
  const std::string& LayoutFile() const { return LayoutFile_; }

  // The modal result of every way of closing.
  static constexpr int kModalResultCancel = 2;

  // Command handlers, as the buttons and the popup item run them.
  void BTN_PreviewClick();
  void BTN_ApplyClick();
  void BTNOkClick();
  void BTN_ExitClick();
  void ActionOpApplyAllExecute();
  // "Pré-visualizar preços": fills the tab "Preços" with what applying would write.
  void ActionPreviewPricesExecute();
  // "Exportar…" on the log: saves the log grid as CSV under the name the user picks.
  void ActionExportLogExecute();
  // "Guardar plano…": the marked rows' choices saved as a plan under the name the user picks.
  void ActionSavePlanExecute();
  // "Abrir plano…": asks for a plan's file and opens it.
  void ActionOpenPlanExecute();
  // Gives the plan in the file to the list (loading the list first when none is loaded). A plan
  // that cannot be read or given is told to the user and changes nothing; answers whether the
  // plan was given.
  bool OpenPlanFile(const QString& path);
  // How long a load or an apply runs before its progress dialog appears.
  void SetProgressDelay(int milliseconds) { progressDelayMs_ = milliseconds; }
  // Asks for the export's file name; empty: cancelled. A save dialog unless replaced.
  std::function<QString()> AskExportFileName;
  // Ask for a plan's file name to save, to open; empty: cancelled. File dialogs unless replaced.
  std::function<QString()> AskSavePlanFileName, AskOpenPlanFileName;

 protected:
  void showEvent(QShowEvent* event) override;
  // Every way of closing (buttons, close box, Escape) ends here: FormClose, then result 2.
  void done(int result) override;
  // Escape and the close box: over applied work, the question Sair asks first.
  void reject() override;

 private:
  void FormCreate();
  void FormShow();
  void FormClose();
  void RestoreSettings();
  void SaveSettings();
  void BuildLayout();
  // The first open: columns wide enough for their captions and tax names, and a window that
  // shows both bands, within the screen's available area. A saved placement comes after.
  void FitFirstOpen();
  void BuildMainGrid();
  void BuildLogGrid();
  void BuildPricesGrid();
  // Above the main grid the filters and grouping in force, under it the products counted.
  void BuildGridNotices();
  // The plan commands on the main grid's menu, and the choice of the price kept.
  void BuildPlanActions();
  // Records: the folder the settings file names, what the commit's record met, and a record
  // opened from "Abrir plano…", which prepares its exact revert.
  void ReadRecordFolder();
  void ReportRecord();
  bool OpenRecordFile(const QString& path);
  void BuildKeepPrices(QBoxLayout& buttons);
  void ShowPriceChanges(const TPricePreview& preview);
  void ConnectCommands();
  // Runs a command under the hourglass; its error is reported and the window stays open.
  // failed: what the command could not do, in the user's words; a general sentence when null.
  void RunCommand(const std::function<void()>& command, const char* failed = nullptr);
  void ReportError(const std::string& message);
  void ReportError(const QString& failed, const std::exception& error);
  // A command's error, with what a rollback after it undid when there was one.
  void ReportFailure(const std::string& message);
  void ReportFailure(const QString& failed, const std::exception& error);

  TConversion engine_;
  db::TDataSource DS_MDProducts_, DS_MDModified_, DS_LkIvas_;
  // The price preview's rows: visual only, filled anew by each preview.
  db::TMemTable MDPrices_;
  db::TDataSource DS_MDPrices_;
  std::string SettingsFile_, LayoutFile_;
  bool shownOnce_ = false;
  int progressDelayMs_ = 500;
  bool closed_ = false;
  // The user already agreed to lose the applied work.
  bool exitConfirmed_ = false;
  // The main grid has this session's layout: a reload keeps it instead of the saved one.
  bool sessionLayout_ = false;

  QWidget* PBottom_ = nullptr;
  QPushButton* BTN_Preview_ = nullptr;
  QPushButton* BTN_Apply_ = nullptr;
  QPushButton* BTNOk_ = nullptr;
  QPushButton* BTN_Exit_ = nullptr;
  QTabWidget* PageControl_ = nullptr;
  QWidget* TS_Preview_ = nullptr;
  QWidget* TS_Modified_ = nullptr;
  QWidget* TS_Prices_ = nullptr;
  ui::TDataGrid* Grid_ = nullptr;
  ui::TDataGrid* GridModified_ = nullptr;
  ui::TDataGrid* GridPrices_ = nullptr;
  // Above the price preview: what the apply would meet besides the prices.
  QLabel* LBL_PriceNotes_ = nullptr;
  ui::TGridFilterBar* FilterBar_ = nullptr;
  TProductStatusLine* LBL_Status_ = nullptr;
  QAction* ActionOpApplyAll_ = nullptr;
  QAction* ActionPreviewPrices_ = nullptr;
  QAction* ActionExportLog_ = nullptr;
  QAction* ActionSavePlan_ = nullptr;
  QAction* ActionOpenPlan_ = nullptr;
  QComboBox* KeepPrices_ = nullptr;
};

}  // namespace conversion
