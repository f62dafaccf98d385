#pragma once
// The program's windows against a virtual radio, with every message box recorded instead of shown.
#include "ui/program_windows.h"
#include "ui/message_box.h"
#include "ui/prompts.h"
#include "support/radio_fixture.h"
#include "support/test_configuration.h"
#include "records/record_keeper.h"
#include "recorder.h"

#include <QLineEdit>
#include <functional>

namespace xiema::test {

struct GuiFixture : RadioFixture {
    // `adjust` changes the test's configuration before the windows are made from it.
    explicit GuiFixture(const std::function<void(Configuration &)> &adjust = {})
    {
        // What the windows remember (the port, the last folder) stays with this test.
        configuration = TestConfiguration(state.path());
        if (adjust)
            adjust(configuration);
        ui::RememberFoldersIn(configuration.remembered);
        keeper = MakeRecordKeeper(configuration.records, configuration.server, configuration.bench);
        ui::SetMessageHandler([this](QWidget *, const QString &text, ui::BoxKind kind) {
            shown.append({text, windows && windows->mainWindow.radio().Serial().IsOpen()});
            kinds.append(kind);
            if (onMessage)
                onMessage(text);
        });
        windows = std::make_unique<Windows>(*keeper, configuration);
    }
    ~GuiFixture()
    {
        windows.reset();
        ui::SetMessageHandler(nullptr);
        ui::RememberFoldersIn({});
    }

    QStringList texts() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out << s.text;
        return out;
    }
    MainWindow &mainWindow() { return windows->mainWindow; }
    // The windows made again, as at the program's next start, on the same records.
    void restart() { windows = std::make_unique<Windows>(*keeper, configuration); }

    QTemporaryDir state;
    Configuration configuration;
    std::unique_ptr<RecordKeeper> keeper;
    QList<Shown> shown;
    QList<ui::BoxKind> kinds;
    std::function<void(const QString &)> onMessage;
    std::unique_ptr<Windows> windows;
};

} // namespace xiema::test
