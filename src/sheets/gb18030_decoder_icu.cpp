// GB18030 through Qt's ICU codec.
#include "sheets/gb18030_decoder.h"

#include <QStringDecoder>

namespace xiema {

struct Gb18030Decoder::State {
    QStringDecoder decoder{"GB18030"};
    bool cutAtEnd = false;
};

Gb18030Decoder::Gb18030Decoder() : state_(std::make_unique<State>()) {}
Gb18030Decoder::~Gb18030Decoder() = default;

bool Gb18030Decoder::isValid() const
{
    return state_->decoder.isValid();
}

QString Gb18030Decoder::decode(QByteArrayView piece)
{
    return state_->decoder.decode(piece);
}

QString Gb18030Decoder::finish()
{
    // Qt's codec keeps the start of a cut character to itself and never says so. A line end is no
    // part of any GB18030 character: after held bytes it is an error, after none it is just itself.
    if (!state_->decoder.isValid() || state_->decoder.hasError())
        return QString();
    const QString tail = state_->decoder.decode(QByteArrayView("\n"));
    state_->cutAtEnd = state_->decoder.hasError() || tail != u"\n";
    return QString();
}

bool Gb18030Decoder::hasError() const
{
    return !state_->decoder.isValid() || state_->decoder.hasError() || state_->cutAtEnd;
}

} // namespace xiema
