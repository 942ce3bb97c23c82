/*
 * Runs one conversion from parsed options through a TConversion engine. TRun::Run first gives the
 * engine the connection text, the record folder and the kept-price choice. It then connects, hooks
 * terminal progress and loads the products. Choose gives those products either a revert record's
 * codes or a checked plan. The run ends in DryRun, which only previews, or in Apply, which
 * applies, commits and reports the record. RunConversion wraps the whole run so that any exception
 * becomes a message on err and exit status 1.
 */
#include "convert/ConvertRun.h"

#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>

#include "conversion/ConversionRecord.h"
#include "conversion/Plan.h"
#include "conversion/Revert.h"
#include "convert/DryRunText.h"

namespace convert {

namespace {

using conversion::TConversion;

// The engine's texts end lines with CR LF, for message boxes; a terminal wants LF.
std::string Lines(const std::string& text) {
  // A CR is dropped only when an LF follows it, so a lone CR stays: "a\r\nb\r" becomes "a\nb\r".
  std::string lines;
  lines.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at)
    if (text[at] != '\r' || at + 1 == text.size() || text[at + 1] != '\n') lines += text[at];
  return lines;
}

void Print(std::FILE* to, const std::string& text) {
  // Trailing newlines are stripped and exactly one is written back, so texts with or without a
  // final line end print alike, and an empty text prints nothing.
  std::string lines = Lines(text);
  while (!lines.empty() && lines.back() == '\n') lines.pop_back();
  if (!lines.empty()) std::fprintf(to, "%s\n", lines.c_str());
}

// A line on the terminal that says how far a long apply has come, at most a few times a second.
void ShowProgressOnTerminal(TConversion& engine, std::FILE* err) {
  // Nothing is hooked when err is not a terminal, so redirected output carries no progress lines.
  if (!isatty(fileno(err))) return;
  // The timestamp sits behind a shared pointer so that the stored callback can move it forward; it
  // starts at the clock's epoch.
  auto last = std::make_shared<std::chrono::steady_clock::time_point>();
  engine.OnProgress = [err, last](int done, int total) {
    const auto now = std::chrono::steady_clock::now();
    // Intermediate counts are skipped within 200 ms of the last line printed; the final count,
    // with done >= total, always prints and ends the line.
    if (done < total && now - *last < std::chrono::milliseconds(200)) return true;
    *last = now;
    std::fprintf(err, "\r%d de %d artigos%s", done, total, done >= total ? "\n" : "");
    std::fflush(err);
    return true;
  };
}

class TRun {
 public:
  TRun(const TOptions& options, std::FILE* out, std::FILE* err)
      : options_(options), out_(out), err_(err) {}

  int Run(const std::string& connectionText) {
    engine_.Database.SetParamsText(connectionText);
    if (options_.RecordDir) engine_.SetRecordFolder(*options_.RecordDir);
    if (!options_.Revert.empty()) {
      record_ = conversion::ReadRecordFile(options_.Revert);
      if (record_->NetPricesKept) engine_.SetKeepPrices(TConversion::TKeepPrices::Net);
    }
    // This is set after the record's net choice, so a keep option on the command line overrides
    // what the record asked for.
    if (options_.Keep) engine_.SetKeepPrices(*options_.Keep);
    engine_.Database.SetConnected(true);
    ShowProgressOnTerminal(engine_, err_);
    engine_.LoadProducts();
    // Choose fails only for a refused plan; a revert whose record names vanished products still
    // goes on with the rest.
    if (!Choose()) return 1;
    return options_.DryRun ? DryRun() : Apply();
  }

 private:
  // The choices of the plan, or the record's codes before; a plan with any unknown product
  // or tax is refused whole.
  bool Choose() {
    if (record_) {
      const std::vector<std::string> missing = engine_.PrepareRevert(*record_);
      if (!missing.empty())
        Print(err_, "Artigos do registo que já não existem (não são revertidos):");
      for (const std::string& product : missing) Print(err_, "  " + product);
      return true;
    }
    const std::vector<conversion::TPlanRow> rows = conversion::ReadPlanFile(options_.Plan);
    const std::vector<conversion::TPlanProblem> problems = conversion::CheckPlan(engine_, rows);
    if (!problems.empty()) {
      std::fprintf(err_, "O plano foi recusado; nada foi escrito.\n");
      Print(err_, conversion::PlanProblemsText(problems));
      return false;
    }
    conversion::GivePlan(engine_, rows);
    return true;
  }

  int DryRun() {
    Print(out_, DryRunText(engine_, engine_.PreviewPrices()));
    engine_.CloseAll();
    return 0;
  }

  int Apply() {
    engine_.ApplyConversion();
    // A stopped apply is raised as an exception, so CommitChanges is never reached and
    // RunConversion reports that nothing was written.
    if (engine_.LastStopped()) throw std::runtime_error("A aplicação foi interrompida.");
    engine_.CommitChanges();
    Print(out_, conversion::ApplySummaryText(engine_.LastSummary()));
    const TConversion::TRecordOutcome& record = engine_.LastRecord();
    if (!record.Path.empty()) Print(out_, "Registo: " + record.Path);
    // A record that could not be written does not undo the commit, and the run still exits 0.
    if (!record.Error.empty()) Print(err_, "A conversão ficou gravada, mas: " + record.Error);
    engine_.CloseAll();
    return 0;
  }

  // This is held by reference; a TRun lives only inside RunConversion's call, so the caller's
  // options outlive it.
  const TOptions& options_;
  std::FILE* out_;
  std::FILE* err_;
  TConversion engine_;
  std::optional<conversion::TConversionRecord> record_;
};

}  // namespace

int RunConversion(const TOptions& options, const std::string& connectionText, std::FILE* out,
                  std::FILE* err) {
  // The engine rolls back whatever it has not committed when it goes.
  try {
    return TRun(options, out, err).Run(connectionText);
  } catch (const std::exception& error) {
    std::fprintf(err, "Nada foi escrito.\n");
    Print(err, error.what());
    return 1;
  }
}

}  // namespace convert
