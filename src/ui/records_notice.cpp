#include "ui/records_notice.h"

#include "ui/prompter.h"
#include "records/record_keeper.h"
#include "shared_store/server_address.h"

#include <QPointer>
#include <QWidget>

namespace xiema {

RecordsNotice::RecordsNotice(QWidget *window, RecordKeeper &keeper, const ServerSettings &server,
                             const ui::Prompter &prompter)
{
    keeper.setSource(QStringLiteral("window"));
    // A fleet lane records on its own thread: the box opens on the window's, after the lane goes on.
    told_
        = QObject::connect(&keeper, &RecordKeeper::trouble, window, [window, &prompter](const RecordTrouble &trouble) {
              prompter.showMessage(window, TroubleText(trouble));
          });
    // Said once a run, when the window has opened, so the box has a window to stand on.
    if (const QString notice = ServerNoticeOnce(server).zh; !notice.isEmpty())
        QMetaObject::invokeMethod(
            window,
            [window = QPointer<QWidget>(window), notice, &prompter] {
                if (window)
                    prompter.showMessage(window, notice);
            },
            Qt::QueuedConnection);
}

RecordsNotice::~RecordsNotice()
{
    QObject::disconnect(told_);
}

} // namespace xiema
