#pragma once
// The program's windows against a virtual radio, with every message box recorded instead of shown.
#include "ui/program_windows.h"
#include "ui/message_box.h"
#include "support/radio_fixture.h"
#include "records/record_keeper.h"
#include "recorder.h"

#include <QLineEdit>
#include <functional>

namespace xiema::test {

struct GuiFixture : RadioFixture {
    GuiFixture()
    {
        // What the windows remember (the port, the last folder) stays with this test.
        qputenv("XIEMA_STATE_FILE", state.filePath("state.ini").toLocal8Bit());
        ui::SetMessageHandler([this](QWidget *, const QString &text, ui::BoxKind kind) {
            shown.append({text, windows && windows->mainWindow.radio().Serial().IsOpen()});
            kinds.append(kind);
            if (onMessage)
                onMessage(text);
        });
        windows = std::make_unique<Windows>(ProgramRecordKeeper());
    }
    ~GuiFixture() { ui::SetMessageHandler(nullptr); }

    QStringList texts() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out << s.text;
        return out;
    }
    MainWindow &mainWindow() { return windows->mainWindow; }

    QTemporaryDir state;
    QList<Shown> shown;
    QList<ui::BoxKind> kinds;
    std::function<void(const QString &)> onMessage;
    std::unique_ptr<Windows> windows;
};

} // namespace xiema::test
