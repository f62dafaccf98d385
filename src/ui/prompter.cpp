#include "ui/prompter.h"

#include "radio/messages.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QStandardPaths>

namespace xiema::ui {

namespace {

const QString LastFolderKey = QStringLiteral("files/lastFolder");

} // namespace

Prompter::Prompter(RememberedState remembered, QString messageLog)
    : remembered_(std::move(remembered)), messageLog_(std::move(messageLog))
{}

// The log gets every message shown, one per line: for support, and for checks that drive the
// window from outside (the Windows build under wine). Messages never hold a password.
void Prompter::journal(const QString &text) const
{
    if (messageLog_.isEmpty())
        return;
    QFile log(messageLog_);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(QString(text).replace(u'\n', u' ').toUtf8() + '\n');
}

void Prompter::show(QWidget *parent, const QString &text, BoxKind kind) const
{
    if (messages_) {
        messages_(parent, text, kind);
        return;
    }
    journal(text);
    QMessageBox box(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, msg::AppTitle, text,
                    QMessageBox::Ok, parent);
    box.exec();
}

void Prompter::showMessage(QWidget *parent, const QString &text) const
{
    show(parent, text, BoxKind::Message);
}

void Prompter::showError(QWidget *parent, const QString &text) const
{
    show(parent, text, BoxKind::Error);
}

// The folder of the last file chosen, else the user's documents: never the program's own folder,
// which an installed program cannot write into.
QString Prompter::startFolder() const
{
    const QString last = remembered_.value(LastFolderKey);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

// A place the caller names in full (a report beside its rows) stands; a bare name goes into
// the start folder.
QString Prompter::startPath(const QString &given) const
{
    if (given.isEmpty())
        return startFolder();
    if (QFileInfo(given).isAbsolute())
        return given;
    return QDir(startFolder()).filePath(given);
}

QString Prompter::choose(QWidget *parent, FileDialogKind kind, const QString &caption, const QString &startAt,
                         const QString &filter) const
{
    const QString start = startPath(startAt);
    QString chosen;
    if (files_)
        chosen = files_(parent, kind, caption, start, filter);
    else
        chosen = kind == FileDialogKind::Open ? QFileDialog::getOpenFileName(parent, caption, start, filter)
                                              : QFileDialog::getSaveFileName(parent, caption, start, filter);
    if (!chosen.isEmpty())
        remembered_.remember(LastFolderKey, QFileInfo(chosen).absolutePath());
    return chosen;
}

QString Prompter::chooseFileToOpen(QWidget *parent, const QString &caption, const QString &startPath,
                                   const QString &filter) const
{
    return choose(parent, FileDialogKind::Open, caption, startPath, filter);
}

QString Prompter::chooseFileToSave(QWidget *parent, const QString &caption, const QString &startPath,
                                   const QString &filter) const
{
    return choose(parent, FileDialogKind::Save, caption, startPath, filter);
}

bool Prompter::askYesNo(QWidget *parent, const QString &text) const
{
    if (questions_)
        return questions_(parent, text);
    QMessageBox box(QMessageBox::Question, msg::AppTitle, text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    // 否 is the default: Enter alone never starts a write nor stops one.
    box.setDefaultButton(box.addButton(QStringLiteral("否"), QMessageBox::NoRole));
    box.exec();
    return box.clickedButton() == yes;
}

bool Prompter::choosePrinter(QWidget *parent, QPrinter &printer) const
{
    if (printers_)
        return printers_(parent, printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    return dialog.exec() == QDialog::Accepted;
}

} // namespace xiema::ui
