/*
 * Builds a throwaway host database for one benchmark and removes it afterwards. The constructor
 * picks an SQLite file or a server schema as the target, fills it through hostgen::BuildHost from
 * the demo schema, and prints the build time. The destructor deletes the file or drops the schema.
 */
#include "bench_host.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "bench_measure.h"
#include "dac/connection/ODBCConnection.h"

namespace benchconv {

TBenchHost::TBenchHost(const std::string& kind, int products, const std::string& dir,
                       const std::vector<std::string>& serverParams) {
  // The process id and product count keep concurrent runs and runs of other sizes apart; pid 4120
  // with 20000 products gives bench_conversion_4120_20000.
  const std::string name =
      "bench_conversion_" + std::to_string(getpid()) + "_" + std::to_string(products);
  if (kind == "SQLite") {
    target_ = hostgen::THostTarget::SqliteFile(dir + "/" + name + ".sqlite");
  } else {
    target_.Params = serverParams;
    target_.Schema = name;
  }
  hostgen::THostShape shape;
  shape.Products = products;
  shape.Families = 50;
  shape.SubFamilies = 4;
  shape.Regions = 3;
  const double seconds =
      SecondsOf([&] { hostgen::BuildHost(target_, shape, MORVEL_SOURCE_DIR "/demo/schema.sql"); });
  std::printf(
      "host database: %d products, %d families x %d sub-families, %d regions, built in %.1f s\n",
      products, shape.Families, shape.SubFamilies, shape.Regions, seconds);
}

TBenchHost::~TBenchHost() {
  // Every error is swallowed because a destructor must not throw, so a failed drop leaves the
  // schema behind.
  try {
    if (!target_.FreshFile.empty()) std::filesystem::remove(target_.FreshFile);
    if (target_.Schema.empty()) return;
    dac::TODBCConnection connection;
    connection.SetLoginPrompt(false);
    connection.SetParams(target_.Params);
    connection.Open();
    hostgen::ExecDirect(connection.Handle(), "DROP SCHEMA " + target_.Schema + " CASCADE");
  } catch (...) {
  }
}

}  // namespace benchconv
