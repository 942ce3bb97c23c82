// The window's widgets: the bottom panel with its four buttons, the page control with the
// main grid and the log grid, their bands and columns.
#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <string_view>

#include "conversion/WorkingTables.h"
#include "conversion/window/UPlgExecute.h"
#include "toolkit/db/DateUtils.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/DataGrid.h"
#include "toolkit/ui/GridColumnFit.h"

namespace conversion {

namespace {

constexpr int kClientWidth = 761, kClientHeight = 427;
constexpr int kBottomHeight = 38, kButtonWidth = 110, kButtonHeight = 25;

struct TColumnLayout {
  const char* field;
  bool shown;
  int width;  // 0: the grid's default
  const char* caption;
};

// The band "Actual": what the product is today, read-only.
const TColumnLayout kCurrentColumns[] = {
    {fields::kCategoryCode, false, 0, "Cód. Categoria"},
    {fields::kSubcategoryCode, false, 0, "Cód. Sub-Categoria"},
    {fields::kFamilyCode, false, 0, "Cód. Família"},
    {fields::kSubfamilyCode, false, 0, "Cód. Sub-Família"},
    {fields::kCategoryName, true, 110, "Categoria"},
    {fields::kSubcategoryName, true, 110, "Sub-Categoria"},
    {fields::kFamilyName, true, 110, "Família"},
    {fields::kSubfamilyName, true, 110, "sub-Família"},
    {fields::kProductCode, false, 0, "Cód. Artigo"},
    {fields::kProductUserCode, true, 60, "Cód. Artigo"},
    {fields::kProductName, true, 140, "Artigo"},
    {fields::kActTableTax, false, 70, "IVA Mesa"},
    {fields::kActDirectTax, false, 70, "IVA Directo"},
    {fields::kActPurchaseTax, false, 70, "IVA Compra"},
    {fields::kActTableTaxName, true, 70, "IVA Mesa"},
    {fields::kActDirectTaxName, true, 70, "IVA Directo"},
    {fields::kActPurchaseTaxName, true, 70, "IVA Compra"},
};

// The band "Novo": the user's choices.
const TColumnLayout kNewColumns[] = {
    {fields::kNewTableTax, true, 70, "IVA Mesa"},
    {fields::kNewDirectTax, true, 70, "IVA Directo"},
    {fields::kNewPurchaseTax, true, 70, "IVA Compra"},
    {fields::kModify, true, 60, "Modificar"},
};

// Each current tax's name column beside the column that chooses its new code.
const std::pair<const char*, const char*> kTaxNameColumns[] = {
    {fields::kActTableTaxName, fields::kNewTableTax},
    {fields::kActDirectTaxName, fields::kNewDirectTax},
    {fields::kActPurchaseTaxName, fields::kNewPurchaseTax},
};

// The column list's names where a caption alone would not tell a column from another of its
// band: a code beside its name, the internal code beside the user's.
const std::pair<const char*, const char*> kListCaptions[] = {
    {fields::kProductCode, "Cód. Artigo (interno)"},
    {fields::kActTableTax, "IVA Mesa (código)"},
    {fields::kActDirectTax, "IVA Directo (código)"},
    {fields::kActPurchaseTax, "IVA Compra (código)"},
};

// The log: captions from the field labels; 0 width is the grid's default.
const std::pair<const char*, int> kLogColumns[] = {
    {fields::kId, 0},
    {fields::kProductUserCode, 0},
    {fields::kProductName, 189},
    {fields::kCategoryName, 202},
    {fields::kSubcategoryName, 0},
    {fields::kFamilyName, 0},
    {fields::kSubfamilyName, 180},
    {fields::kActTableTax, 0},
    {fields::kActDirectTax, 0},
    {fields::kActPurchaseTax, 0},
    {fields::kNewTableTax, 0},
    {fields::kNewDirectTax, 0},
    {fields::kNewPurchaseTax, 0},
    {fields::kTimeModified, 0},
};

// The log shows each tax code by its tax's name.
bool IsTaxCode(std::string_view field) {
  auto among = [field](const auto& names) {
    return std::any_of(std::begin(names), std::end(names),
                       [field](const char* name) { return field == name; });
  };
  return among(fields::kActTaxes) || among(fields::kNewTaxes);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption,
                        QStyle::StandardPixmap picture) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  button->setIcon(parent->style()->standardIcon(picture));
  button->setAutoDefault(false);
  // The design size, grown where the font needs more for the whole caption.
  const QSize needed = button->sizeHint();
  button->setFixedSize(std::max(kButtonWidth, needed.width()),
                       std::max(kButtonHeight, needed.height()));
  return button;
}

QString HoursAndMinutes(const db::Variant& value) {
  if (value.IsNullOrEmpty()) return {};
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  db::DecodeTime(db::VarToDateTime(value), hour, minute, second, millisecond);
  return QString("%1:%2").arg(hour, 2, 10, QChar('0')).arg(minute, 2, 10, QChar('0'));
}

}  // namespace

