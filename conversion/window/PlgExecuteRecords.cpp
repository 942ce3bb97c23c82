// Records in the window: the record folder named by the settings file, what the commit's
// record met, and a record opened from "Abrir plano…", which gives the list the recorded
// products' codes before; Aplicar and OK then revert the conversion exactly.
#include <QComboBox>
#include <QMessageBox>

#include "QuenTranslate/QuenDictionary.h"
#include "conversion/ConversionRecord.h"
#include "conversion/WorkingTables.h"
#include "conversion/window/UPlgExecute.h"
#include "settings/IniDocument.h"
#include "settings/SettingsError.h"
#include "settings/TextFile.h"
#include "toolkit/ui/DataGrid.h"

namespace conversion {

namespace {

QString Translated(const std::string& text) { return QString::fromStdString(::Translate(text)); }

const char* const kCaptionWarning = "Aviso";
const char* const kCaptionInformation = "Informação";
const char* const kFailedOpenRecord = "Não foi possível abrir o registo.";
const char* const kRecordSection = "CONVERSION";
const char* const kRecordFolderKey = "RecordFolder";

}  // namespace

void TPlgExecuteFRM::ReadRecordFolder() {
  try {
    const std::optional<std::string> text = settings::ReadWholeFile(SettingsFile_);
    if (!text) return;
    const std::optional<std::string> folder =
        settings::TIniDocument::FromText(*text).ReadString(kRecordSection, kRecordFolderKey);
    if (folder && !folder->empty()) engine_.SetRecordFolder(*folder);
  } catch (const settings::ESettingsError&) {
    // A damaged settings file keeps the default folder; the placement store repairs it.
  }
}

void TPlgExecuteFRM::ReportRecord() {
  const TConversion::TRecordOutcome& record = engine_.LastRecord();
  if (record.Error.empty()) return;
  QMessageBox::warning(this, Translated(kCaptionWarning),
                       Translated("A conversão ficou gravada na base de dados, mas o seu "
                                  "registo não:\r\n" +
                                  record.Error));
}

bool TPlgExecuteFRM::OpenRecordFile(const QString& path) {
  TConversionRecord record;
  try {
    record = ReadRecordFile(path.toStdString());
  } catch (const ERecordError& error) {
    QMessageBox::warning(this, Translated(kCaptionWarning), Translated(error.what()));
    return false;
  }
  if (!engine_.MDProducts.Active()) BTN_PreviewClick();
  if (!engine_.MDProducts.Active()) return false;
  std::vector<std::string> missing;
  bool prepared = false;
  RunCommand(
      [this, &record, &missing, &prepared] {
        ui::TGridFieldChange changing(*Grid_->TableModel(),
                                      {fields::kNewTableTax, fields::kNewDirectTax,
                                       fields::kNewPurchaseTax, fields::kModify});
        missing = engine_.PrepareRevert(record);
        prepared = true;
      },
      kFailedOpenRecord);
  if (!prepared) return false;
  // The revert keeps the price its conversion kept.
  KeepPrices_->setCurrentIndex(record.NetPricesKept ? 1 : 0);
  std::string text = "Registo de " + record.Time + ": os " +
                     std::to_string(record.Products.size() - missing.size()) +
                     " artigos registados recebem os códigos anteriores (marcados). \"Aplicar\" "
                     "e \"OK\" revertem a conversão: os preços que ninguém alterou desde então "
                     "voltam exactamente ao que eram.";
  if (!missing.empty()) text += "\r\nArtigos do registo que já não existem:";
  for (const std::string& product : missing) text += "\r\n  " + product;
  QMessageBox::information(this, Translated(kCaptionInformation), Translated(text));
  return true;
}

}  // namespace conversion
