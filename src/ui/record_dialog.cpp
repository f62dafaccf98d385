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

// The time, the operation and how it ended are shown even when empty; other values only when the
// record holds them: a read says nothing of the APN, a failure at the port nothing of the radio.
bool AlwaysShown(const RecordField &field)
{
    return field.kind != RecordFieldKind::Text || field.text == &RadioRecord::operation;
}

} // namespace

QList<std::pair<QString, QString>> RecordDialog::Values(const RadioRecord &r)
{
    QList<std::pair<QString, QString>> values;
    for (const RecordField &field : ShownRecordFields())
        values.append({QString::fromUtf8(field.label), ui::FieldText(field, r)});
    return values;
}

RecordDialog::RecordDialog(const RadioRecord &record, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("记录详情"));
    setFont(ui::SongTi(16));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    for (const RecordField &shown : ShownRecordFields()) {
        const QString label = QString::fromUtf8(shown.label);
        const QString text = ui::FieldText(shown, record);
        if (text.isEmpty() && !AlwaysShown(shown))
            continue;
        values_.append({label, text});
        // A failure's message may be long: it gets lines of its own.
        if (shown.text == &RadioRecord::message) {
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
    // Looks among the shown entries alone, so a label left out for its empty text gives the same
    // answer as an unknown one.
    for (const auto &[shownLabel, text] : values_)
        if (shownLabel == label)
            return text;
    return QString();
}

} // namespace xiema
