// The main window's backup and restore: every part of a radio read into a file, and written back
// after the operator has seen what will be written.
#include "ui/main_window.h"

#include "radio/backup.h"
#include "ui/prompter.h"
#include "radio/messages.h"
#include "records/recorded_operations.h"
#include "radio/port_causes.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace xiema {

namespace {

const QString BackupFilter = QStringLiteral("写码备份 (*.json);;所有文件 (*)");
const QString Masked = QStringLiteral("******");

// Disables a button for as long as its operation runs, whichever way it ends.
struct ButtonBusy {
    explicit ButtonBusy(QPushButton *b) : button(b) { button->setEnabled(false); }
    ~ButtonBusy() { button->setEnabled(true); }
    ButtonBusy(const ButtonBusy &) = delete;
    ButtonBusy &operator=(const ButtonBusy &) = delete;
    QPushButton *button;
};

QString Secret(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("(空)") : Masked;
}

QString PartTitle(const QString &part)
{
    if (part == QLatin1String("main"))
        return QStringLiteral("主要设置");
    if (part == QLatin1String("apn"))
        return QStringLiteral("APN设置");
    return QStringLiteral("GPS设置");
}

// What a restore will write, every part, with the passwords masked.
QString RestoreSummary(const RadioBackup &b)
{
    QStringList lines;
    if (b.main) {
        const auto &ip = b.main->ip;
        lines << QStringLiteral("主要设置: IP地址 %1.%2.%3.%4, 账号 %5, 密码 %6, 电话 %7, 经销商密码 %8")
                     .arg(ip[0], ip[1], ip[2], ip[3], b.main->account, Secret(b.main->password),
                          b.main->phoneOn ? QStringLiteral("开") : QStringLiteral("关"),
                          Secret(b.main->dealerPassword));
    } else {
        lines << QStringLiteral("主要设置: 备份中没有, 不写");
    }
    if (b.apn)
        lines << QStringLiteral("APN设置: APN名称 %1, APN密码 %2").arg(b.apn->name, Secret(b.apn->password));
    else
        lines << QStringLiteral("APN设置: 备份中没有, 不写");
    if (b.gps)
        lines << QStringLiteral("GPS设置: 服务器地址 %1, 服务器端口 %2, 终端手机号 %3, 终端ID %4")
                     .arg(b.gps->address, b.gps->port, b.gps->phone, b.gps->id);
    else
        lines << QStringLiteral("GPS设置: 备份中没有, 不写");
    return lines.join(u'\n');
}

} // namespace

void MainWindow::backupRadio()
{
    const QString path = prompter_.chooseFileToSave(this, QStringLiteral("备份"), QString(), BackupFilter);
    if (path.isEmpty())
        return;
    QString text;
    {
        ButtonBusy busy(backupButton);
        // A backup runs several operations but tells the operator once, at the end.
        const Session session{Port(), dealerPasswordEdit->text()};
        RadioBackup backup;
        const TransactionResult result = RecordedReadBackup(session, OperationUi{}, RunOn(radio_), backup, records_);
        if (!result.ok())
            text = QStringLiteral("备份失败: %1").arg(result.lastMessage().zh.isEmpty() ? msg::ReadFailed : EndingMessage(result));
        else if (!backup.main && !backup.apn && !backup.gps)
            text = QStringLiteral("对讲机中没有任何设置, 没有保存备份。");
        else if (const Result<void, QString> saved = SaveBackup(path, backup); !saved)
            text = QStringLiteral("无法写入备份 %1: %2").arg(QDir::toNativeSeparators(path), saved.why());
        else
            text = QStringLiteral("备份已保存到 %1").arg(QDir::toNativeSeparators(path));
    }
    prompter_.showMessage(this, text);
}

void MainWindow::restoreRadio()
{
    ButtonBusy busy(restoreButton);
    const QString path = prompter_.chooseFileToOpen(this, QStringLiteral("恢复"), QString(), BackupFilter);
    if (path.isEmpty())
        return;
    const auto backup = LoadBackup(path);
    if (!backup) {
        // A file that was read but is no usable backup is not a file that cannot be read.
        const QString text = backup.why().kind == BackupFileProblem::Unreadable
                                 ? QStringLiteral("无法读取备份 %1: %2")
                                 : QStringLiteral("备份 %1 不能恢复, 没有写入任何设置: %2");
        prompter_.showMessage(this, text.arg(QDir::toNativeSeparators(path), backup.why().why.zh));
        return;
    }
    const Session session{Port(), dealerPasswordEdit->text()};
    // Refused before the question: nothing is written of a backup the radio cannot take whole.
    if (const auto refused = CheckRestore(session, *backup)) {
        prompter_.showMessage(this, QStringLiteral("备份 %1 不能恢复, 没有写入任何设置:\n%2: %3")
                                        .arg(QDir::toNativeSeparators(path), PartTitle(refused->name),
                                             refused->result.lastMessage().zh));
        return;
    }
    if (!prompter_.askYesNo(this, QStringLiteral("将以下设置写入通讯端口 %1 上的对讲机:\n%2\n确定要写入吗?")
                                      .arg(Port(), RestoreSummary(*backup))))
        return;
    QString kept;
    const QList<RestorePart> parts = RecordedRestore(session, *backup, OperationUi{}, RunOn(radio_), records_, &kept);
    // The radio keeps the backup's dealer password once it has taken it, even when a later step
    // failed: later operations must log in with it.
    if (!kept.isEmpty())
        keepDealerPassword(kept);
    QStringList lines;
    for (const RestorePart &part : parts) {
        lines << (part.result.ok() ? QStringLiteral("%1: 成功").arg(PartTitle(part.name))
                                   : QStringLiteral("%1: 失败 %2").arg(PartTitle(part.name), EndingMessage(part.result)));
    }
    prompter_.showMessage(this, QStringLiteral("恢复结果:\n") + lines.join(u'\n'));
}

} // namespace xiema
