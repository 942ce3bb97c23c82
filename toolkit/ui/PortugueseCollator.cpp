/*
 * Hands out one shared Portugal-Portuguese collator, built on the first call.
 */
#include "toolkit/ui/PortugueseCollator.h"

#include <QLocale>

namespace ui {

const QCollator& PortugueseCollator() {
  static const QCollator collator(QLocale(QLocale::Portuguese, QLocale::Portugal));
  return collator;
}

}  // namespace ui
