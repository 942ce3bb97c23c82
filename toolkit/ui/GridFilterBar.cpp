/*
 * Builds one line from the sort-filter proxy's active filters and the grid's group fields, naming
 * each field by its column caption where one exists. A TGridChangeNotice made here calls Refresh
 * after grid changes. Refresh rewrites the label and its tooltip, shows each button only when its
 * part is non-empty, and hides the bar when both parts are empty. The buttons call the grid's
 * ClearFilters and SetGroupFields with an empty list.
 */
#include "toolkit/ui/GridFilterBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "toolkit/ui/DataGrid.h"
#include "toolkit/ui/GridChangeNotice.h"
#include "toolkit/ui/GridTexts.h"

namespace ui {
namespace {

// A filter of this many ticked values or fewer names them; more are counted.
constexpr int kValuesNamed = 3;

QString Tr(const char* text) { return QString::fromUtf8(text); }

QString ValuesText(const QSet<QString>& values) {
  // Example: four ticked values give the count text; three or fewer are named, a blank one by its
  // blank text, sorted and joined by commas.
  if (values.size() > kValuesNamed) return Tr(texts::kFilterValueCount).arg(values.size());
  QStringList names;
  for (const QString& value : values) names << (value.isEmpty() ? Tr(texts::kBlankValue) : value);
  std::sort(names.begin(), names.end());
  return names.join(", ");
}

}  // namespace

TGridFilterBar::TGridFilterBar(TDataGrid* grid, QWidget* parent) : QFrame(parent), grid_(grid) {
  setObjectName("FilterBar");
  setFrameShape(QFrame::StyledPanel);
  // Light yellow, as a notice: a list that hides rows must not pass for the whole list.
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(255, 244, 190));
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
  text_ = new QLabel(this);
  text_->setObjectName("LBL_Filter");
  text_->setTextFormat(Qt::PlainText);
  // Ignored width lets a long text be cut instead of widening the bar; the tooltip holds all of
  // it.
  text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  clearFilters_ = new QPushButton(Tr(texts::kClearFilter), this);
  clearFilters_->setObjectName("BTN_ClearFilter");
  // Not auto-default, so Enter in a dialog holding the grid does not press these buttons.
  clearFilters_->setAutoDefault(false);
  ungroup_ = new QPushButton(Tr(texts::kUngroup), this);
  ungroup_->setObjectName("BTN_Ungroup");
  ungroup_->setAutoDefault(false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 2, 2, 2);
  layout->addWidget(text_, 1);
  layout->addWidget(clearFilters_);
  layout->addWidget(ungroup_);
  connect(clearFilters_, &QPushButton::clicked, grid, &TDataGrid::ClearFilters);
  connect(ungroup_, &QPushButton::clicked, grid, [grid] { grid->SetGroupFields({}); });
  // The notice is the grid's child, so it lives as long as the grid, not the bar.
  connect(new TGridChangeNotice(grid), &TGridChangeNotice::Changed, this, &TGridFilterBar::Refresh);
  // Filters and grouping already set before the bar was built show at once.
  Refresh();
}

QString TGridFilterBar::CaptionOf(const QString& field) const {
  const TGridColumn* column = grid_->ColumnByField(field.toStdString());
  // A field without a column is shown by its own name.
  return column ? column->Caption() : field;
}

QString TGridFilterBar::FiltersText() const {
  QStringList parts;
  for (const auto& [field, filter] : grid_->SortFilterProxy()->Filters()) {
    if (!filter.Active()) continue;
    QString part = CaptionOf(field);
    if (filter.Values) part += " = " + ValuesText(*filter.Values);
    // Example: values {x} with text ab read "Caption = x; " then the contains text and "ab" in
    // quotes; text alone drops the "; ".
    if (!filter.Text.isEmpty())
      part += (filter.Values ? "; " : " ") + Tr(texts::kFilterContainsText) + " \"" + filter.Text +
              "\"";
    parts << part;
  }
  // Filters are joined by a middle dot after the in-force text.
  return parts.isEmpty() ? QString() : Tr(texts::kFilterInForce) + " " + parts.join(" · ");
}

QString TGridFilterBar::GroupingText() const {
  QStringList captions;
  for (const std::string& field : grid_->GroupFields())
    captions << CaptionOf(QString::fromStdString(field));
  return captions.isEmpty() ? QString() : Tr(texts::kGroupedBy) + " " + captions.join(", ");
}

QString TGridFilterBar::Text() const { return text_->text(); }

void TGridFilterBar::Refresh() {
  const QString filters = FiltersText(), grouping = GroupingText();
  QStringList parts;
  if (!filters.isEmpty()) parts << filters;
  if (!grouping.isEmpty()) parts << grouping;
  text_->setText(parts.join("   |   "));
  text_->setToolTip(text_->text());
  clearFilters_->setVisible(!filters.isEmpty());
  ungroup_->setVisible(!grouping.isEmpty());
  if (parentWidget()) setVisible(!parts.isEmpty());  // a bar of its own would open a window
}

}  // namespace ui
