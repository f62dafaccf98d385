#pragma once
// What each edit field lets the operator type, keystroke by keystroke. Pure: the windows apply
// the verdict to their fields.
#include <QChar>
#include <QString>

namespace xiema {

struct KeyRule {
    enum class Admits { Digits, DigitsAndLetters, Any };
    enum class Enter { MovesAndPasses, Passes, Ordinary };
    enum class Dot { RefusedAndMoves, Refused, Ordinary };
    enum class Selection { None, Restricted, Open };

    Admits admits;
    int limit;         // an admitted character is refused once the text holds this many bytes
    bool movesAtLimit; // ... and the focus then moves to the next field
    Enter enter;
    Dot dot;
    Selection selection = Selection::None;
    int selectionFrom = 1; // the selection rule applies when this many to selectionTo bytes are selected
    int selectionTo = 0;
    bool selectionTakesDot = false; // restricted: "." is in the selection set
    bool selectionTakesLetters = false;
};

namespace rules {
// Main window.
inline constexpr KeyRule Octet{KeyRule::Admits::Digits,
                               3,
                               false,
                               KeyRule::Enter::MovesAndPasses,
                               KeyRule::Dot::RefusedAndMoves,
                               KeyRule::Selection::Restricted,
                               3,
                               3,
                               true,
                               false};
inline constexpr KeyRule Account{KeyRule::Admits::DigitsAndLetters, 15, true, KeyRule::Enter::MovesAndPasses,
                                 KeyRule::Dot::Refused};
inline constexpr KeyRule AccountPassword{KeyRule::Admits::DigitsAndLetters, 15, false, KeyRule::Enter::Passes,
                                         KeyRule::Dot::Refused};
inline constexpr KeyRule DealerPassword{KeyRule::Admits::DigitsAndLetters,
                                        6,
                                        false,
                                        KeyRule::Enter::Passes,
                                        KeyRule::Dot::Refused,
                                        KeyRule::Selection::Restricted,
                                        6,
                                        6,
                                        false,
                                        true};
// Dealer password dialog: no selection rule, a full field must be shortened first.
inline constexpr KeyRule OldDealerPassword{KeyRule::Admits::DigitsAndLetters, 6, false, KeyRule::Enter::MovesAndPasses,
                                           KeyRule::Dot::Refused};
inline constexpr KeyRule NewDealerPassword{KeyRule::Admits::DigitsAndLetters, 6, false, KeyRule::Enter::Passes,
                                           KeyRule::Dot::Refused};
// APN dialog.
inline constexpr KeyRule ApnName{KeyRule::Admits::Any,     31, true, KeyRule::Enter::Ordinary, KeyRule::Dot::Ordinary,
                                 KeyRule::Selection::Open, 1,  31};
inline constexpr KeyRule ApnPassword{
    KeyRule::Admits::Any, 15, false, KeyRule::Enter::Ordinary, KeyRule::Dot::Ordinary, KeyRule::Selection::Open, 1, 15};
// GPS dialog.
inline constexpr KeyRule GpsAddress{
    KeyRule::Admits::Any, 25, true, KeyRule::Enter::Ordinary, KeyRule::Dot::Ordinary, KeyRule::Selection::Open, 1, 25};
inline constexpr KeyRule GpsPort{KeyRule::Admits::Digits,
                                 5,
                                 true,
                                 KeyRule::Enter::MovesAndPasses,
                                 KeyRule::Dot::RefusedAndMoves,
                                 KeyRule::Selection::Restricted,
                                 1,
                                 5,
                                 true,
                                 false};
inline constexpr KeyRule TerminalPhone{KeyRule::Admits::Digits,
                                       12,
                                       false,
                                       KeyRule::Enter::Passes,
                                       KeyRule::Dot::Refused,
                                       KeyRule::Selection::Restricted,
                                       1,
                                       12,
                                       true,
                                       false};
// A terminal ID is 1 to 7 digits; a selection is typed over by digits only.
inline constexpr KeyRule TerminalId{KeyRule::Admits::Digits,
                                    7,
                                    false,
                                    KeyRule::Enter::Passes,
                                    KeyRule::Dot::Refused,
                                    KeyRule::Selection::Restricted,
                                    1,
                                    7,
                                    false,
                                    false};
} // namespace rules

inline constexpr char16_t KeyBackspace = 8;
inline constexpr char16_t KeyEnter = 13;

struct KeyVerdict {
    // The character to let through: the key itself, Backspace, or 0 when it is refused.
    QChar key;
    bool moveFocus = false;
};

// Judges one typed character against the field's text and selected text as they are now.
KeyVerdict FilterKey(const KeyRule &rule, const QString &text, const QString &selected, QChar key);

// Whether the text can be typed into a field of this rule, one character after another: a
// password the window could never type would lock the radio out of the window.
bool Typable(const KeyRule &rule, const QString &text);

// The octet value rule run when a key is released in an IP part.
enum class OctetCheck { Nothing, MoveOn, OutOfRange, NotANumber };
OctetCheck CheckOctetOnKeyUp(const QString &text);

} // namespace xiema
