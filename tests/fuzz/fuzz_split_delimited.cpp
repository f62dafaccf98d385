// Arbitrary bytes through SplitDelimited with both delimiters the radio's texts use.
#include "link/frames.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char delimiter : {'.', ','}) {
        const auto items = xiema::SplitDelimited(text, delimiter);
        qsizetype bytes = 0;
        for (const QByteArray &item : items)
            bytes += item.size();
        // Items are made of the text's own bytes; a pair of quotes stands for one.
        if (bytes > text.size())
            __builtin_trap();
    }
    return 0;
}
