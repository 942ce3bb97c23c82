/*
 * Defines the message texts of statements and parameters, each under its resource identifier;
 * SArrayRowsFailed gets, as its two %d, the number of rows that failed or were not reached, then
 * the number of rows in the array.
 */
#include "dac/statements/ODBCStmtConsts.h"

DEFINE_RESOURCESTRING(SParamNotFound, 1200, "Parameter '%s' not found");
DEFINE_RESOURCESTRING(SNoStatementsToRun, 1201, "There are not statements to run");
DEFINE_RESOURCESTRING(SNoUniqueKey, 1202,
                      "Insufficient key column information for updating or refreshing");
DEFINE_RESOURCESTRING(SStatementCursorOpen, 1203,
                      "Cannot perform this operation on an open cursor");
DEFINE_RESOURCESTRING(SConnectionNotAssigned, 1204, "Connection property not assigned");
DEFINE_RESOURCESTRING(SArrayWithResult, 1205,
                      "A statement that returns rows cannot execute parameter arrays");
DEFINE_RESOURCESTRING(SArrayRowsFailed, 1206, "%d of %d parameter rows were not executed");
