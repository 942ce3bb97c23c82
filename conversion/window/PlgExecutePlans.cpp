// Plans on the main grid's menu: the marked rows' choices saved to a file, and a file's choices
// given to the list; beside the buttons, which price the apply keeps.
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>

#include "QuenTranslate/QuenDictionary.h"
#include "conversion/ConversionRecord.h"
#include "conversion/Plan.h"
#include "conversion/WorkingTables.h"
#include "conversion/window/UPlgExecute.h"
#include "toolkit/ui/DataGrid.h"

namespace conversion {

namespace {

QString Translated(const std::string& text) { return QString::fromStdString(::Translate(text)); }

const char* const kCaptionWarning = "Aviso";
const char* const kCaptionInformation = "Informação";
const char* const kNothingMarked = "Não há artigos marcados: o plano não foi guardado.";
const char* const kFailedOpenPlan = "Não foi possível abrir o plano.";

// Characters the choice shows at least in a narrow window.
constexpr int kKeepShortest = 10;
// In the order of TConversion::TKeepPrices.
const char* const kKeepChoices[] = {"Manter preços com IVA", "Manter preços sem IVA"};
const char* const kKeepHint =
    "Com IVA: os preços sem IVA são recalculados para que os preços com IVA fiquem iguais.\n"
    "Sem IVA: mudam só os códigos; os preços com IVA seguem as novas taxas.";

}  // namespace

void TPlgExecuteFRM::BuildPlanActions() {
  QMenu* menu = Grid_->PopupMenu();
  menu->addSeparator();
  ActionSavePlan_ = menu->addAction(QString::fromUtf8("Guardar plano…"));
  ActionSavePlan_->setObjectName("ActionSavePlan");
  ActionOpenPlan_ = menu->addAction(QString::fromUtf8("Abrir plano…"));
  ActionOpenPlan_->setObjectName("ActionOpenPlan");
}

void TPlgExecuteFRM::BuildKeepPrices(QBoxLayout& buttons) {
  // Every run starts keeping prices with tax, whatever the last one chose.
  KeepPrices_ = new QComboBox(PBottom_);
  KeepPrices_->setObjectName("KeepPrices");
  for (const char* choice : kKeepChoices) KeepPrices_->addItem(QString::fromUtf8(choice));
  KeepPrices_->setToolTip(QString::fromUtf8(kKeepHint));
  KeepPrices_->setCurrentIndex(0);
  engine_.SetKeepPrices(TConversion::TKeepPrices::Gross);
  // Its whole text where there is room; a narrow window shortens it before the buttons.
  KeepPrices_->setMaximumWidth(KeepPrices_->sizeHint().width());
  KeepPrices_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  KeepPrices_->setMinimumContentsLength(kKeepShortest);
  KeepPrices_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(KeepPrices_, &QComboBox::currentIndexChanged, this, [this](int index) {
    engine_.SetKeepPrices(index == 1 ? TConversion::TKeepPrices::Net
                                     : TConversion::TKeepPrices::Gross);
  });
  buttons.addWidget(KeepPrices_, 1);
}

void TPlgExecuteFRM::ActionSavePlanExecute() {
  if (engine_.MDProducts.Active()) engine_.MDProducts.CheckBrowseMode();
  const std::vector<TPlanRow> rows = MarkedChoices(engine_.MDProducts);
  if (rows.empty()) {
    QMessageBox::information(this, Translated(kCaptionInformation), Translated(kNothingMarked));
    return;
  }
  const QString fileName = AskSavePlanFileName ? AskSavePlanFileName() : QString();
  if (fileName.isEmpty()) return;
  try {
    WritePlanFile(fileName.toStdString(), rows);
  } catch (const std::exception& error) {
    QMessageBox::warning(this, Translated(kCaptionWarning), Translated(error.what()));
  }
}

void TPlgExecuteFRM::ActionOpenPlanExecute() {
  const QString fileName = AskOpenPlanFileName ? AskOpenPlanFileName() : QString();
  if (!fileName.isEmpty()) OpenPlanFile(fileName);
}

bool TPlgExecuteFRM::OpenPlanFile(const QString& path) {
  if (IsRecordFile(path.toStdString())) return OpenRecordFile(path);
  std::vector<TPlanRow> plan;
  try {
    plan = ReadPlanFile(path.toStdString());
  } catch (const EPlanError& error) {
    QMessageBox::warning(this, Translated(kCaptionWarning), Translated(error.what()));
    return false;
  }
  // A plan names products of the list: the list comes first.
  if (!engine_.MDProducts.Active()) BTN_PreviewClick();
  if (!engine_.MDProducts.Active()) return false;
  std::vector<TPlanProblem> problems;
  try {
    problems = CheckPlan(engine_, plan);
  } catch (const std::exception& error) {
    ReportFailure(Translated(kFailedOpenPlan), error);
    return false;
  }
  if (!problems.empty()) {
    const std::string text = "O plano \"" + path.toStdString() +
                             "\" não foi aberto; a lista ficou como estava.\r\n" +
                             PlanProblemsText(problems);
    QMessageBox::warning(this, Translated(kCaptionWarning), Translated(text));
    return false;
  }
  bool given = false;
  RunCommand(
      [this, &plan, &given] {
        // The choices and the marks change: the grid's sort and filter see them at the end.
        ui::TGridFieldChange changing(*Grid_->TableModel(),
                                      {fields::kNewTableTax, fields::kNewDirectTax,
                                       fields::kNewPurchaseTax, fields::kModify});
        GivePlan(engine_, plan);
        given = true;
      },
      kFailedOpenPlan);
  return given;
}

}  // namespace conversion
