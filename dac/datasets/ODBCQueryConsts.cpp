/*
 * Defines the two query message texts under identifiers 1400 and 1401.
 */
#include "dac/datasets/ODBCQueryConsts.h"

DEFINE_RESOURCESTRING(SCircularDataLink, 1400, "Circular datalinks are not allowed");
DEFINE_RESOURCESTRING(SRequiredParamNotSet, 1401, "Required Param value not set");
