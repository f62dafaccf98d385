#pragma once
// The program's windows against a virtual radio, with every message box recorded instead of shown.
#include "forms.h"
#include "message_box.h"
#include "radio_fixture.h"
#include "recorder.h"

#include <QLineEdit>
#include <functional>

namespace xiema::test {

struct GuiFixture : RadioFixture {
    GuiFixture()
    {
        ui::SetMessageHandler([this](QWidget *, const QString &text, ui::BoxKind kind) {
            shown.append({text, forms && forms->Form1.Radio.Comm1.IsOpen()});
            kinds.append(kind);
            if (onMessage)
                onMessage(text);
        });
        forms = std::make_unique<Forms>();
    }
    ~GuiFixture() { ui::SetMessageHandler(nullptr); }

    QStringList texts() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out << s.text;
        return out;
    }
    TForm1 &form1() { return forms->Form1; }

    QList<Shown> shown;
    QList<ui::BoxKind> kinds;
    std::function<void(const QString &)> onMessage;
    std::unique_ptr<Forms> forms;
};

} // namespace xiema::test
