// A conversion run for the kill trials, as the window would drive it: connect to the host
// database, load every product, choose new codes batch by batch applying each batch, then
// OK. Every step, and every update statement the engine executes, is reported on descriptor 3
// so that the test can kill this process at a moment of its choosing.
//
//   faults_kill_child BATCHES PARAM_LINE...
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "conversion/Conversion.h"
#include "dac/statements/SQLMonitor.h"
#include "tests/faults/UpdateStatements.h"

namespace {

constexpr int kEvents = 3;

void Report(const std::string& name, long value = 0) {
  const std::string line = name + " " + std::to_string(value) + "\n";
  // Short writes to a pipe are whole; a reader that went away must not stop the run.
  if (write(kEvents, line.data(), line.size()) < 0) std::perror("progress");
}

// Batch b holds the products whose code leaves remainder b: every batch spans all families.
void ChooseBatch(conversion::TConversion& engine, int batch, int batches) {
  db::TMemTable& products = engine.MDProducts;
  db::TField& code = products.FieldByName("PRODUCT_CODE");
  for (products.First(); !products.Eof(); products.Next()) {
    if (code.AsInteger() % batches != batch) continue;
    products.Edit();
    const int32_t current = products.FieldByName("ACT_TABLE_TAX").AsInteger();
    products.FieldByName("NEW_TABLE_TAX").SetAsInteger(current % 3 + 1);
    if (code.AsInteger() % 7 == 0) products.FieldByName("NEW_DIRECT_TAX").SetAsInteger(3);
    products.Post();
  }
}

int Run(int batches, const std::vector<std::string>& params) {
  conversion::TConversion engine;
  long executed = 0;
  const int hook = dac::SQLMonitor().AddHook(
      [&](const void* sender, int, const std::string&, const std::string&) {
        if (faults::IsApplyUpdate(engine, sender)) Report("statement", ++executed);
      },
      1u << 1);
  struct TUnhook {
    int id;
    ~TUnhook() { dac::SQLMonitor().RemoveHook(id); }
  } unhook{hook};
  engine.Database.SetParams(params);
  engine.Database.SetConnected(true);
  Report("connected");
  engine.LoadProducts();
  Report("loaded", engine.MDProducts.RecordCount());
  for (int batch = 0; batch < batches; ++batch) {
    ChooseBatch(engine, batch, batches);
    Report("chosen", batch);
    engine.ApplyConversion();
    Report("applied", batch);
  }
  Report("committing");
  engine.CommitChanges();
  Report("committed");
  engine.CloseAll();
  Report("closed");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Never outlive the test that started it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BATCHES PARAM_LINE...\n", argv[0]);
    return 2;
  }
  try {
    return Run(std::atoi(argv[1]), std::vector<std::string>(argv + 2, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
}
