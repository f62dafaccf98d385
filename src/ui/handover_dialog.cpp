/*
 * Turns a list of finished radios into a delivery list and a sheet of labels, each saved as PDF or
 * sent to a printer. The radios are put in sheet order once, at construction, and all four outputs
 * use that same list. Each output first checks what it needs, the label size and the document
 * font, and stops after one message when something is missing. The order's name and the label size
 * are read from the controls when an output is made, so edits count up to that moment.
 */
#include "ui/handover_dialog.h"

#include "documents/caption_line.h"
#include "documents/delivery_list.h"
#include "documents/document_font.h"
#include "documents/label_sheet.h"
#include "ui/main_window.h"
#include "ui/prompter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace xiema {

namespace {

const QString PdfFilter = QStringLiteral("PDF (*.pdf)");

} // namespace

// The radios are sorted in the initializer because radios_ is const; the delivery list and the
// labels therefore come out in the same order.
HandoverDialog::HandoverDialog(QList<documents::HandoverRadio> radios, const QString &order,
                               const ui::Prompter &prompter, QWidget *parent)
    : QDialog(parent), prompter_(prompter), radios_(documents::InSheetOrder(std::move(radios)))
{
    setObjectName(QStringLiteral("handoverDialog"));
    setWindowTitle(QStringLiteral("交付清单和标签"));
    auto *top = new QVBoxLayout(this);
    countLabel = new QLabel(QStringLiteral("已完成的对讲机: %1 台").arg(radios_.size()), this);
    top->addWidget(countLabel);
    auto *form = new QFormLayout;
    orderEdit = new QLineEdit(order, this);
    form->addRow(QStringLiteral("订单:"), orderEdit);
    labelSizeBox = new QComboBox(this);
    // The listed sizes are only suggestions: any text can be typed, and labelSize parses it when
    // labels are made.
    labelSizeBox->setEditable(true);
    for (const QString &size : documents::CommonLabelSizes())
        labelSizeBox->addItem(size);
    labelSizeBox->setCurrentText(QStringLiteral("50x30"));
    labelSizeBox->setToolTip(QStringLiteral("宽x高, 毫米 (20 至 200), 例如 62x40"));
    form->addRow(QStringLiteral("标签尺寸 (毫米):"), labelSizeBox);
    top->addLayout(form);

    auto *buttons = new QGridLayout;
    saveListButton = new QPushButton(QStringLiteral("保存交付清单 (PDF)..."), this);
    printListButton = new QPushButton(QStringLiteral("打印交付清单..."), this);
    saveLabelsButton = new QPushButton(QStringLiteral("保存标签 (PDF)..."), this);
    printLabelsButton = new QPushButton(QStringLiteral("打印标签..."), this);
    buttons->addWidget(saveListButton, 0, 0);
    buttons->addWidget(printListButton, 0, 1);
    buttons->addWidget(saveLabelsButton, 1, 0);
    buttons->addWidget(printLabelsButton, 1, 1);
    top->addLayout(buttons);
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    orderEdit->setObjectName(QStringLiteral("orderEdit"));
    labelSizeBox->setObjectName(QStringLiteral("labelSizeBox"));
    saveListButton->setObjectName(QStringLiteral("saveListButton"));
    printListButton->setObjectName(QStringLiteral("printListButton"));
    saveLabelsButton->setObjectName(QStringLiteral("saveLabelsButton"));
    printLabelsButton->setObjectName(QStringLiteral("printLabelsButton"));
    closeButton->setObjectName(QStringLiteral("closeButton"));
    top->addWidget(closeButton, 0, Qt::AlignRight);
    // No radio done: nothing to label.
    saveLabelsButton->setEnabled(!radios_.isEmpty());
    printLabelsButton->setEnabled(!radios_.isEmpty());

    // An empty path means no file was chosen, and nothing is made. The suggested name starts with
    // the order as typed: order "A12" suggests "A12-交付清单.pdf".
    connect(saveListButton, &QPushButton::clicked, this, [this] {
        const QString path = prompter_.chooseFileToSave(this, QStringLiteral("保存交付清单"),
                                                        orderEdit->text() + QStringLiteral("-交付清单.pdf"), PdfFilter);
        if (!path.isEmpty())
            saveListTo(path);
    });
    connect(saveLabelsButton, &QPushButton::clicked, this, [this] {
        const QString path = prompter_.chooseFileToSave(this, QStringLiteral("保存标签"),
                                                        orderEdit->text() + QStringLiteral("-标签.pdf"), PdfFilter);
        if (!path.isEmpty())
            saveLabelsTo(path);
    });
    connect(printListButton, &QPushButton::clicked, this, [this] { printList(); });
    connect(printLabelsButton, &QPushButton::clicked, this, [this] { printLabels(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Built anew for each list, so it carries the current order text and today's date. Its first part
// is the first line of the same caption file the main window takes its title from.
documents::DeliveryHeading HandoverDialog::heading() const
{
    return {documents::CaptionFirstLine(MainWindow::CaptionFilePath()), orderEdit->text().trimmed(),
            QDate::currentDate()};
}

// The text is parsed at each use, whether picked or typed. Callers must stop on an empty result,
// since the message has already been shown.
std::optional<QSizeF> HandoverDialog::labelSize()
{
    const auto size = documents::ParseLabelSize(labelSizeBox->currentText());
    if (!size)
        prompter_.showMessage(this, QStringLiteral("标签尺寸应为 宽x高 (毫米, 20 至 200), 例如 50x30"));
    return size;
}

bool HandoverDialog::fontReady()
{
    // The failure carries its own Chinese text, which is shown as it is.
    const Result<void> font = documents::DocumentFontReady();
    if (font)
        return true;
    prompter_.showMessage(this, font.why().zh);
    return false;
}

bool HandoverDialog::saveListTo(const QString &path)
{
    // Checked before the file is written, so a missing font leaves an existing file at that path
    // untouched.
    if (!fontReady())
        return false;
    if (!documents::WriteDeliveryListPdf(path, heading(), radios_)) {
        prompter_.showMessage(this, QStringLiteral("无法保存交付清单: %1").arg(path));
        return false;
    }
    return true;
}

bool HandoverDialog::saveLabelsTo(const QString &path)
{
    const auto size = labelSize();
    // The size is tested first and the font only when the size is good, so the operator gets one
    // message at a time.
    if (!size || !fontReady())
        return false;
    if (!documents::WriteLabelsPdf(path, *size, radios_)) {
        prompter_.showMessage(this, QStringLiteral("无法保存标签: %1").arg(path));
        return false;
    }
    return true;
}

void HandoverDialog::printList()
{
    if (!fontReady())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("交付清单 %1").arg(orderEdit->text()));
    // Set before the print dialog, so the dialog opens with this paper; the operator's choice
    // there then comes after it and stands.
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (!prompter_.choosePrinter(this, printer))
        return;
    // The list's margins are its own: the paper's corner is its origin.
    printer.setFullPage(true);
    if (!documents::PaintDeliveryList(printer, heading(), radios_))
        prompter_.showMessage(this, QStringLiteral("无法打印交付清单: 打印机不可用"));
}

void HandoverDialog::printLabels()
{
    const auto size = labelSize();
    if (!size || !fontReady())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("标签"));
    // The page is the label itself: 50x30 gives a page 50 mm wide and 30 mm high. ExactMatch keeps
    // Qt from replacing it with a standard paper of nearly the same size.
    printer.setPageSize(QPageSize(*size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    if (!prompter_.choosePrinter(this, printer))
        return;
    // Without this the origin would be the corner of the printer's printable area, and the labels
    // would be shifted by its margins.
    printer.setFullPage(true);
    if (!documents::PaintLabels(printer, *size, radios_))
        prompter_.showMessage(this, QStringLiteral("无法打印标签: 打印机不可用"));
}

} // namespace xiema
