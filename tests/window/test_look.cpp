// The window as a new user first sees it, on a common laptop screen (offscreen, 1366x768
// unless MORVEL_LOOK_SCREEN says another size such as "1920x1080" or a small "800x600"): both
// bands across, every caption and button text whole, the window within the screen, Qt's own
// dialogs and the price preview in Portuguese.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "conversion/window/ExportFileDialog.h"
#include "conversion/window/UPlgExecute.h"
#include "tests/support/HostDatabase.h"
#include "tests/support/ScriptedAnswers.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/DataGrid.h"

namespace {

// Runs the window on an offscreen screen of a chosen size and checks its first look. That means
// both bands across the grid, captions and button texts whole, the window within the screen, a
// saved placement restored, Qt's own texts and the export dialog in Portuguese, and the price
// preview's number forms. A global environment creates the one QApplication with a JSON screen
// configuration for the offscreen platform, sized from MORVEL_LOOK_SCREEN or 1366x768 by default.
// LookTest gives each test a fresh settings folder, an SQLite host and a shown window, and its
// helpers measure with the header's and the style's own metrics.
class TCommonScreen : public testing::Environment {
 public:
  void SetUp() override {
    const char* wanted = std::getenv("MORVEL_LOOK_SCREEN");
    // An unset or empty variable falls back to 1366x768. The text is split at 'x' into width and
    // height.
    const QStringList size = QString(wanted && *wanted ? wanted : "1366x768").split('x');
    const std::string config = testdb::TempDir() + "/" + testdb::UniqueName("screen") + ".json";
    std::ofstream(config) << "{\"screens\": [{\"name\": \"look\", \"x\": 0, \"y\": 0, \"width\": "
                          << size.value(0).toInt() << ", \"height\": " << size.value(1).toInt()
                          << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}";
    // Must be set before QApplication is created, since the platform plugin is chosen when the
    // application is constructed.
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    application_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

 private:
  // Kept as members because QApplication keeps using argc and argv for as long as it lives.
  int argc_ = 1;
  char name_[24] = "window_look_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

// Registered during static initialisation, so the application exists before any test's fixture is
// built. Google Test owns the environment object.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new TCommonScreen);

class LookTest : public testing::Test {
 protected:
  // Every test starts as a first open: new settings, new host, new window.
  void SetUp() override {
    FreshSettings();
    host = std::make_unique<convtest::THostDatabase>(testdb::Kind::SQLite,
                                                     "tests/conversion/host_fixture.sql");
    NewWindow();
  }
  void TearDown() override {
    window.reset();
    // Undoes a font scaled by a test, so later tests start at the default size.
    QApplication::setFont(defaultFont_);
  }
  void NewWindow() {
    window = std::make_unique<conversion::TPlgExecuteFRM>();
    window->Engine().Database.SetParams(host->Params());
    window->Engine().Database.SetConnected(true);
    window->show();
    Settle();
  }
  static void Settle() { QApplication::processEvents(); }
  // Placement and layouts go to a folder of their own: the next window opens for the first time.
  static void FreshSettings() {
    const std::string config = testdb::TempDir() + "/" + testdb::UniqueName("config");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  ui::TDataGrid& Grid(const char* name = "Grid") {
    return *window->findChild<ui::TDataGrid*>(name);
  }
  void Click(const char* button) {
    window->findChild<QPushButton*>(button)->click();
    Settle();
  }
  int Col(const std::string& field, const char* grid = "Grid") {
    return Grid(grid).ColumnByField(field)->Index();
  }

  // Every shown caption of a grid whole, by its header's own elision.
  void ExpectCaptionsWhole(const char* name) {
    ui::TDataGrid& grid = Grid(name);
    for (int column = 0; column < grid.ColumnCount(); ++column) {
      // Hidden columns draw no caption and are skipped.
      if (grid.View()->isColumnHidden(column)) continue;
      EXPECT_FALSE(grid.Header()->CaptionElided(column))
          << name << " " << grid.Column(column).FieldName();
    }
  }
  // Text, icon and the style's margins within the button's width, by the font's metrics.
  void ExpectButtonTextsWhole() {
    for (const char* name : {"BTN_Preview", "BTN_Apply", "BTNOk", "BTN_Exit"}) {
      auto* button = window->findChild<QPushButton*>(name);
      const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      option.icon = button->icon();
      option.iconSize = button->iconSize();
      // The contents are the text plus the icon plus 4 pixels of spacing, as wide as both and as
      // tall as the taller. The style adds its own margins to give the size the button needs.
      const QSize contents(text.width() + option.iconSize.width() + 4,
                           std::max(text.height(), option.iconSize.height()));
      const QSize needed =
          button->style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, button);
      EXPECT_LE(needed.width(), button->width()) << name;
      EXPECT_LE(needed.height(), button->height()) << name;
    }
  }
  // Both bands across the main grid: the last shown column ends inside the grid's viewport.
  void ExpectBothBandsShown() {
    ui::TDataGrid& grid = Grid();
    ui::TBandedHeaderView* header = grid.Header();
    // The last column in visual order must be MODIFY, the end of the second band.
    const int last = header->logicalIndex(header->count() - 1);
    ASSERT_EQ(grid.Column(last).FieldName(), "MODIFY");
    // CATEGORY_NAME must not be scrolled off the left, and the last column must end within the
    // viewport.
    EXPECT_GE(header->sectionViewportPosition(grid.ColumnByField("CATEGORY_NAME")->Index()), 0);
    EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last),
              header->viewport()->width());
  }
  bool CaptionsFitTheScreen() {
    ui::TDataGrid& grid = Grid();
    int width = 0;
    for (int column = 0; column < grid.ColumnCount(); ++column)
      if (!grid.View()->isColumnHidden(column)) width += grid.Header()->CaptionFitWidth(column);
    // The 60 pixels allow for the frame and scroll bar. For example, captions needing 1310 pixels
    // give 1370, which is not under 1366, so the band check is skipped on that screen.
    return width + 60 < window->screen()->availableGeometry().width();
  }
  void ExpectWithinTheScreen() {
    const QRect area = window->screen()->availableGeometry();
    EXPECT_LE(window->width(), area.width());
    EXPECT_LE(window->height(), area.height());
    EXPECT_TRUE(area.contains(window->geometry()))
        << window->geometry().x() << "," << window->geometry().y();
  }

