#include "ui/prompts.h"

#include "radio/messages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QMessageBox>
#include <QPushButton>

namespace xiema::ui {

namespace {

FileDialogHandler &FileHandler()
{
    static FileDialogHandler handler;
    return handler;
}

QuestionHandler &Questions()
{
    static QuestionHandler handler;
    return handler;
}

const QString LastFolderKey = QStringLiteral("files/lastFolder");

RememberedState &Folders()
{
    static RememberedState state;
    return state;
}

// The folder of the last file chosen, else the user's documents: never the program's own folder,
// which an installed program cannot write into.
QString StartFolder()
{
    const QString last = Folders().value(LastFolderKey);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

// A place the caller names in full (a report beside its rows) stands; a bare name goes into
// the start folder.
QString StartPath(const QString &given)
{
    if (given.isEmpty())
        return StartFolder();
    if (QFileInfo(given).isAbsolute())
        return given;
    return QDir(StartFolder()).filePath(given);
}

QString Choose(QWidget *parent, FileDialogKind kind, const QString &caption, const QString &startPath,
               const QString &filter)
{
    const QString start = StartPath(startPath);
    QString chosen;
    if (FileHandler())
        chosen = FileHandler()(parent, kind, caption, start, filter);
    else
        chosen = kind == FileDialogKind::Open ? QFileDialog::getOpenFileName(parent, caption, start, filter)
                                              : QFileDialog::getSaveFileName(parent, caption, start, filter);
    if (!chosen.isEmpty())
        Folders().remember(LastFolderKey, QFileInfo(chosen).absolutePath());
    return chosen;
}

} // namespace

void RememberFoldersIn(RememberedState state)
{
    Folders() = std::move(state);
}

void SetFileDialogHandler(FileDialogHandler handler)
{
    FileHandler() = std::move(handler);
}

QString ChooseFileToOpen(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter)
{
    return Choose(parent, FileDialogKind::Open, caption, startPath, filter);
}

QString ChooseFileToSave(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter)
{
    return Choose(parent, FileDialogKind::Save, caption, startPath, filter);
}

void SetQuestionHandler(QuestionHandler handler)
{
    Questions() = std::move(handler);
}

bool AskYesNo(QWidget *parent, const QString &text)
{
    if (Questions())
        return Questions()(parent, text);
    QMessageBox box(QMessageBox::Question, msg::AppTitle, text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    // 否 is the default: Enter alone never starts a write nor stops one.
    box.setDefaultButton(box.addButton(QStringLiteral("否"), QMessageBox::NoRole));
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace xiema::ui
