#include "conversion/Conversion.h"

#include "conversion/ConversionSQL.h"
#include "conversion/ProductQuery.h"
#include "conversion/ViewSuspension.h"
#include "conversion/WorkingTables.h"
#include "toolkit/db/TextUtils.h"

namespace conversion {

namespace {

const char* const kNewTaxFields[] = {"NEW_TABLE_TAX", "NEW_DIRECT_TAX", "NEW_PURCHASE_TAX"};

void ConfigureQuery(dac::TDACQuery& query, TConversion& owner, const TSQLLines& sql) {
  query.SetDatabase(&owner.Database);
  query.SetTransaction(&owner.TheTransaction);
  query.SetParamCheck(true);
  query.SetBufferChunks(100);
  query.SetForcedRefresh(false);
  query.SetSQL(sql);
}

void ConfigureStatement(dac::TDACSQL& statement, TConversion& owner, const TSQLLines& sql) {
  statement.SetDatabase(&owner.Database);
  statement.SetTransaction(&owner.TheTransaction);
  statement.SetParamCheck(true);
  statement.SetGoToFirstRecord(true);
  statement.SetSQL(sql);
}

}  // namespace

EConversionError::EConversionError(const std::string& product, const std::string& cause)
    : db::EDatabaseError("Erro ao aplicar o artigo " + product + ":\n" + cause),
      product_(product),
      cause_(cause) {}

TConversion::TConversion() { ConfigureComponents(); }

TConversion::~TConversion() {
  try {
    CloseAll();
  } catch (...) {
  }
}

void TConversion::ConfigureComponents() {
  Database.SetLoginPrompt(false);
  Database.AfterConnect = [this](dac::TODBCConnection&) { DatabaseAfterConnect(); };
  TheTransaction.SetDefaultDatabase(&Database);
  TheTransaction.SetParams({"read_committed", "nowait"});
  TheTransaction.SetDefaultAction(dac::TARollback);
  // What was converted belongs to one transaction; a new one starts with nothing converted.
  TheTransaction.OnAfterStartTransaction = [this](dac::TDACTransaction&) {
    convertedFamilies_.clear();
  };
  TheTransaction.AfterTransactionEnd = [this](dac::TDACTransaction&) {
    convertedFamilies_.clear();
  };

  MDProducts.SetName("MDProducts");
  DefineProductFields(MDProducts);
  MDProducts.BeforePost = [this](db::TDataSet& table) { MDProductsBeforePost(table); };
  MDModified.SetName("MDModified");
  DefineModifiedFields(MDModified);

  QLkIvas.SetName("QLkIvas");
  ConfigureQuery(QLkIvas, *this, LkIvasSQL());
  QOldAuxIvas.SetName("QOldAuxIvas");
  ConfigureQuery(QOldAuxIvas, *this, AuxIvasSQL());
  QNewAuxIvas.SetName("QNewAuxIvas");
  ConfigureQuery(QNewAuxIvas, *this, AuxIvasSQL());
  ConfigureStatement(QUpdateProds, *this, UpdateProdsSQL());
  ConfigureStatement(QUpdatePrices, *this, UpdatePricesSQL());
  ConfigureStatement(QUpdateFamPrices, *this, UpdateFamPricesSQL());
}

void TConversion::DatabaseAfterConnect() {
  TheTransaction.SetDefaultDatabase(&Database);
  if (!TheTransaction.Active()) TheTransaction.StartTransaction();
  QLkIvas.Open();
  MDModified.Open();
}

void TConversion::LoadProducts() {
  if (!TheTransaction.Active()) TheTransaction.StartTransaction();
  dac::TDACQuery query;
  TViewSuspension suspended(MDProducts);
  query.SetDatabase(&Database);
  query.SetTransaction(&TheTransaction);
  // Walked once from first to last: the query keeps no copy of the rows it has passed.
  query.SetUniDirectional(true);
  for (const std::string& line : ProductQueryLines()) query.AddSQL(line);
  query.Open();
  MDProducts.Close();
  MDProducts.Open();
  MDProducts.LoadFromDataSet(query);
  MDProducts.First();
}

void TConversion::MDProductsBeforePost(db::TDataSet& table) {
  for (const char* name : kNewTaxFields) {
    if (table.FieldByName(name).AsInteger() != 0) {
      table.FieldByName("MODIFY").SetAsInteger(1);
      return;
    }
  }
}

bool TConversion::IsEditableField(const std::string& fieldName) {
  for (const char* name : kNewTaxFields)
    if (db::SameName(name, fieldName)) return true;
  return db::SameName("MODIFY", fieldName);
}

db::Variant TConversion::ActionOpApplyAllExecute(const TShownRows& grid) {
  const db::Variant focusedKey = grid.FocusedKey();
  if (!MDProducts.Active() || focusedKey.IsNullOrEmpty()) return focusedKey;
  const std::string fieldName = grid.FocusedFieldName();
  if (!IsEditableField(fieldName)) return focusedKey;
  TViewSuspension suspended(MDProducts);
  MDProducts.CheckBrowseMode();
  if (!MDProducts.Locate("PRODUCT_CODE", focusedKey)) return focusedKey;
  const db::Variant value = MDProducts.FieldByName(fieldName).AsVariant();
  for (const db::Variant& key : grid.ShownKeys()) {
    if (!MDProducts.Locate("PRODUCT_CODE", key)) continue;
    MDProducts.Edit();
    MDProducts.FieldByName(fieldName).SetAsVariant(value);
    MDProducts.Post();
  }
  MDProducts.Locate("PRODUCT_CODE", focusedKey);
  return focusedKey;
}

void TConversion::CommitChanges() {
  try {
    TheTransaction.Commit();
  } catch (...) {
    try {
      TheTransaction.Rollback();
    } catch (...) {
    }
    ReopenTaxList();
    throw;
  }
}

void TConversion::ReopenTaxList() {
  // The rollback closed the tax list with the transaction's other queries; the drop-down
  // lists and the log's tax names read from it.
  try {
    if (Database.Connected()) QLkIvas.Open();
  } catch (...) {
  }
}

void TConversion::CloseAll() {
  MDProducts.Close();
  MDModified.Close();
  Database.SetConnected(false);
}

}  // namespace conversion
