/*
 * Keeps each text an operation shows together with the port's state, read inside the sink's call.
 * The same text also goes to the public events list, where a test can add entries of its own to
 * check order.
 */
#pragma once
// Records what an operation shows the operator, and whether the port was open at that moment.
#include "radio/radio_link.h"
#include "radio/transaction.h"

#include <QStringList>

namespace xiema::test {

struct Shown {
    QString text;
    bool portOpen;
    bool operator==(const Shown &o) const { return text == o.text && portOpen == o.portOpen; }
};

class Recorder {
public:
    explicit Recorder(RadioLink &link) : link_(link) {}
    MessageSink sink()
    {
        // The sink points back at this recorder, which must stay alive while the operation holds
        // it.
        return [this](const QString &text) {
            shown.append({text, link_.Serial().IsOpen()});
            events << "show:" + text;
        };
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out << s.text;
        return out;
    }
    QList<Shown> shown;
    QStringList events;

private:
    RadioLink &link_;
};

} // namespace xiema::test

inline char *toString(const xiema::test::Shown &s)
{
    return qstrdup(qPrintable(s.text + (s.portOpen ? " (port open)" : " (port closed)")));
}
