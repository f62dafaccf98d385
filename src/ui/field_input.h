#pragma once
// Key events of edit fields, the way the windows' handlers see them: a key-press handler gets the
// typed character and may let it pass, refuse it (set it to 0) or turn it into Backspace (8);
// a key-up handler runs when a key is released in the field.
#include "radio/key_rules.h"

#include <functional>

class QLineEdit;
class QWidget;

namespace xiema::ui {

class Prompter;

using KeyPressHandler = std::function<void(QChar &key)>;
using KeyUpHandler = std::function<void()>;

void BindKeyPress(QLineEdit *field, KeyPressHandler handler);
void BindKeyUp(QLineEdit *field, KeyUpHandler handler);

// Moves the focus as the system does: the field entered has all its text selected.
void FocusField(QWidget *field);

// The body of every key-press handler: judges the key by the field's rule, moves the focus to
// `next` when the rule says so.
void ApplyKeyRule(QLineEdit *field, const KeyRule &rule, QWidget *next, QChar &key);

// The body of the IP parts' key-up handlers: three digits up to 255 move the focus on; above
// 255 a message, then the field is emptied; a text that is no number is an error box.
void OctetKeyUp(QLineEdit *field, QWidget *next, const Prompter &prompter);

} // namespace xiema::ui