void TPlgExecuteFRM::BuildLayout() {
  setWindowTitle("Morvel");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  resize(kClientWidth, kClientHeight);
  move(221, 144);

  PageControl_ = new QTabWidget(this);
  PageControl_->setObjectName("PageControl");
  TS_Preview_ = new QWidget;
  TS_Preview_->setObjectName("TS_Preview");
  TS_Modified_ = new QWidget;
  TS_Modified_->setObjectName("TS_Modified");
  PageControl_->addTab(TS_Preview_, QString::fromUtf8("Pré-visualização"));
  PageControl_->addTab(TS_Modified_, QString::fromUtf8("Modificados"));

  PBottom_ = new QWidget(this);
  PBottom_->setObjectName("PBottom");
  BTN_Preview_ =
      MakeButton(PBottom_, "BTN_Preview", "&Pré-visualização", QStyle::SP_FileDialogContentsView);
  BTN_Apply_ = MakeButton(PBottom_, "BTN_Apply", "&Aplicar", QStyle::SP_DialogApplyButton);
  BTNOk_ = MakeButton(PBottom_, "BTNOk", "&OK", QStyle::SP_DialogOkButton);
  BTN_Exit_ = MakeButton(PBottom_, "BTN_Exit", "&Sair", QStyle::SP_DialogCloseButton);
  // The buttons keep their distance to the right edge; "&Sair" comes before "&OK" in tab order.
  auto* buttons = new QHBoxLayout(PBottom_);
  buttons->setContentsMargins(0, 8, kClientWidth - 643 - kButtonWidth,
                              kBottomHeight - 8 - kButtonHeight);
  buttons->setSpacing(8);
  buttons->addStretch();
  BuildKeepPrices(*buttons);
  for (QPushButton* button : {BTN_Preview_, BTN_Apply_, BTNOk_, BTN_Exit_})
    buttons->addWidget(button);
  PBottom_->setFixedHeight(
      std::max(kBottomHeight, BTN_Preview_->height() + kBottomHeight - kButtonHeight));
  setTabOrder(BTN_Preview_, BTN_Apply_);
  setTabOrder(BTN_Apply_, BTN_Exit_);
  setTabOrder(BTN_Exit_, BTNOk_);

  auto* window = new QVBoxLayout(this);
  window->setContentsMargins(0, 0, 0, 0);
  window->setSpacing(0);
  window->addWidget(PageControl_);
  window->addWidget(PBottom_);

  BuildMainGrid();
  BuildGridNotices();
  BuildLogGrid();
  BuildPricesGrid();
  BuildPlanActions();
}

