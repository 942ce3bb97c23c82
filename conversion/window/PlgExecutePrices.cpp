// The tab "Preços": for every marked row and region, the prices the apply would write, the
// rows whose price with tax would move by half a cent or more counted in the tab's caption.
#include <QAction>
#include <QColor>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include "QuenTranslate/QuenDictionary.h"
#include "conversion/ViewSuspension.h"
#include "conversion/window/UPlgExecute.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/DataGrid.h"

namespace conversion {

namespace {

// One column of the prices tab: the field added to MDPrices_ with its type, and the grid column's
// caption and width. kPriceColumns drives both loops in BuildPricesGrid, so its order is the
// grid's column order.
struct TPriceColumn {
  const char* field;
  db::TFieldType type;
  const char* caption;
  int width;
};

const TPriceColumn kPriceColumns[] = {
    {"PRODUCT_USERCODE", db::ftString, "Cód. Artigo", 70},
    {"PRODUCT_NAME", db::ftString, "Artigo / Família", 180},
    {"FISCALREGION", db::ftInteger, "Região", 50},
    {"PRICE_BEFORE", db::ftFloat, "Preço s/ IVA", 80},
    {"OLD_TAX", db::ftFloat, "IVA actual %", 70},
    {"NEW_TAX", db::ftFloat, "Novo IVA %", 70},
    {"PRICE_AFTER", db::ftFloat, "Novo preço s/ IVA", 100},
    {"WITH_TAX_BEFORE", db::ftFloat, "Preço c/ IVA antes", 100},
    {"WITH_TAX_AFTER", db::ftFloat, "Preço c/ IVA depois", 100},
    {"DIFFERS", db::ftSmallint, "Diferença", 60},
};

// Amounts as the user writes them: decimal comma, no thousands separator.
QString Amount(const db::Variant& value, int decimals) {
  // A null value gives an empty cell; otherwise, for example, 1234.5 with 4 decimals gives
  // "1234,5000", with no group separator.
  if (value.IsNullOrEmpty()) return {};
  static const QLocale portuguese = [] {
    QLocale locale(QLocale::Portuguese, QLocale::Portugal);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
  }();
  return portuguese.toString(db::VarToFloat(value), 'f', decimals);
}

// A percentage with the decimals it has ("23", "6,5").
QString Percent(const db::Variant& value) {
  if (value.IsNullOrEmpty()) return {};
  // Four decimals, then trailing zeros and a bare comma are removed: 23 gives "23,0000" and then
  // "23"; 6.5 gives "6,5000" and then "6,5".
  return Amount(value, 4).remove(QRegularExpression(",?0+$"));
}

// A family row names its family and sub-family.
std::string FamilyName(const TPriceChange& change) {
  // The sub-family part is added only when there is one: "Família Bebidas" or "Família Bebidas /
  // Sumos".
  std::string name = "Família " + change.FamilyName;
  if (!change.SubfamilyName.empty()) name += " / " + change.SubfamilyName;
  return name;
}

}  // namespace

void TPlgExecuteFRM::BuildPricesGrid() {
  for (const TPriceColumn& column : kPriceColumns)
    MDPrices_.AddField(column.field, column.type, column.type == db::ftString ? 100 : 0);
  DS_MDPrices_.SetDataSet(&MDPrices_);
  TS_Prices_ = new QWidget;
  TS_Prices_->setObjectName("TS_Prices");
  PageControl_->addTab(TS_Prices_, QString::fromUtf8("Preços"));
  GridPrices_ = new ui::TDataGrid(TS_Prices_);
  GridPrices_->setObjectName("GridPrices");
  GridPrices_->SetDataSource(&DS_MDPrices_);
  for (const TPriceColumn& layout : kPriceColumns) {
    ui::TGridColumn& column =
        GridPrices_->AddColumn(layout.field, QString::fromUtf8(layout.caption));
    column.SetWidth(layout.width);
    column.SetReadOnly(true);
    const std::string field = layout.field;
    if (layout.type == db::ftFloat) column.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Prices without tax show 4 decimals. The rfind(..., 0) == 0 prefix test gives both
    // WITH_TAX_BEFORE and WITH_TAX_AFTER 2 decimals.
    if (field == "PRICE_BEFORE" || field == "PRICE_AFTER")
      column.OnGetText = [](const db::Variant& value) { return Amount(value, 4); };
    else if (field.rfind("WITH_TAX", 0) == 0)
      column.OnGetText = [](const db::Variant& value) { return Amount(value, 2); };
    else if (field == "OLD_TAX" || field == "NEW_TAX")
      column.OnGetText = Percent;
    else if (field == "DIFFERS")
      column.OnGetText = [](const db::Variant& value) {
        // Any non-zero flag reads "Sim"; 0 and null leave the cell blank.
        return QString::fromUtf8(!value.IsNullOrEmpty() && db::VarToInt(value) ? "Sim" : "");
      };
  }
  // Rows whose price with tax would move are drawn in a colour of their own.
  const int differs = MDPrices_.FieldByName("DIFFERS").Index();
  // The DIFFERS index is read once, after the fields exist, and each row's colour comes from its
  // own cell. Unflagged rows get a default-constructed QColor.
  GridPrices_->TableModel()->RowColor = [this, differs](int row) {
    const db::Variant flag = MDPrices_.CellValue(row, differs);
    return !flag.IsNullOrEmpty() && db::VarToInt(flag) ? QColor(255, 200, 160) : QColor();
  };
  LBL_PriceNotes_ = new QLabel(TS_Prices_);
  LBL_PriceNotes_->setObjectName("LBL_PriceNotes");
  LBL_PriceNotes_->setWordWrap(true);
  LBL_PriceNotes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Hidden until ShowPriceChanges sets the notes; it is shown only when the notes text is not
  // empty.
  LBL_PriceNotes_->hide();
  auto* page = new QVBoxLayout(TS_Prices_);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(LBL_PriceNotes_);
  page->addWidget(GridPrices_);
  // This adds to Grid_'s menu, so it needs BuildMainGrid to have run first.
  ActionPreviewPrices_ = Grid_->PopupMenu()->addAction(QString::fromUtf8("Pré-visualizar preços"));
  ActionPreviewPrices_->setObjectName("ActionPreviewPrices");
}

void TPlgExecuteFRM::ShowPriceChanges(const TPricePreview& preview) {
  const std::vector<TPriceChange>& changes = preview.Changes;
  // The notes are turned into text first, so the label's visibility can follow whether that text
  // is empty.
  const std::string notes = PreviewNotesText(preview.Notes);
  LBL_PriceNotes_->setText(QString::fromStdString(::Translate(notes)));
  LBL_PriceNotes_->setVisible(!notes.empty());
  MDPrices_.Close();
  MDPrices_.Open();
  int flagged = 0;
  for (const TPriceChange& change : changes) {
    MDPrices_.Append();
    MDPrices_.FieldByName("PRODUCT_USERCODE").SetAsString(change.IsFamily ? "" : change.UserCode);
    MDPrices_.FieldByName("PRODUCT_NAME")
        .SetAsString(change.IsFamily ? FamilyName(change) : change.Name);
    MDPrices_.FieldByName("FISCALREGION").SetAsInteger(change.Region);
    MDPrices_.FieldByName("PRICE_BEFORE").SetAsFloat(change.PriceBefore);
    MDPrices_.FieldByName("OLD_TAX").SetAsFloat(change.OldPercent);
    MDPrices_.FieldByName("NEW_TAX").SetAsFloat(change.NewPercent);
    MDPrices_.FieldByName("PRICE_AFTER").SetAsFloat(change.PriceAfter);
    MDPrices_.FieldByName("WITH_TAX_BEFORE").SetAsFloat(change.WithTaxBefore());
    MDPrices_.FieldByName("WITH_TAX_AFTER").SetAsFloat(change.WithTaxAfter());
    // The same Flagged() result fills the DIFFERS column, which drives the row colour and "Sim",
    // and the caption's count.
    MDPrices_.FieldByName("DIFFERS").SetAsInteger(change.Flagged() ? 1 : 0);
    MDPrices_.Post();
    flagged += change.Flagged() ? 1 : 0;
  }
  MDPrices_.First();
  // For example, 3 flagged rows give "Preços (3 com diferença)"; with none the caption goes back
  // to plain "Preços".
  const QString caption = flagged ? QString::fromUtf8("Preços (%1 com diferença)").arg(flagged)
                                  : QString::fromUtf8("Preços");
  PageControl_->setTabText(PageControl_->indexOf(TS_Prices_), caption);
  PageControl_->setCurrentWidget(TS_Prices_);
}

void TPlgExecuteFRM::ActionPreviewPricesExecute() {
  RunCommand([this] {
    // The grid's update lock and the table's view suspension last for the whole refill and are
    // released at the end of the lambda, the suspension first.
    ui::TGridUpdateLocker lock(*GridPrices_);
    TViewSuspension suspended(MDPrices_);
    ShowPriceChanges(engine_.PreviewPrices());
  });
}

}  // namespace conversion
