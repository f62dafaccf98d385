#pragma once
// The program's message boxes, titled with the application title. Tests replace the handler.
#include <QString>
#include <functional>

class QWidget;

namespace xiema::ui {

enum class BoxKind { Message, Error };
using MessageHandler = std::function<void(QWidget *parent, const QString &text, BoxKind kind)>;

// Every box shown is also written to the file at `path`, one line each; empty: to none. The window
// program sets it at its start, from its configuration.
void LogMessagesTo(const QString &path);

// Replaces how boxes are shown (nullptr restores the modal boxes).
void SetMessageHandler(MessageHandler handler);

// A modal box with an OK button and no icon; returns when the operator has closed it.
void ShowMessage(QWidget *parent, const QString &text);
// The box for errors that escape a handler: stop icon and OK.
void ShowErrorBox(QWidget *parent, const QString &text);

} // namespace xiema::ui