  std::unique_ptr<convtest::THostDatabase> host;
  std::unique_ptr<conversion::TPlgExecuteFRM> window;

 private:
  QFont defaultFont_ = QApplication::font();
};

TEST_F(LookTest, TheFirstOpenShowsBothBandsAndEveryTextWholeAtTheDefaultAndALargerFont) {
  // The font stays scaled until TearDown. FreshSettings makes the second window a first open too.
  for (double scale : {1.0, 1.25}) {
    SCOPED_TRACE(scale);
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * scale);
    QApplication::setFont(font);
    FreshSettings();
    NewWindow();
    ExpectWithinTheScreen();
    // A screen too narrow for every caption (the small run) gets a window within it, captions
    // whole, and a scroll bar.
    if (CaptionsFitTheScreen()) ExpectBothBandsShown();
    ExpectCaptionsWhole("Grid");
    ExpectCaptionsWhole("GridModified");
    ExpectButtonTextsWhole();
  }
}

TEST_F(LookTest, ASavedPlacementWinsOverTheFirstSize) {
  const QSize first = window->size();
  // Closing saves the placement to the settings folder, which the next window reads.
  window->resize(first.width() - 100, first.height() - 50);
  window->close();
  Settle();
  NewWindow();
  EXPECT_EQ(window->size(), QSize(first.width() - 100, first.height() - 50));
}

TEST_F(LookTest, TheActualBandStaysGreenThoughReadOnly) {
  Click("BTN_Preview");
  const QModelIndex cell = Grid().ViewIndex(0, Col("CATEGORY_NAME"));
  const QColor color = Grid().View()->model()->data(cell, Qt::BackgroundRole).value<QColor>();
  // Green must exceed red by more than 15, even though the Actual band cannot be edited.
  EXPECT_GT(color.green() - color.red(), 15) << color.name().toStdString();
}

TEST_F(LookTest, QtsOwnTextsAreLoadedInPortuguese) {
  EXPECT_EQ(QCoreApplication::translate("QMessageBox", "Show Details..."),
            QString::fromUtf8("Mostrar Detalhes..."));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"),
            QString::fromUtf8("&Nome do Ficheiro:"));
  // Once per application, however many windows open.
  NewWindow();
  // Opening another window must not load a second translator.
  EXPECT_EQ(QCoreApplication::instance()->findChildren<QTranslator*>("MorvelQtTranslations").size(),
            1);
}

