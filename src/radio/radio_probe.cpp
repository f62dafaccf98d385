#include "radio/radio_probe.h"

#include "link/delay.h"
#include "link/frames.h"
#include "link/gbk.h"
#include "link/ports.h"
#include "radio/radio_link.h"

#include <QElapsedTimer>

namespace xiema {

namespace {

// A radio plugged in answers a login within a few hundred milliseconds; the serial component
// hands the answer over after its 100 ms of silence.
constexpr int ProbeSettleMs = 50;

// Opens the port and logs in; the port stays open when the login was acknowledged.
ProbeAnswer LogIn(RadioLink &link, const QString &port, const QString &dealerPassword, int answerMs)
{
    const auto password = ToGbk(dealerPassword);
    if (!password || !PortPresent(port))
        return ProbeAnswer::NoPort;
    ApplyPortName(link.Serial(), port);
    link.ClearReply();
    // Held by another program, or gone between the look and the open: no radio to program now.
    if (!link.Serial().OpenPort())
        return ProbeAnswer::NoPort;
    Delay(ProbeSettleMs);
    link.ClearReply();
    link.Serial().SendBytes(LoginFrame(*password));
    // Probes are not an operation: they always end with the reply.
    link.SetWaits(WaitMode::Reply);
    link.NextRadio();
    QElapsedTimer clock;
    clock.start();
    link.WaitForAcknowledgement(answerMs);
    // Any other answer (a refusal) is a chunk that ends after its silence; with no byte in, the
    // radio is silent.
    while (link.ReplyText().isEmpty() && link.Serial().IsOpen() && !link.Serial().PendingBytes().isEmpty()
           && clock.elapsed() < answerMs + SerialLink::ReadIntervalTimeoutMs)
        Delay(20);
    if (link.ReplyText().isEmpty()) {
        link.Serial().ClosePort();
        return ProbeAnswer::Silent;
    }
    if (!link.Acknowledged()) {
        link.Serial().ClosePort();
        return ProbeAnswer::Refused;
    }
    return ProbeAnswer::Acknowledged;
}

} // namespace

ProbeAnswer ProbeRadio(RadioLink &link, const QString &port, const QString &dealerPassword, int answerMs)
{
    const WaitMode waits = link.Waits();
    const ProbeAnswer answer = LogIn(link, port, dealerPassword, answerMs);
    link.Serial().ClosePort();
    link.SetWaits(waits);
    return answer;
}

ProbeRead ProbeAndReadRadio(RadioLink &link, const QString &port, const QString &dealerPassword, mem::Block block,
                            int waitAfterLoginMs)
{
    return ProbeAndReadRadio(link, port, dealerPassword, QList<mem::Block>{block}, waitAfterLoginMs);
}

ProbeRead ProbeAndReadRadio(RadioLink &link, const QString &port, const QString &dealerPassword,
                            const QList<mem::Block> &blocks, int waitAfterLoginMs, int answerMs)
{
    const WaitMode waits = link.Waits();
    ProbeRead probe;
    probe.answer = LogIn(link, port, dealerPassword, answerMs);
    if (probe.answer == ProbeAnswer::Acknowledged) {
        if (waitAfterLoginMs > 0)
            Delay(waitAfterLoginMs);
        for (qsizetype k = 0; k < blocks.size(); ++k) {
            const mem::Block block = blocks.at(k);
            link.ClearReply();
            link.Serial().SendBytes(ReadFrame(block.address, block.count));
            link.WaitForRead(answerMs, block.count);
            if (link.ReplyText().size() != mem::ReplyLength(block.count))
                break;
            if (k == 0)
                probe.reply = link.ReplyText();
            else
                probe.more.append(link.ReplyText());
        }
    }
    link.Serial().ClosePort();
    link.SetWaits(waits);
    return probe;
}

} // namespace xiema
