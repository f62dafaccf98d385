/*
 * Both helpers rest on ToGbk, so text it cannot encode gives false or -1, never a partial answer.
 */
#include "link/gbk.h"

namespace xiema {

bool SameAsTyped(const std::optional<QByteArray> &stored, const QString &typed)
{
    const auto bytes = ToGbk(typed);
    return stored && bytes && *stored == *bytes;
}

qsizetype GbkLength(const QString &text)
{
    const auto bytes = ToGbk(text);
    return bytes ? bytes->size() : -1;
}

} // namespace xiema
