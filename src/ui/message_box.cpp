#include "message_box.h"

#include "messages.h"

#include <QMessageBox>

namespace xiema::ui {

namespace {

MessageHandler &Handler()
{
    static MessageHandler handler;
    return handler;
}

void Show(QWidget *parent, const QString &text, BoxKind kind)
{
    if (Handler()) {
        Handler()(parent, text, kind);
        return;
    }
    QMessageBox box(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, msg::AppTitle, text,
                    QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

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