// "Exportar…"'s own dialog: Qt's, with Portuguese labels where Qt's catalogue has none, and
// the name the user gives back to the export.
TEST_F(LookTest, TheExportDialogIsPortugueseAndGivesTheNameChosen) {
  const std::string file = testdb::TempDir() + "/" + testdb::UniqueName("export") + ".csv";
  QString lookIn, accept, fileLabel;
  bool native = true;
  QTimer answer;
  // The timer runs inside the modal loop of AskExportFileName every 20 ms. The test answers the
  // dialog from there.
  answer.setInterval(20);
  bool chosen = false;
  int waited = 0;
  QStringList boxes;  // any message box on the way is answered and told
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      boxes << box->text();
      QAbstractButton* yes = box->button(QMessageBox::Yes);
      // Any box is recorded and then answered Yes, or rejected if it has no Yes button, so the
      // test never blocks on it.
      yes ? yes->click() : box->reject();
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return;
    // Still open long after the choice (a box refused it): closed, so the test fails, not hangs.
    if (chosen) {
      // After 250 ticks, about 5 seconds, the dialog is rejected, so the test fails instead of
      // hanging.
      if (++waited > 250) dialog->reject();
      return;
    }
    chosen = true;
    lookIn = dialog->labelText(QFileDialog::LookIn);
    accept = dialog->labelText(QFileDialog::Accept);
    fileLabel = dialog->labelText(QFileDialog::FileName);
    // The Portuguese labels belong to Qt's own dialog, which is why it must not be the native one.
    native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    const QFileInfo target(QString::fromStdString(file));
    dialog->setDirectory(target.path());
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(target.fileName());
    // Queued, so accept runs after this handler returns and not while the timer's slot is still
    // running.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  answer.start();
  EXPECT_EQ(window->AskExportFileName().toStdString(), file);
  EXPECT_EQ(lookIn, "Procurar em:");
  EXPECT_EQ(accept, "&Guardar");
  EXPECT_EQ(fileLabel, "Nome do ficheiro:");
  EXPECT_FALSE(native);
  // The target does not exist yet, so no question about replacing it should appear.
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(LookTest, PricesShowADecimalCommaToTheRightAndFamiliesByName) {
  Click("BTN_Preview");
  int a01 = -1;
  db::TMemTable& products = window->Engine().MDProducts;
  for (int row = 0; row < products.RowCount(); ++row)
    if (db::VarToInt(products.CellValue(row, products.FieldByName("PRODUCT_CODE").Index())) == 1)
      a01 = row;
  ASSERT_GE(a01, 0);
  // Product 1 gets table tax code 3 through the view's model, so the price preview has a changed
  // product to show.
  Grid().FocusRow(a01, Col("NEW_TABLE_TAX"));
  ASSERT_TRUE(Grid().View()->model()->setData(Grid().ViewIndex(a01, Col("NEW_TABLE_TAX")), 3));
  window->findChild<QAction*>("ActionPreviewPrices")->trigger();
  Settle();
  ui::TDataGrid& prices = Grid("GridPrices");
  QAbstractItemModel* model = prices.View()->model();
  auto text = [&](int row, const char* field) {
    return model->data(prices.ViewIndex(row, Col(field, "GridPrices"))).toString();
  };
  // Prices are shown with a decimal comma: four decimals before tax and two with tax.
  EXPECT_EQ(text(0, "PRICE_AFTER"), "91,8699");
  EXPECT_EQ(text(0, "WITH_TAX_AFTER"), "113,00");
  EXPECT_EQ(text(0, "OLD_TAX"), "13");
  EXPECT_EQ(text(0, "NEW_TAX"), "23");
  const QVariant alignment =
      model->data(prices.ViewIndex(0, Col("PRICE_AFTER", "GridPrices")), Qt::TextAlignmentRole);
  EXPECT_TRUE(alignment.value<Qt::Alignment>() & Qt::AlignRight);
  QStringList families;
  for (int row = 0; row < prices.TableModel()->rowCount(); ++row)
    if (text(row, "PRODUCT_USERCODE").isEmpty()) families << text(row, "PRODUCT_NAME");
  ASSERT_FALSE(families.isEmpty());
  for (const QString& family : families)
    EXPECT_EQ(family, QString::fromUtf8("Família Bebidas / Águas e Sumos"));
}

}  // namespace
