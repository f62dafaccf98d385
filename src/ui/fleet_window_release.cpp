// The fleet window's release of a row another bench holds: the radio the operator puts on one of
// the lanes' ports decides it, as `xiema-cli jobs --release` does.
#include "ui/fleet_window.h"

#include "fleet/row_release.h"
#include "radio/radio_link.h"
#include "ui/prompter.h"
#include "ui/window_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace xiema {

// Both boxes are rebuilt from the run. A row's item carries the row's index in the plan as its
// data, while a port's position in its list is its lane number. releaseHeldRow relies on both, so
// ports must be added in lane order with none left out.
void FleetWindow::fillReleaseBar(const QList<int> &heldRows)
{
    releaseBar->setVisible(!heldRows.isEmpty());
    // The choices are read before the boxes are cleared, because clearing drops them.
    const QVariant chosenRow = heldRowBox->currentData();
    const QString chosenPort = releasePortBox->currentText();
    heldRowBox->clear();
    releasePortBox->clear();
    // With no held rows the run is not touched, so an empty list is fine even before a run exists.
    // A list with rows needs run_ set.
    if (heldRows.isEmpty())
        return;
    for (int row : heldRows) {
        const FleetJob &job = run_->job(row);
        heldRowBox->addItem(QStringLiteral("第 %1 行: %2")
                                .arg(QString::number(job.line),
                                     QStringLiteral("%1 %2").arg(job.account, job.terminalId).simplified()),
                            row);
    }
    for (int lane = 0; lane < run_->laneCount(); ++lane)
        releasePortBox->addItem(run_->lanePort(lane));
    // When the earlier choice is gone, findData gives -1 and the box stays on its first item,
    // which Qt selects when it is added to an empty box.
    if (const int k = heldRowBox->findData(chosenRow); k >= 0)
        heldRowBox->setCurrentIndex(k);
    if (const int k = releasePortBox->findText(chosenPort); k >= 0)
        releasePortBox->setCurrentIndex(k);
}

void FleetWindow::releaseHeldRow()
{
    if (!run_ || !run_->sharedJob() || releasing_)
        return;
    // -1 stands for nothing chosen; without it, an invalid item's data would turn into 0 and mean
    // the first row.
    const int row = heldRowBox->currentIndex() < 0 ? -1 : heldRowBox->currentData().toInt();
    const int lane = releasePortBox->currentIndex();
    QString refusal;
    if (row < 0 || row >= run_->rowCount() || lane < 0)
        refusal = QStringLiteral("请选择要释放的行和放着那台对讲机的端口");
    else if (dealerPasswordEdit->text().isEmpty())
        refusal = QStringLiteral("经销商密码不能为空");
    else if (run_->laneBusy(lane))
        // The lane has the port, or watches it for the next radio.
        refusal = QStringLiteral("端口 %1 正在写码, 请先停止").arg(run_->lanePort(lane));
    if (!refusal.isEmpty()) {
        prompter_.showMessage(this, refusal);
        return;
    }
    // The job is a copy, so its key and label hold while the radio is read and the run is changed
    // below.
    const FleetJob job = run_->job(row);
    const QString port = run_->lanePort(lane);
    const QString label = QStringLiteral("%1 %2").arg(job.account, job.terminalId).simplified();
    RadioLink link;
    link.SetWaits(fastCheck->isChecked() ? WaitMode::Reply : WaitMode::Fixed);
    // The radio's waits let the window paint; nothing the operator does may start a lane on the
    // port or another release meanwhile.
    releasing_ = true;
    setEnabled(false);
    // This call returns once the radio has been dealt with; the window stays disabled and
    // releasing_ stays true until then, and both are undone before the outcome is shown.
    const RowRelease release = ReleaseByRadio(link, Session{port, dealerPasswordEdit->text()}, *run_->sharedJob(), job,
                                              sharedPhones_, records_);
    setEnabled(true);
    releasing_ = false;

    QStringList lines{QStringLiteral("释放 %1 (端口 %2):").arg(label, port)};
    // Only the last of the three outcomes changes the run. After an unread radio, or when
    // release.untold is set, the message says the row is still held and the window's lists stay as
    // they were.
    if (release.check.holds == RowOnRadio::Unread) {
        lines << QStringLiteral("对讲机未能读取, 该行仍被占用");
        if (const QString why = release.check.failedRead->lastMessage().zh; !why.isEmpty())
            lines << ui::ChineseOnly(why);
    } else if (release.untold) {
        lines << ReleaseLinesInChinese(release.check) << ui::ChineseOnly(*release.untold)
              << QStringLiteral("该行仍被占用");
    } else {
        lines << ReleaseLinesInChinese(release.check);
        const bool done = release.check.holds == RowOnRadio::Whole;
        lines << (done ? QStringLiteral("已记为完成: %1") : QStringLiteral("已释放: %1")).arg(label);
        // The held list is matched by the row's key, but the run is told by the row's index. Both
        // are changed before the bar and the totals are drawn again.
        heldAtStart_.removeIf([&job](const HeldRow &held) { return held.row == job.key; });
        run_->releasedByRadio(row, done);
        showHeldRows();
        showTotals();
    }
    prompter_.showMessage(this, lines.join(u'\n'));
}

} // namespace xiema
