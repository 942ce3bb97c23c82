#include "conversion/window/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace conversion {

namespace {
const char* const kTranslatorName = "MorvelQtTranslations";
}

// The translator is a child of the application object: a host that makes a new application
// for each run gets it again. It goes before any translator the host installed, for the
// window and its dialogs are Portuguese whatever the host's language.
bool InstallQtTranslations() {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return false;
  if (application->findChild<QTranslator*>(kTranslatorName, Qt::FindDirectChildrenOnly))
    return true;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const QLocale portuguese(QLocale::Portuguese, QLocale::Portugal);
  auto* translator = new QTranslator(application);
  translator->setObjectName(kTranslatorName);
  for (const char* catalogue : {"qtbase", "qt"}) {
    if (translator->load(portuguese, catalogue, "_", folder) &&
        translator->language().startsWith("pt")) {
      QCoreApplication::installTranslator(translator);
      return true;
    }
  }
  delete translator;
  return false;
}

}  // namespace conversion
