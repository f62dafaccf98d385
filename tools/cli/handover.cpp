// handover: the documents an order is handed over with, from its report: the delivery list and
// the radios' labels, as PDF.
#include "documents/caption_line.h"
#include "cli/cli_internal.h"
#include "documents/delivery_list.h"
#include "documents/document_font.h"
#include "documents/label_sheet.h"
#include "radio/shipped_files.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace xiema::cli {

QString HandoverUsage()
{
    return QStringLiteral("用法 (usage): handover REPORT.csv [--pdf LIST.pdf] [--labels LABELS.pdf] "
                          "[--label-size 40x30|50x30|60x40|WxH] [--order NAME]");
}

int CommandHandover(Context &c)
{
    const QString reportPath = c.options.positionalArguments().value(1);
    const QString listPath = c.options.value("pdf");
    const QString labelsPath = c.options.value("labels");
    if (listPath.isEmpty() && labelsPath.isEmpty())
        return c.inputError(HandoverUsage());
    QSizeF labelSize(50, 30);
    if (c.options.isSet("label-size")) {
        const auto size = documents::ParseLabelSize(c.options.value("label-size"));
        if (!size)
            return c.inputError(QStringLiteral("标签尺寸应为 宽x高 毫米 (--label-size is width x height in millimetres, "
                                               "20 to 200 each: %1, or e.g. 62x40)")
                                    .arg(documents::CommonLabelSizes().join(u'|')));
        labelSize = *size;
    }
    if (const Result<void> font = documents::DocumentFontReady(); !font)
        return c.fileError(QStringLiteral("%1 (%2)").arg(font.why().zh, font.why().en));
    const documents::HandoverReport report = documents::ReadHandoverReport(reportPath);
    if (!report.ok())
        return c.fileError(QStringLiteral("%1 (%2)").arg(report.why().zh, report.why().en));
    const QList<documents::HandoverRadio> radios = documents::InSheetOrder(*report);

    QJsonObject written;
    if (!listPath.isEmpty()) {
        documents::DeliveryHeading heading;
        heading.company = documents::CaptionFirstLine(ShippedFile(QStringLiteral("image/1.txt")));
        heading.order = c.options.isSet("order") ? c.options.value("order") : documents::OrderNameOfReport(reportPath);
        heading.date = QDate::currentDate();
        if (const documents::Painted list = documents::WriteDeliveryListPdf(listPath, heading, radios); !list)
            return c.fileError(QStringLiteral("无法写入交付清单 (cannot write the delivery list): ") + list.why());
        c.note(QStringLiteral("交付清单 (delivery list): %1, %2 台 (radios)").arg(listPath).arg(radios.size()));
        written.insert("pdf", listPath);
    }
    if (!labelsPath.isEmpty()) {
        if (radios.isEmpty())
            return c.fileError(QStringLiteral("报告中没有已完成的对讲机，未生成标签 (no radio of the report is done: "
                                              "no labels)"));
        if (const documents::Painted labels = documents::WriteLabelsPdf(labelsPath, labelSize, radios); !labels)
            return c.fileError(QStringLiteral("无法写入标签 (cannot write the labels): ") + labels.why());
        c.note(QStringLiteral("标签 (labels): %1, %2 张 (labels) %3x%4 mm")
                   .arg(labelsPath)
                   .arg(radios.size())
                   .arg(labelSize.width())
                   .arg(labelSize.height()));
        written.insert("labels", labelsPath);
    }
    if (c.json) {
        written.insert("ok", true);
        written.insert("radios", int(radios.size()));
        c.io.out << QJsonDocument(written).toJson(QJsonDocument::Compact) << '\n';
    }
    return ExitOk;
}

} // namespace xiema::cli
