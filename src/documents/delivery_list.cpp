/*
 * Lays out the delivery list in millimetres and paints it on any paged device; the PDF version
 * hands the same painting to WritePdf(). RowsOnPage() decides both how many pages are counted
 * beforehand and how many rows each then takes, so the two agree. Rows are painted in the order
 * given: sorting with InSheetOrder() is a separate step for the caller.
 */
#include "documents/delivery_list.h"

#include "documents/document_font.h"
#include "documents/page_units.h"
#include "documents/pdf_output.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

namespace xiema::documents {

namespace {

constexpr qreal PageWidth = 210, PageHeight = 297, Margin = 15;
constexpr qreal RowHeight = 7;
// The first table starts lower to leave room for the heading. The 26 mm below the table hold the
// footer, which starts 16 mm above the paper's edge.
constexpr qreal FirstTableTop = 62, LaterTableTop = 22, TableBottom = PageHeight - 26;

struct Column {
    const char16_t *title;
    qreal width;
};
// 行, 账号, 终端手机号, 终端ID, 机身号, 写入时间: 180 mm across, the page between its margins.
constexpr Column Columns[] = {{u"行", 14}, {u"账号", 38}, {u"终端手机号", 32}, {u"终端ID", 24}, {u"机身号", 38}, {u"写入时间", 34}};

QStringList Cells(const HandoverRadio &radio)
{
    // A time that could not be parsed is printed as the report holds it, so what it says is not
    // lost.
    const QString written = radio.written.isValid() ? radio.written.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                                    : radio.writtenText;
    // The order must match Columns, because cells() pairs the two by index. A row of 0 means it is
    // not known and leaves the cell empty.
    return {radio.row > 0 ? QString::number(radio.row) : QString(), radio.account, radio.phone, radio.terminalId,
            radio.serial, written};
}

int RowsOnPage(int page)
{
    const qreal top = (page == 0 ? FirstTableTop : LaterTableTop) + RowHeight; // below the column titles
    // The cast drops the part row: the first page has (271 - 69) / 7 = 28.9, so 28 rows, a later
    // one (271 - 29) / 7 = 34.6, so 34.
    return int((TableBottom - top) / RowHeight);
}

class ListPainter {
public:
    ListPainter(QPainter &painter, const QPaintDevice &device) : p_(painter), mm_(device) {}

    void heading(const DeliveryHeading &heading, qsizetype count)
    {
        p_.setFont(DocumentFont(20, true));
        p_.drawText(mm_.rect(Margin, 14, PageWidth - 2 * Margin, 12), Qt::AlignCenter, QStringLiteral("交付清单"));
        p_.setFont(DocumentFont(11));
        const QStringList lines{QStringLiteral("经销商: %1").arg(heading.company),
                                QStringLiteral("订单: %1").arg(heading.order),
                                QStringLiteral("日期: %1").arg(heading.date.toString(QStringLiteral("yyyy-MM-dd"))),
                                QStringLiteral("数量: %1 台").arg(count)};
        qreal top = 30;
        for (const QString &line : lines) {
            p_.drawText(mm_.rect(Margin, top, PageWidth - 2 * Margin, 6), Qt::AlignLeft | Qt::AlignVCenter, line);
            top += 6.5;
        }
    }

    // The column titles and lines at `top`; the row's cells below them.
    void titles(qreal top)
    {
        p_.setFont(DocumentFont(9.5, true));
        p_.fillRect(mm_.rect(Margin, top, PageWidth - 2 * Margin, RowHeight), QColor(230, 230, 230));
        cells(top, [](int i) { return QString::fromUtf16(Columns[i].title); });
        // row() sets no font of its own and relies on this one, so titles() must come before the
        // rows of a page.
        p_.setFont(DocumentFont(9.5));
    }

    void row(qreal top, const HandoverRadio &radio)
    {
        const QStringList texts = Cells(radio);
        cells(top, [&texts](int i) { return texts[i]; });
    }

    void footer(int page, int pages)
    {
        p_.setFont(DocumentFont(9));
        p_.drawText(mm_.rect(Margin, PageHeight - 16, PageWidth - 2 * Margin, 6), Qt::AlignCenter,
                    QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(pages));
    }

