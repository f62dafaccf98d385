/*
 * Lets a handler judge typed characters before a QLineEdit takes them. The Bind functions hang one
 * KeyHook on a field, an event filter that holds at most one press handler and one release
 * handler. The press handler changes the character it is given, and what it leaves there decides
 * whether the edit sees the event. ApplyKeyRule and OctetKeyUp are bodies for such handlers.
 */
#include "ui/field_input.h"

#include "ui/prompter.h"
#include "radio/messages.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace xiema::ui {

namespace {

class KeyHook : public QObject {
public:
    explicit KeyHook(QLineEdit *field) : QObject(field), field_(field)
    {
        setObjectName(Name);
        field->installEventFilter(this);
    }

    // Finds the field's hook by its object name and makes one if there is none. Press and release
    // handlers thus share one filter, and binding a second time replaces the earlier handler. The
    // field is the hook's parent and deletes it.
    static KeyHook *Of(QLineEdit *field)
    {
        auto *hook = dynamic_cast<KeyHook *>(field->findChild<QObject *>(Name, Qt::FindDirectChildrenOnly));
        return hook ? hook : new KeyHook(field);
    }

    static inline const QString Name = QStringLiteral("xiema-key-hook");

    KeyPressHandler onKeyPress;
    KeyUpHandler onKeyUp;

protected:
    // True swallows the event; false lets the edit handle it. A release is passed on even after
    // its handler ran, and the repeats of a held key do not run it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != field_)
            return false;
        if (event->type() == QEvent::KeyPress && onKeyPress)
            return keyPress(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::KeyRelease && onKeyUp && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
            onKeyUp();
        return false;
    }

private:
    // Keys without a character (arrows, Shift, Home, End) are not typed characters, and Tab
    // moves the focus before any field sees it.
    bool keyPress(QKeyEvent *event)
    {
        if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
            return false;
        // Editing keys edit whatever the rule: X11 gives Delete the character U+007F, and
        // select-all and copy carry control characters too.
        if (event->key() == Qt::Key_Delete || event->matches(QKeySequence::SelectAll)
            || event->matches(QKeySequence::Copy))
            return false;
        QChar typed;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            typed = QChar(KeyEnter);
        else if (event->key() == Qt::Key_Backspace)
            typed = QChar(KeyBackspace);
        else if (!event->text().isEmpty())
            typed = event->text().front();
        else
            return false;
        // `typed` is kept to tell a real Backspace from a key turned into one. If '5' becomes
        // Backspace, the character before the cursor is deleted here and the '5' is swallowed; a
        // real Backspace goes on to the edit, which deletes once.
        QChar key = typed;
        onKeyPress(key);
        if (key.isNull())
            return true;
        if (key == KeyBackspace && typed != KeyBackspace) {
            field_->backspace();
            return true;
        }
        return false;
    }

    QLineEdit *field_;
};

} // namespace

void BindKeyPress(QLineEdit *field, KeyPressHandler handler)
{
    KeyHook::Of(field)->onKeyPress = std::move(handler);
}

void BindKeyUp(QLineEdit *field, KeyUpHandler handler)
{
    KeyHook::Of(field)->onKeyUp = std::move(handler);
}

void FocusField(QWidget *field)
{
    field->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
}

// The selection is given beside the text because a typed character replaces it: a full field with
// selected text can still take one.
void ApplyKeyRule(QLineEdit *field, const KeyRule &rule, QWidget *next, QChar &key)
{
    const KeyVerdict verdict = FilterKey(rule, field->text(), field->selectedText(), key);
    key = verdict.key;
    if (verdict.moveFocus && next)
        FocusField(next);
}

// Unlike in ApplyKeyRule, `next` must not be null, since MoveOn focuses it unchecked.
void OctetKeyUp(QLineEdit *field, QWidget *next, const Prompter &prompter)
{
    switch (CheckOctetOnKeyUp(field->text())) {
    case OctetCheck::Nothing:
        return;
    case OctetCheck::MoveOn:
        FocusField(next);
        return;
    case OctetCheck::OutOfRange:
        prompter.showMessage(field->window(), msg::OctetRange);
        field->clear();
        field->setFocus(Qt::OtherFocusReason);
        return;
    // The text is left in the field, so the operator can correct it.
    case OctetCheck::NotANumber:
        prompter.showError(field->window(), QStringLiteral("“%1”不是有效的整数值").arg(field->text()));
        return;
    }
}

} // namespace xiema::ui
