/*
 * Runs the conversion window over the engine it owns, from construction to close. Construction
 * installs Qt's Portuguese texts, reads the settings file names and builds the layout before
 * connecting the commands, which dereference the built buttons, actions and Grid_. The first show
 * sets the title, fits the window and restores the saved placement and layouts; every close passes
 * through done, which runs FormClose once to save settings and close the engine. Load, apply and
 * apply-to-all go through RunCommand, which holds the hourglass and both grids' update locks while
 * the command runs and reports any exception through ReportFailure, with what a rollback undid.
 * Commit and exit ask first, and exitConfirmed_ and closed_ keep reject and done from asking or
 * closing twice.
 */
#include "conversion/window/UPlgExecute.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <stdexcept>

#include "QuenTranslate/QuenDictionary.h"
#include "conversion/ViewSuspension.h"
#include "conversion/WorkingTables.h"
#include "conversion/window/CommandProgress.h"
#include "conversion/window/ExportFileDialog.h"
#include "conversion/window/GridShownRows.h"
#include "conversion/window/LogExport.h"
#include "conversion/window/MarkedRows.h"
#include "conversion/window/QtTranslations.h"
#include "conversion/window/WindowMessages.h"
#include "settings/SettingsFileNames.h"
#include "settings/SettingsLocations.h"
#include "settings/UGridUtils.h"
#include "settings/VersionText.h"
#include "settings/placement/UFormSave.h"
#include "toolkit/db/FormatSettings.h"
#include "toolkit/ui/DataGrid.h"

