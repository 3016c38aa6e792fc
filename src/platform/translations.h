#pragma once
// Qt's own texts (the buttons of message boxes, the file and folder
// dialogs, the context menu of edit fields) in Japanese, the language of
// every text of the program, whatever the locale.
class QCoreApplication;

namespace platform {

// Loads Qt's Japanese translations into app; false when they are not
// installed (Qt's texts then stay English).
bool installQtTranslations(QCoreApplication& app);

} // namespace platform
