#include "records_notice.h"

#include "message_box.h"
#include "record_keeper.h"

#include <QPointer>
#include <QWidget>

namespace xiema {

RecordsNotice::RecordsNotice(QWidget *window)
{
    RecordKeeper &keeper = ProgramRecordKeeper();
    keeper.setSource(QStringLiteral("window"));
    // A fleet lane records on its own thread: the box opens on the window's, after the lane goes on.
    keeper.setTrouble([window = QPointer<QWidget>(window)](const RecordTrouble &trouble) {
        const QString text = TroubleText(trouble);
        QMetaObject::invokeMethod(
            window.data(),
            [window, text] {
                if (window)
                    ui::ShowMessage(window, text);
            },
            Qt::AutoConnection);
    });
}

RecordsNotice::~RecordsNotice()
{
    ProgramRecordKeeper().setTrouble({});
}

} // namespace xiema
