#pragma once
// GB18030 (which holds GBK, the plain "CSV" of a Chinese spreadsheet) read a piece at a time. The
// system's own decoder does the work: ICU through Qt on Linux, the code page on Windows, where Qt
// has no ICU. Bytes that are no GB18030, or a character cut off at the end, are an error; the text
// is then not to be used.
#include <QByteArrayView>
#include <QString>
#include <memory>

namespace xiema {

class Gb18030Decoder {
public:
    Gb18030Decoder();
    ~Gb18030Decoder();
    Gb18030Decoder(const Gb18030Decoder &) = delete;
    Gb18030Decoder &operator=(const Gb18030Decoder &) = delete;

    // Whether this system reads GB18030 at all.
    bool isValid() const;
    // The text of the characters completed so far; the bytes of one cut at the piece's end wait
    // for the next piece.
    QString decode(QByteArrayView piece);
    // The end of the text: bytes still waiting are half a character.
    QString finish();
    bool hasError() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace xiema