namespace conversion {

namespace {

const char* const kCaptionWarning = "Aviso";
const char* const kCaptionInformation = "Informação";
const char* const kAskExit =
    "Quaisquer alterações efectuadas serão perdidas.\r\nTem a certeza que deseja continuar?";
const char* const kAskCommit =
    "As alterações serão guardadas definitivamente.\r\nTem a certeza que deseja continuar?";
const char* const kPricesKept =
    "Os valores dos preços mantiveram-se inalterados.\r\nSe desejar alterá-los, use a "
    "ferramenta de edição de preços.";

QString Translated(const char* text) { return QString::fromStdString(::Translate(text)); }

// True only for "Sim"; "Não" is both the default and the Escape answer, so a stray Enter or Escape
// never confirms.
bool AskYesNo(QWidget* parent, const char* text) {
  return AskSimNao(parent, Translated(kCaptionWarning), Translated(text));
}

const char* const kFailedGeneral = "Não foi possível concluir a operação.";
const char* const kFailedLoad = "Não foi possível carregar os artigos.";
const char* const kFailedApply = "Não foi possível aplicar os artigos marcados.";
const char* const kFailedApplyAll =
    "Não foi possível aplicar o valor a todos os artigos mostrados.";
const char* const kFailedCommit = "Não foi possível guardar as alterações na base de dados.";
const char* const kFailedClose = "Não foi possível fechar a ligação à base de dados.";

// The hourglass for the length of a command, however it ends.
class TWaitCursor {
 public:
  // Declared inside a try block, the cursor is restored as the exception unwinds, before the catch
  // shows its message box.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

// engine_ is declared before the data sources, so its tables exist when the initializer list binds
// DS_MDProducts_, DS_MDModified_ and DS_LkIvas_ to them.
TPlgExecuteFRM::TPlgExecuteFRM(QWidget* owner)
    : QDialog(owner),
      DS_MDProducts_(&engine_.MDProducts),
      DS_MDModified_(&engine_.MDModified),
      DS_LkIvas_(&engine_.QLkIvas) {
  setObjectName("PlgExecuteFRM");
  InstallQtTranslations();
  FormCreate();
  BuildLayout();
  ConnectCommands();
}

// Members are destroyed after this body and child widgets later still, in the QObject destructor,
// so without these deletes the grids would outlive the data sources they show.
TPlgExecuteFRM::~TPlgExecuteFRM() {
  // Grids go before the data sources they show.
  delete Grid_;
  delete GridModified_;
  delete GridPrices_;
}

void TPlgExecuteFRM::FormCreate() {
  // Set through db::FormatSettings() before any settings or data are read, so numbers use a point
  // for decimals and a comma for thousands.
  db::FormatSettings().DecimalSeparator = '.';
  db::FormatSettings().ThousandSeparator = ',';
  settings::SetUseExeFolder(false);
  try {
    // When this throws, SettingsFile_ stays empty and ReadRecordFolder is skipped; SaveSettings
    // tests that emptiness to save nothing.
    const settings::TSettingsFileNames names = settings::MakeSettingsFileNames();
    SettingsFile_ = names.SettingsFile;
    LayoutFile_ = names.LayoutFile;
    ReadRecordFolder();
  } catch (...) {
    // No settings folder: the window runs with its design layout and saves nothing.
  }
}

void TPlgExecuteFRM::ConnectCommands() {
  connect(BTN_Preview_, &QPushButton::clicked, this, [this] { BTN_PreviewClick(); });
  connect(BTN_Apply_, &QPushButton::clicked, this, [this] { BTN_ApplyClick(); });
  connect(BTNOk_, &QPushButton::clicked, this, [this] { BTNOkClick(); });
  connect(BTN_Exit_, &QPushButton::clicked, this, [this] { BTN_ExitClick(); });
  connect(ActionOpApplyAll_, &QAction::triggered, this, [this] { ActionOpApplyAllExecute(); });
  connect(ActionPreviewPrices_, &QAction::triggered, this,
          [this] { ActionPreviewPricesExecute(); });
  connect(ActionExportLog_, &QAction::triggered, this, [this] { ActionExportLogExecute(); });
  connect(ActionSavePlan_, &QAction::triggered, this, [this] { ActionSavePlanExecute(); });
  connect(ActionOpenPlan_, &QAction::triggered, this, [this] { ActionOpenPlanExecute(); });
  AskExportFileName = [this] { return AskExportFile(this, Translated("Exportar")); };
  AskSavePlanFileName = [this] {
    return AskPlanFile(this, Translated("Guardar plano"), QFileDialog::AcceptSave);
  };
  AskOpenPlanFileName = [this] {
    return AskPlanFile(this, Translated("Abrir plano"), QFileDialog::AcceptOpen);
  };
  // An edit error is told through ReportError, so its box never carries rollback text.
  Grid_->OnEditError = [this](const std::string& message) {
    ReportError(Translated("Não foi possível guardar a escolha do artigo."),
                std::runtime_error(message));
  };
}

void TPlgExecuteFRM::showEvent(QShowEvent* event) {
  // Later shows, after a hide, do not restore the placement again over what the user has done
  // since.
  if (!shownOnce_) {
    shownOnce_ = true;
    FormShow();
  }
  QDialog::showEvent(event);
}

void TPlgExecuteFRM::FormShow() {
  setWindowTitle(Translated("Morvel") + "  (v" +
                 QString::fromStdString(settings::GetVersionText("")) + ")");
  // Fitting comes before restoring, so a saved placement wins over the fitted size.
  FitFirstOpen();
  RestoreSettings();
  PageControl_->setCurrentWidget(TS_Preview_);
}

void TPlgExecuteFRM::RestoreSettings() {
  // Any failure to restore is swallowed and the window keeps what FitFirstOpen gave it.
  try {
    settings::RestoreFormPlacement(*this, "PLG_MORVEL", SettingsFile_);
    settings::RestoreGridLayout(*Grid_, "PLG_MORVEL_MAIN", LayoutFile_);
    settings::RestoreGridLayout(*GridModified_, "PLG_MORVEL_LOG", LayoutFile_);
  } catch (...) {
  }
}

void TPlgExecuteFRM::SaveSettings() {
  if (SettingsFile_.empty()) return;
  try {
    settings::SaveFormPlacement(*this, "PLG_MORVEL", SettingsFile_);
    settings::SaveGridLayout(*Grid_, "PLG_MORVEL_MAIN", LayoutFile_);
    settings::SaveGridLayout(*GridModified_, "PLG_MORVEL_LOG", LayoutFile_);
  } catch (...) {
  }
}

void TPlgExecuteFRM::reject() {
  // Declining returns without closing; after one agreement, a second reject, as from close() after
  // Sair, closes without asking again.
  if (engine_.HasAppliedWork() && !exitConfirmed_) {
    if (!AskYesNo(this, kAskExit)) return;
    exitConfirmed_ = true;
  }
  QDialog::reject();
}

// The requested result is ignored: every close ends with kModalResultCancel, and closed_ keeps a
// second call from saving settings or closing the engine again.
void TPlgExecuteFRM::done(int) {
  if (!closed_) {
    closed_ = true;
    FormClose();
  }
  QDialog::done(kModalResultCancel);
}

void TPlgExecuteFRM::FormClose() {
  SaveSettings();
  try {
    // A failure to close is reported but does not stop the dialog from closing, since done carries
    // on after FormClose.
    engine_.CloseAll();
  } catch (const std::exception& error) {
    ReportError(Translated(kFailedClose), error);
  }
}

void TPlgExecuteFRM::RunCommand(const std::function<void()>& command, const char* failed) {
  try {
    // Both the hourglass and the grid locks end as the exception leaves the try block, so the
    // grids repaint and the cursor is normal under the error box.
    TWaitCursor hourglass;
    ui::TGridUpdateLocker lockMain(*Grid_), lockLog(*GridModified_);
    command();
  } catch (const std::exception& error) {
    ReportFailure(Translated(failed ? failed : kFailedGeneral), error);
  }
}

void TPlgExecuteFRM::ReportError(const std::string& message) {
  ReportError(Translated(kFailedGeneral), std::runtime_error(message));
}

void TPlgExecuteFRM::ReportError(const QString& failed, const std::exception& error) {
  ShowErrorReport(this, windowTitle(), DescribeError(failed, error));
}

void TPlgExecuteFRM::BTN_PreviewClick() {
  RunCommand(
      [this] {
        {
          // The inner braces destroy the progress object before the layout restore runs.
          TCommandProgress progress(this, Translated("A carregar os artigos…"), engine_,
                                    progressDelayMs_);
          engine_.LoadProducts();
        }
        // A reload keeps the sort, filters, grouping and widths the user has set since.
        if (sessionLayout_) return;
        // Set only after LoadProducts succeeded: a failed first load throws past here, so the next
        // load still restores the saved layout.
        sessionLayout_ = true;
        try {
          settings::RestoreGridLayout(*Grid_, "PLG_MORVEL_MAIN", LayoutFile_);
        } catch (...) {
        }
      },
      kFailedLoad);
}

void TPlgExecuteFRM::BTN_ApplyClick() {
  // Stays false when no list is loaded or when the command threw and was reported; then there is
  // no refocus and no summary.
  bool ran = false;
  // Focus and the marked rows hidden by the filter are read before the apply, which walks the list
  // and changes marks.
  const ui::TRowKey focus = Grid_->FocusedRowKey();
  const std::vector<int> hiddenMarked = MarkedHiddenRows(*Grid_, fields::kModify);
  RunCommand(
      [this, &ran] {
        if (!engine_.MDProducts.Active()) return;
        // The log and the tax list reach the grids once, at the end, not once per applied row.
        TViewSuspension logSuspended(engine_.MDModified);
        TControlsSuspension taxListSuspended(engine_.QLkIvas);
        TCommandProgress progress(this, Translated("A aplicar os artigos marcados…"), engine_,
                                  progressDelayMs_);
        try {
          engine_.ApplyConversion();
        } catch (const EConversionError&) {
          // The product the apply stopped at, and why, is part of the apply's message, unless the
          // failure ended the transaction and undid the whole run: that is told as such.
          if (engine_.Undone().Happened) throw;
        }
        ran = true;
      },
      kFailedApply);
  if (!ran) return;
  // The apply walks the whole list: the focus goes back to the product the user was on.
  if (!focus.empty()) Grid_->FocusRowByKey(focus);
  TApplySummary summary = engine_.LastSummary();
  // Hidden rows that were marked before and are unmarked now count as applied out of sight: 3 such
  // rows with 2 cleared gives AppliedHidden 2.
  summary.AppliedHidden = CountUnmarked(*Grid_, hiddenMarked, fields::kModify);
  const QString text = QString::fromStdString(::Translate(ApplySummaryText(summary)));
  if (summary.StoppedAt.empty())
    QMessageBox::information(this, Translated(kCaptionInformation), text);
  else
    QMessageBox::warning(this, Translated(kCaptionWarning), text);
}

void TPlgExecuteFRM::ActionOpApplyAllExecute() {
  // Stays null when the command threw, so no refocus follows a failure.
  db::Variant focus;
  RunCommand(
      [this, &focus] {
        // The command sets the focused field, and the mark by its rule, in the shown rows.
        ui::TGridFieldChange changing(*Grid_->TableModel(),
                                      {Grid_->FocusedFieldName(), fields::kModify});
        focus = engine_.ActionOpApplyAllExecute(TGridShownRows(*Grid_));
      },
      kFailedApplyAll);
  if (!focus.IsNullOrEmpty()) Grid_->FocusRowByKey({focus});
}

void TPlgExecuteFRM::ActionExportLogExecute() {
  // With no callback set, the export behaves as cancelled.
  const QString fileName = AskExportFileName ? AskExportFileName() : QString();
  if (fileName.isEmpty()) return;
  try {
    TWaitCursor hourglass;
    ExportLog(*GridModified_, engine_.QLkIvas, fileName.toStdString());
  } catch (const std::exception& error) {
    // Export errors show the exception's own text in a plain warning, without the advice
    // DescribeError adds.
    QMessageBox::warning(this, Translated(kCaptionWarning), QString::fromStdString(error.what()));
  }
}

void TPlgExecuteFRM::BTNOkClick() {
  // With no list loaded there is nothing to commit: the window closes without a question.
  if (!engine_.MDProducts.Active()) {
    close();
    return;
  }
  if (!AskYesNo(this, kAskCommit)) return;
  try {
    TWaitCursor hourglass;
    engine_.CommitChanges();
  } catch (const std::exception& error) {
    ReportFailure(Translated(kFailedCommit), error);
    // The window stays open after a failed commit; ReportFailure adds what the rollback undid.
    return;
  }
  QMessageBox::information(this, Translated(kCaptionInformation), Translated(kPricesKept));
  ReportRecord();
  close();
}

void TPlgExecuteFRM::BTN_ExitClick() {
  // Asks only when a list is loaded; exitConfirmed_ is set before close so that reject does not
  // ask a second time.
  if (engine_.MDProducts.Active() && !AskYesNo(this, kAskExit)) return;
  exitConfirmed_ = true;
  close();
}

}  // namespace conversion
