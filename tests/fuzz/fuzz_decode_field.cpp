// Arbitrary reply texts and field places through DecodeField: it must stay inside the reply.
#include "link/frames.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const int offset = data[0] % 80;
    const int fieldSize = data[1] % 40;
    const int longest = data[2] % 40;
    const QString reply = QString::fromLatin1(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));
    const auto text = xiema::DecodeField(reply, offset, fieldSize, longest);
    if (text && (text->size() > longest || text->size() >= fieldSize))
        __builtin_trap();
    (void)xiema::DecodeByte(reply, offset);
    return 0;
}
