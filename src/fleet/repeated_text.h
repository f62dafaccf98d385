#pragma once
// Which earlier row of a plan holds the same text (an account, a terminal ID): every radio needs
// its own. The texts are the rows' own, found again by the row's index, so a plan of 100,000 rows
// costs eight bytes a row here instead of a map of its own copies.
#include <QHash>
#include <QString>
#include <algorithm>
#include <vector>

namespace xiema {

class RepeatedText {
public:
    // Room for about this many texts before the table grows; before any is noted.
    void Reserve(qsizetype texts)
    {
        if (count_ == 0)
            Grow(texts, [](qsizetype) { return QString(); });
    }

    // The row number noted with the same text earlier, or -1 after noting `rowNumber` for it.
    // `index` is the text's row among those noted, and `textOf(k)` gives the text of row index k
    // for any index noted before.
    template <typename TextOf>
    int Earlier(const QString &text, qsizetype index, int rowNumber, const TextOf &textOf)
    {
        if ((count_ + 1) * 2 > qsizetype(slots_.size()))
            Grow(std::max<qsizetype>(count_ + 1, qsizetype(slots_.size())), textOf);
        size_t at = size_t(qHash(text, 0)) & (slots_.size() - 1);
        for (;; at = (at + 1) & (slots_.size() - 1)) {
            Slot &slot = slots_[at];
            if (slot.index < 0) {
                slot = {qint32(index), rowNumber};
                ++count_;
                return -1;
            }
            if (textOf(slot.index) == text)
                return slot.rowNumber;
        }
    }

private:
    struct Slot {
        qint32 index = -1;
        int rowNumber = 0;
    };

    // A table of at least twice `texts` slots, a power of two, with what is noted placed again.
    template <typename TextOf>
    void Grow(qsizetype texts, const TextOf &textOf)
    {
        size_t size = 16;
        while (qsizetype(size) < texts * 2)
            size *= 2;
        if (size <= slots_.size())
            return;
        std::vector<Slot> old(size);
        old.swap(slots_);
        for (const Slot &slot : old) {
            if (slot.index < 0)
                continue;
            size_t at = size_t(qHash(textOf(slot.index), 0)) & (size - 1);
            while (slots_[at].index >= 0)
                at = (at + 1) & (size - 1);
            slots_[at] = slot;
        }
    }

    std::vector<Slot> slots_;
    qsizetype count_ = 0;
};

} // namespace xiema
