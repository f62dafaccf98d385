#pragma once
// Qt's own texts (an edit field's context menu, a message box's button) in Simplified Chinese,
// like every other text of the program.
class QCoreApplication;

namespace xiema::ui {

// Loads Qt's Simplified Chinese translations; false, and the program goes on in Qt's English,
// when they are not installed.
bool InstallChineseTranslations(QCoreApplication &app);

} // namespace xiema::ui
