#include "prompts.h"

#include "messages.h"

#include <QFileDialog>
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

QString Choose(QWidget *parent, FileDialogKind kind, const QString &caption, const QString &startPath,
               const QString &filter)
{
    if (FileHandler())
        return FileHandler()(parent, kind, caption, startPath, filter);
    return kind == FileDialogKind::Open ? QFileDialog::getOpenFileName(parent, caption, startPath, filter)
                                        : QFileDialog::getSaveFileName(parent, caption, startPath, filter);
}

} // namespace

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
