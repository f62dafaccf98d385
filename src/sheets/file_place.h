#pragma once
// A place in a file as the operator finds it in an editor.
#include "message/message.h"

#include <QString>

namespace xiema {

// "file:line:column"; line or column 0 leaves it out.
QString FilePlace(const QString &file, int line, int column);
// A place said the same in both languages, as "rows.csv:5:3" is.
inline Message SamePlace(const QString &place)
{
    return {place, place};
}

} // namespace xiema
