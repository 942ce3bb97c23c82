#pragma once
// Qt's own texts (dialog buttons, the file dialog, the details button of message boxes) in
// European Portuguese, from the translations the system has.
#include <QString>

namespace conversion {

// Loads qtbase_pt_PT.qm, else the older whole catalogue qt_pt_PT.qm, from Qt's translations
// folder into the running application, once per application object. False when the system
// has neither (the window's own texts are Portuguese all the same).
bool InstallQtTranslations();

}  // namespace conversion
