#pragma once
// A read that succeeds with every field empty found a radio that holds nothing yet (new, or
// erased): its box says so below "读取成功!", so the operator does not take it for a lost read.
#include "radio/transaction.h"

#include <functional>

namespace xiema::ui {

// The read, telling below its success message that the radio holds nothing when `holdsNothing`
// says so then (the fields are filled before the message is shown).
Operation TellingWhenNothingHeld(Operation read, std::function<bool()> holdsNothing);

} // namespace xiema::ui
