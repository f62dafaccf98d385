#include "ui/message_box.h"

#include "radio/messages.h"

#include <QFile>
#include <QMessageBox>

namespace xiema::ui {

namespace {

MessageHandler &Handler()
{
    static MessageHandler handler;
    return handler;
}

// The file that gets every message shown, one per line: for support, and for checks that drive
// the window from outside (the Windows build under wine). Messages never hold a password.
QString &JournalPath()
{
    static QString path;
    return path;
}

void AppendToJournal(const QString &text)
{
    const QString &path = JournalPath();
    if (path.isEmpty())
        return;
    QFile journal(path);
    if (journal.open(QIODevice::WriteOnly | QIODevice::Append))
        journal.write(QString(text).replace(u'\n', u' ').toUtf8() + '\n');
}

void Show(QWidget *parent, const QString &text, BoxKind kind)
{
    if (Handler()) {
        Handler()(parent, text, kind);
        return;
    }
    AppendToJournal(text);
    QMessageBox box(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, msg::AppTitle, text,
                    QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

void LogMessagesTo(const QString &path)
{
    JournalPath() = path;
}

void SetMessageHandler(MessageHandler handler)
{
    Handler() = std::move(handler);
}

void ShowMessage(QWidget *parent, const QString &text)
{
    Show(parent, text, BoxKind::Message);
}

void ShowErrorBox(QWidget *parent, const QString &text)
{
    Show(parent, text, BoxKind::Error);
}

} // namespace xiema::ui
