/*
 * Ties the dataset to the connection of its owned statement. Setting a connection moves the
 * dataset's registration, and the registered callback closes an open dataset when the connection
 * disconnects. Opening the cursor first requires a connection and opens it if needed.
 */
#include "dac/datasets/ODBCCustomDatasetEx.h"

#include "dac/connection/ODBCConnection.h"
#include "dac/datasets/ODBCDatasetConsts.h"
#include "dac/statements/ODBCStmt.h"

namespace dac {

TODBCCustomDataSetEx::~TODBCCustomDataSetEx() {
  // Errors from Close are swallowed because a destructor must not throw; unregistering follows, so
  // the connection stops calling back into this object.
  try {
    Close();
  } catch (...) {
  }
  if (TODBCConnection* connection = Statement().Connection()) connection->UnregisterClient(this);
}

void TODBCCustomDataSetEx::SetConnection(TODBCConnection* value) {
  CheckClosed();
  TODBCStatement& statement = Statement();
  TODBCConnection* current = statement.Connection();
  // The same connection again: the registration stays as it is.
  if (value == current) return;
  if (current) current->UnregisterClient(this);
  statement.SetConnection(value);
  if (value)
    value->RegisterClient(this, [this](bool connecting) { ConnectionChanged(connecting); });
}

void TODBCCustomDataSetEx::ConnectionChanged(bool connecting) {
  // Only a disconnect closes the dataset; connecting leaves a closed dataset closed.
  if (!connecting && Active()) Close();
}

void TODBCCustomDataSetEx::DropConnection() {
  // The connection is read before the base call, so it can still be unregistered afterwards.
  TODBCConnection* connection = Statement().Connection();
  TODBCCustomDataSet::DropConnection();
  if (connection) connection->UnregisterClient(this);
}

void TODBCCustomDataSetEx::EnsureConnection() {
  TODBCConnection* connection = Statement().Connection();
  if (!connection) throw db::EDatabaseError(LoadResString(&SDataSetNoConnection));
  if (!connection->Connected()) connection->Open();
}

void TODBCCustomDataSetEx::OpenCursor() {
  EnsureConnection();
  TODBCCustomDataSet::OpenCursor();
}

}  // namespace dac
