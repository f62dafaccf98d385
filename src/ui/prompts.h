#pragma once
// The questions the windows put to the operator: which file to open or save, and yes or no.
// Tests replace the handlers, as they do the message boxes.
#include "radio/settings.h"

#include <QString>
#include <functional>

class QWidget;

namespace xiema::ui {

enum class FileDialogKind { Open, Save };
// The chosen path, or an empty text when the operator cancelled.
using FileDialogHandler = std::function<QString(QWidget *parent, FileDialogKind kind, const QString &caption,
                                                const QString &startPath, const QString &filter)>;
// Replaces how files are chosen (nullptr restores the system's dialogs).
void SetFileDialogHandler(FileDialogHandler handler);
// Where the folder of the last file chosen is remembered for the user between runs: the window
// program's state, set at its start; until then none is.
void RememberFoldersIn(RememberedState state);
// Both start in the folder of the last file chosen, or the user's documents folder; a start path
// given in full stands.
QString ChooseFileToOpen(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter);
QString ChooseFileToSave(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter);

using QuestionHandler = std::function<bool(QWidget *parent, const QString &text)>;
// Replaces how questions are asked (nullptr restores the modal box).
void SetQuestionHandler(QuestionHandler handler);
// A modal box titled as every box of the program, with 是 and 否; true for 是.
bool AskYesNo(QWidget *parent, const QString &text);

} // namespace xiema::ui
