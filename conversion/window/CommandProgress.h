#pragma once
// The progress of a long command in a dialog with a cancel button: it appears only when the
// command lasts (half a second by default) and is redrawn a few times a second, never per row.
#include <QElapsedTimer>
#include <QProgressDialog>
#include <memory>

#include "conversion/Conversion.h"

namespace conversion {

class TCommandProgress {
 public:
  // Tells the engine's progress to a dialog over parent for as long as this lives.
  TCommandProgress(QWidget* parent, const QString& label, TConversion& engine, int delayMs);
  ~TCommandProgress();
  TCommandProgress(const TCommandProgress&) = delete;
  TCommandProgress& operator=(const TCommandProgress&) = delete;

 private:
  bool Report(int done, int total);

  TConversion& engine_;
  std::unique_ptr<QProgressDialog> dialog_;
  QElapsedTimer sinceRedraw_;
};

}  // namespace conversion
