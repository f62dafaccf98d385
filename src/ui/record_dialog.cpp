#include "ui/record_dialog.h"

#include "ui/form_style.h"
#include "ui/record_texts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace xiema {

namespace {

// A failure's message may be long: it gets lines of its own.
const QString MessageLabel = QStringLiteral("失败信息");

} // namespace

QList<std::pair<QString, QString>> RecordDialog::Values(const RadioRecord &r)
{
    return {
        {QStringLiteral("时间"), ui::LocalTimeText(r.time)},
        {QStringLiteral("操作"), ui::OperationText(r.operation)},
        {QStringLiteral("结果"), r.done ? QStringLiteral("成功") : QStringLiteral("失败")},
        {MessageLabel, r.message},
        {QStringLiteral("失败部分"), ui::FailingPartText(r.failingPart)},
        {QStringLiteral("端口原因"), ui::PortCauseText(r.portCause)},
        {QStringLiteral("账号"), r.account},
        {QStringLiteral("终端ID"), r.terminalId},
        {QStringLiteral("IP地址"), r.ip},
        {QStringLiteral("电话"), ui::PhoneSwitchText(r.phoneSwitch)},
        {QStringLiteral("APN名称"), r.apnName},
        {QStringLiteral("GPS地址"), r.gpsAddress},
        {QStringLiteral("GPS端口"), r.gpsPort},
        {QStringLiteral("终端电话"), r.terminalPhone},
        {QStringLiteral("写入密码"), r.passwordWritten ? QStringLiteral("是") : QStringLiteral("否")},
        {QStringLiteral("工位"), r.bench},
        {QStringLiteral("操作员"), r.operatorName},
        {QStringLiteral("端口"), r.port},
        {QStringLiteral("来源"), ui::SourceText(r.source)},
        {QStringLiteral("批次"), r.job},
        {QStringLiteral("行"), r.row},
    };
}

RecordDialog::RecordDialog(const RadioRecord &record, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("记录详情"));
    setFont(ui::SongTi(16));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Only what the record holds: a read says nothing of the APN, a failure at the port of the radio.
    const QSet<QString> alwaysShown{QStringLiteral("时间"), QStringLiteral("操作"), QStringLiteral("结果"),
                                    QStringLiteral("写入密码")};
    for (const auto &[label, text] : Values(record)) {
        if (text.isEmpty() && !alwaysShown.contains(label))
            continue;
        values_.append({label, text});
        if (label == MessageLabel) {
            auto *message = new QPlainTextEdit(text, this);
            message->setReadOnly(true);
            message->setMaximumHeight(message->fontMetrics().lineSpacing() * 4 + 12);
            form->addRow(label + u':', message);
            continue;
        }
        auto *field = new QLineEdit(text, this);
        field->setReadOnly(true);
        field->setMinimumWidth(320);
        form->addRow(label + u':', field);
    }
    top->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
}

QString RecordDialog::value(const QString &label) const
{
    for (const auto &[shownLabel, text] : values_)
        if (shownLabel == label)
            return text;
    return QString();
}

} // namespace xiema
