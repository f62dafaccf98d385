#pragma once
// A text the operator reads, made with its English where it is made: the windows show the
// Chinese, the command line prints both.
#include <QString>

namespace xiema {

struct Message {
    QString zh; // as the dealers know it: what the windows show and the reports and records keep
    QString en; // the same said for the command line
    bool isEmpty() const { return zh.isEmpty(); }
};

} // namespace xiema
