// The delivery list's 打印 under wine: the handover dialog's print button goes to the system's
// print dialog and comes back (the smoke suite closes the dialog when a printer lets it open), and
// the list is saved as PDF.
// Usage: print_dialog_check OUT.pdf
#include "ui/handover_dialog.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: print_dialog_check OUT.pdf\n");
        return 2;
    }
    xiema::documents::HandoverRadio radio;
    radio.row = 2;
    radio.account = QStringLiteral("13800000001");
    radio.terminalId = QStringLiteral("1001");
    const xiema::ui::Prompter prompter;
    xiema::HandoverDialog dialog({radio}, QStringLiteral("打印检查"), prompter);
    dialog.show();
    int code = 1;
    QTimer::singleShot(500, &dialog, [&] {
        if (!dialog.saveListTo(QString::fromLocal8Bit(argv[1]))) {
            std::fprintf(stdout, "the delivery list could not be saved\n");
        } else {
            std::fprintf(stdout, "opening the print dialog\n");
            std::fflush(stdout);
            // Returns once the operator (the suite) has closed the system's dialog.
            dialog.findChild<QPushButton *>(QStringLiteral("printListButton"))->click();
            std::fprintf(stdout, "the print dialog closed\n");
            code = 0;
        }
        std::fflush(stdout);
        app.quit();
    });
    app.exec();
    return code;
}