    void total(qreal top, qsizetype count)
    {
        p_.setFont(DocumentFont(10.5, true));
        p_.drawText(mm_.rect(Margin, top + 2, PageWidth - 2 * Margin, 6), Qt::AlignRight | Qt::AlignVCenter,
                    QStringLiteral("合计: %1 台").arg(count));
    }

private:
    // Draws one line of the table. `text` gives the string for a column index, so titles and rows
    // share the same grid.
    template <typename Text> void cells(qreal top, Text text)
    {
        qreal left = Margin;
        p_.setPen(QPen(Qt::black, mm_(0.2)));
        for (int i = 0; i < int(std::size(Columns)); ++i) {
            const QRectF box = mm_.rect(left, top, Columns[i].width, RowHeight);
            p_.drawRect(box);
            const QRectF inside = box.adjusted(mm_(1.2), 0, -mm_(1.2), 0);
            // A text wider than its column is made smaller, never cut: the list must hold it whole.
            const QString shown = text(i);
            const QFont font = p_.font();
            QFont fitted = font;
            // Goes down by half points, from 9.5 in a row, and stops at 5 even if the text is
            // still wider.
            while (QFontMetricsF(fitted, p_.device()).horizontalAdvance(shown) > inside.width()
                   && fitted.pointSizeF() > 5)
                fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
            p_.setFont(fitted);
            p_.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter, shown);
            // Puts the line's font back, so that one long text does not shrink the cells after it.
            p_.setFont(font);
            left += Columns[i].width;
        }
    }

    QPainter &p_;
    PageUnits mm_;
};

} // namespace

QList<HandoverRadio> InSheetOrder(QList<HandoverRadio> radios)
{
    // One unknown row is enough to keep the report's order, as its 0 would sort ahead of the real
    // rows. The stable sort keeps radios with the same row in the order they came.
    const bool rowsKnown = std::all_of(radios.cbegin(), radios.cend(), [](const HandoverRadio &r) { return r.row > 0; });
    if (rowsKnown)
        std::stable_sort(radios.begin(), radios.end(),
                         [](const HandoverRadio &a, const HandoverRadio &b) { return a.row < b.row; });
    return radios;
}

Painted PaintDeliveryList(QPagedPaintDevice &device, const DeliveryHeading &heading, const QList<HandoverRadio> &radios)
{
    // Set before painting begins, so the first page has it too. The device's margins are zero
    // because the layout measures from the paper's edge and keeps its own.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&device))
        return Failure{QStringLiteral("cannot start the document")};
    // The pages, counted first so each can say how many there are; the total goes below the last
    // row, on a page of its own when the last is full.
    int pages = 1;
    // The old page count is the index of the page being added, hence the post-increment. 27 radios
    // leave -1 and need one page; 28 leave 0 and get a second for the total; 62 fill two pages and
    // get a third.
    for (qsizetype left = radios.size() - RowsOnPage(0); left >= 0; left -= RowsOnPage(pages++)) {
    }
    ListPainter list(painter, device);
    list.heading(heading, radios.size());
    qsizetype next = 0;
    for (int page = 0; page < pages; ++page) {
        // Painting starts on a first page already there, so only later ones are asked for.
        if (page > 0)
            device.newPage();
        qreal top = page == 0 ? FirstTableTop : LaterTableTop;
        list.titles(top);
        top += RowHeight;
        // `next` runs on across the pages. On a page that holds only the total it is already at
        // the end, and no row is painted under the titles.
        for (int i = 0; i < RowsOnPage(page) && next < radios.size(); ++i, ++next) {
            list.row(top, radios[next]);
            top += RowHeight;
        }
        if (page == pages - 1)
            list.total(top, radios.size());
        list.footer(page, pages);
    }
    painter.end();
    return {};
}

Painted WriteDeliveryListPdf(const QString &path, const DeliveryHeading &heading, const QList<HandoverRadio> &radios)
{
    return WritePdf(path, QStringLiteral("交付清单 %1").arg(heading.order),
                    [&](QPagedPaintDevice &device) { return PaintDeliveryList(device, heading, radios); });
}

} // namespace xiema::documents
