#pragma once
// Which statement the SQL monitor is telling about: the engine's update statements (three row
// by row, the chunk's set-based ones) are what an apply writes with.
#include "conversion/Conversion.h"

namespace faults {

inline bool IsApplyUpdate(const conversion::TConversion& engine, const void* sender) {
  for (const dac::TODBCCustomStatement* update :
       {static_cast<const dac::TODBCCustomStatement*>(&engine.QUpdateProds),
        static_cast<const dac::TODBCCustomStatement*>(&engine.QUpdatePrices),
        static_cast<const dac::TODBCCustomStatement*>(&engine.QUpdateFamPrices),
        static_cast<const dac::TODBCCustomStatement*>(&engine.QUpdateChunk),
        static_cast<const dac::TODBCCustomStatement*>(&engine.QUpdateChunkProds),
        static_cast<const dac::TODBCCustomStatement*>(&engine.QUpdateChunkPrices),
        static_cast<const dac::TODBCCustomStatement*>(&engine.QUpdateChunkFamPrices)})
    if (sender == update) return true;
  return false;
}

}  // namespace faults
