#pragma once
// While the windows are open, their records are marked as the window's, and the operator is told
// (once, in a box) when records cannot reach the store and wait in the spool.
#include <QMetaObject>

class QWidget;

namespace xiema {

namespace ui {
class Prompter;
}

class RecordKeeper;
struct ServerSettings;

class RecordsNotice {
public:
    // `server`: the shared server the settings name, whose unchecked certificate is told; the boxes
    // are put by `prompter`, which outlives the notice.
    RecordsNotice(QWidget *window, RecordKeeper &records, const ServerSettings &server, const ui::Prompter &prompter);
    ~RecordsNotice();
    RecordsNotice(const RecordsNotice &) = delete;
    RecordsNotice &operator=(const RecordsNotice &) = delete;

private:
    QMetaObject::Connection told_;
};

} // namespace xiema