void TPlgExecuteFRM::FitFirstOpen() {
  ui::FitColumnWidths(*Grid_);
  // The current tax names are plain text of the same list the new ones are chosen from.
  for (const auto& [current, chosen] : kTaxNameColumns) {
    ui::TGridColumn& column = *Grid_->ColumnByField(current);
    column.SetWidth(std::max(Grid_->Header()->sectionSize(column.Index()),
                             ui::FitWidth(*Grid_, Grid_->ColumnByField(chosen)->Index())));
  }
  ui::FitColumnWidths(*GridModified_);
  ui::FitColumnWidths(*GridPrices_);
  // Both bands across, and the design height at least; the frame's own edges come on top.
  int width = std::max(kClientWidth, ui::ShownColumnsWidth(*Grid_) + 4);
  const int height = std::max(kClientHeight, minimumSizeHint().height());
  QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!shownOn) return resize(width, height);
  // The frame is not known before the window shows: room for a usual title bar and borders.
  const QSize frame(16, 40);
  const QRect area = shownOn->availableGeometry();
  // A narrow screen: tax names and other long texts give way (their cells' tooltips show
  // them whole) until both bands fit across.
  ui::ShrinkColumnsTo(*Grid_, area.width() - frame.width() - 4);
  width = std::max(kClientWidth, ui::ShownColumnsWidth(*Grid_) + 4);
  resize(std::min(width, area.width() - frame.width()),
         std::min(height, area.height() - frame.height()));
  // The design's place when the window fits there, else centred on the area.
  QRect placed(QPoint(221, 144), size() + frame);
  if (!area.contains(placed)) placed.moveCenter(area.center());
  move(std::max(placed.left(), area.left()), std::max(placed.top(), area.top()));
}

void TPlgExecuteFRM::BuildMainGrid() {
  Grid_ = new ui::TDataGrid(TS_Preview_);
  Grid_->setObjectName("Grid");
  Grid_->SetDataSource(&DS_MDProducts_);
  Grid_->SetKeyFieldNames(fields::kProductCode);
  Grid_->SetImmediatePost(true);
  ui::TGridBand& current = Grid_->AddBand("Actual");
  current.SetColor(QColor(192, 220, 192));
  current.SetBold(true);
  ui::TGridBand& chosen = Grid_->AddBand("Novo");
  chosen.SetBold(true);
  for (const TColumnLayout& layout : kCurrentColumns) {
    ui::TGridColumn& column =
        Grid_->AddColumn(layout.field, QString::fromUtf8(layout.caption), current.Index());
    column.SetVisible(layout.shown);
    column.SetWidth(layout.width);
    column.SetReadOnly(true);
  }
  for (const TColumnLayout& layout : kNewColumns) {
    ui::TGridColumn& column =
        Grid_->AddColumn(layout.field, QString::fromUtf8(layout.caption), chosen.Index());
    column.SetVisible(layout.shown);
    column.SetWidth(layout.width);
    if (std::string(layout.field) == fields::kModify)
      column.SetCheckBox();
    else
      column.SetLookup(&DS_LkIvas_, "CODE", "NAME");
  }
  for (const auto& [field, caption] : kListCaptions)
    Grid_->ColumnByField(field)->SetListCaption(QString::fromUtf8(caption));
  QMenu* menu = Grid_->PopupMenu();
  menu->setObjectName("PM_Operations");
  ActionOpApplyAll_ = menu->addAction("Aplicar a todos");
  ActionOpApplyAll_->setObjectName("ActionOpApplyAll");
  auto* page = new QVBoxLayout(TS_Preview_);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(Grid_);
}

void TPlgExecuteFRM::BuildLogGrid() {
  GridModified_ = new ui::TDataGrid(TS_Modified_);
  GridModified_->setObjectName("GridModified");
  GridModified_->SetDataSource(&DS_MDModified_);
  GridModified_->SetKeyFieldNames(std::string(fields::kId) + ";" + fields::kProductCode + ";" +
                                  fields::kTimeModified);
  for (const auto& [field, width] : kLogColumns) {
    const db::TField* source = engine_.MDModified.FindField(field);
    const QString caption = QString::fromStdString(source ? source->DisplayLabel() : field);
    ui::TGridColumn& column = GridModified_->AddColumn(field, caption);
    column.SetWidth(width);
    if (IsTaxCode(field)) column.SetLookup(&DS_LkIvas_, "CODE", "NAME");
    if (std::string(field) == fields::kTimeModified) column.OnGetText = HoursAndMinutes;
    column.SetReadOnly(true);
  }
  ActionExportLog_ = GridModified_->PopupMenu()->addAction(QString::fromUtf8("Exportar…"));
  ActionExportLog_->setObjectName("ActionExportLog");
  GridModified_->PopupMenu()->setObjectName("PM_Log");
  auto* page = new QVBoxLayout(TS_Modified_);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(GridModified_);
}

}  // namespace conversion
