#pragma once
// Which statement the SQL monitor is telling about: the engine's update statements (three row
// by row, one for a chunk's set-based texts) are what an apply writes with.
#include "conversion/Conversion.h"

namespace faults {

inline bool IsApplyUpdate(const conversion::TConversion& engine, const void* sender) {
  for (const dac::TODBCCustomStatement* update :
       {static_cast<const dac::TODBCCustomStatement*>(&engine.QUpdateProds),
        static_cast<const dac::TODBCCustomStatement*>(&engine.QUpdatePrices),
        static_cast<const dac::TODBCCustomStatement*>(&engine.QUpdateFamPrices),
        static_cast<const dac::TODBCCustomStatement*>(&engine.QUpdateChunk)})
    if (sender == update) return true;
  return false;
}

}  // namespace faults
