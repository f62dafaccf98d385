#pragma once
// What the windows put to the operator: message boxes, which file to open or save, and yes or no.
// The program makes one and hands it to each window; tests make theirs with answers of their own.
#include "radio/settings.h"

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace xiema::ui {

enum class BoxKind { Message, Error };
enum class FileDialogKind { Open, Save };

using MessageHandler = std::function<void(QWidget *parent, const QString &text, BoxKind kind)>;
// The chosen path, or an empty text when the operator cancelled.
using FileDialogHandler = std::function<QString(QWidget *parent, FileDialogKind kind, const QString &caption,
                                                const QString &startPath, const QString &filter)>;
using QuestionHandler = std::function<bool(QWidget *parent, const QString &text)>;
// True when the operator chose to print, with `printer` set up as chosen.
using PrintHandler = std::function<bool(QWidget *parent, QPrinter &printer)>;

class Prompter {
public:
    // The folder of the last file chosen is kept in `remembered` for the user between runs; every
    // box shown is also written to the file at `messageLog`, one line each (empty: to none).
    explicit Prompter(RememberedState remembered = {}, QString messageLog = {});

    // Each replaces how its prompts are answered (nullptr restores the modal boxes and the system's
    // file and print dialogs).
    void answerMessagesWith(MessageHandler handler) { messages_ = std::move(handler); }
    void answerFileDialogsWith(FileDialogHandler handler) { files_ = std::move(handler); }
    void answerQuestionsWith(QuestionHandler handler) { questions_ = std::move(handler); }
    void answerPrintDialogsWith(PrintHandler handler) { printers_ = std::move(handler); }

    // A modal box with an OK button and no icon; returns when the operator has closed it.
    void showMessage(QWidget *parent, const QString &text) const;
    // The box for errors that escape a handler: stop icon and OK.
    void showError(QWidget *parent, const QString &text) const;

    // Both start in the folder of the last file chosen, or the user's documents folder; a start
    // path given in full stands.
    QString chooseFileToOpen(QWidget *parent, const QString &caption, const QString &startPath,
                             const QString &filter) const;
    QString chooseFileToSave(QWidget *parent, const QString &caption, const QString &startPath,
                             const QString &filter) const;

    // A modal box titled as every box of the program, with 是 and 否; true for 是.
    bool askYesNo(QWidget *parent, const QString &text) const;

    // The system's print dialog; true when the operator chose to print.
    bool choosePrinter(QWidget *parent, QPrinter &printer) const;

private:
    void show(QWidget *parent, const QString &text, BoxKind kind) const;
    void journal(const QString &text) const;
    QString startFolder() const;
    QString startPath(const QString &given) const;
    QString choose(QWidget *parent, FileDialogKind kind, const QString &caption, const QString &startPath,
                   const QString &filter) const;

    RememberedState remembered_;
    QString messageLog_;
    MessageHandler messages_;
    FileDialogHandler files_;
    QuestionHandler questions_;
    PrintHandler printers_;
};

} // namespace xiema::ui
