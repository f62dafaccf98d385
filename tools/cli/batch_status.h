#pragma once
// A batch's status line: done and left (in a shared job, each bench's rows too), radios per hour,
// time left. On a terminal one line kept in place below the radios' lines, redrawn as they come;
// elsewhere (a pipe, a file) a line of its own every 30 s.
#include "fleet/run_pace.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace xiema {
class FleetRun;
}

namespace xiema::cli {

struct Context;

class BatchStatus : public QObject {
    Q_OBJECT
public:
    static constexpr int PipeInterval = 30 * 1000;

    // `columns`: the terminal's width, 0 when the output is not a terminal.
    BatchStatus(Context &c, FleetRun &run, int columns);
    ~BatchStatus() override;

    // Around any other line printed while the status line is shown in place.
    void hide();
    void show();

    // The line as it stands now: bilingual when it fits `columns` (or always, when 0), else Chinese only.
    QString text(int columns) const;

private:
    void update();

    Context &c_;
    FleetRun &run_;
    const int columns_;
    QElapsedTimer clock_;
    RunPace pace_;
    QTimer timer_;
    QTimer sharesTimer_; // a shared job's count of each bench, asked of the server
    bool shown_ = false;
    int doneHere_ = 0; // radios this bench wrote in this batch
};

// How many terminal columns a text takes: two for each wide (CJK) character.
int DisplayWidth(const QString &text);

} // namespace xiema::cli
