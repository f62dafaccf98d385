#pragma once
// The program's windows against a virtual radio, with every message box recorded instead of shown.
#include "ui/program_windows.h"
#include "ui/prompter.h"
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
        keeper = MakeRecordKeeper(configuration.records, configuration.server, configuration.bench);
        prompter = ui::Prompter(configuration.remembered);
        prompter.answerMessagesWith([this](QWidget *, const QString &text, ui::BoxKind kind) {
            shown.append({text, windows && windows->mainWindow.radio().Serial().IsOpen()});
            kinds.append(kind);
            if (onMessage)
                onMessage(text);
        });
        windows = std::make_unique<Windows>(*keeper, configuration, prompter);
    }
    ~GuiFixture() { windows.reset(); }

    QStringList texts() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out << s.text;
        return out;
    }
    MainWindow &mainWindow() { return windows->mainWindow; }
    // The windows made again, as at the program's next start, on the same records.
    void restart() { windows = std::make_unique<Windows>(*keeper, configuration, prompter); }

    QTemporaryDir state;
    Configuration configuration;
    std::unique_ptr<RecordKeeper> keeper;
    QList<Shown> shown;
    QList<ui::BoxKind> kinds;
    std::function<void(const QString &)> onMessage;
    // Records every box instead of showing it; tests give it their answers to files and questions.
    ui::Prompter prompter;
    std::unique_ptr<Windows> windows;
};

} // namespace xiema::test
