/*
 * Gathers the four GPS texts for a radio and starts the operations that write or read them.
 * RunOperation gets a callable that builds the operation around this dialog as its GpsView; Fields
 * supplies the texts as typed, and Show puts a set of values back. The port and login password
 * belong to the main window and are looked up there on every call.
 */
#include "gps.h"

#include "field_input.h"
#include "form_style.h"
#include "main_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace xiema {

using ui::MakeLabel;
using ui::Place;

TForm5::TForm5(TForm1 &form1) : SettingsDialog(form1, QStringLiteral("GPS设置"), 512, 270, 570, 274)
{
    Label11 = MakeLabel(this, QStringLiteral("服务器地址:"), 24, 24, 116, 21, 21);
    Label13 = MakeLabel(this, QStringLiteral("服务器端口:"), 24, 64, 116, 21, 21);
    Label16 = MakeLabel(this, QStringLiteral("终端手机号:"), 24, 104, 116, 21, 21);
    Label1 = MakeLabel(this, QStringLiteral("终端ID    :"), 24, 144, 119, 21, 21);
    t9 = Place(new QLineEdit(this), 144, 24, 385, 27, 19);
    t10 = Place(new QLineEdit(this), 144, 64, 385, 27, 19);
    t11 = Place(new QLineEdit(this), 144, 104, 385, 27, 19);
    Button1 = MakeButton(QStringLiteral("写入"), 136, 193);
    Button2 = MakeButton(QStringLiteral("读取"), 360, 193);
    t12 = Place(new QLineEdit(this), 144, 144, 385, 27, 19);
    // The terminal ID comes last in the tab order, though it sits above the buttons.
    setTabOrder(t9, t10);
    setTabOrder(t10, t11);
    setTabOrder(t11, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, t12);

    ui::BindKeyPress(t9, [this](QChar &key) { ui::ApplyKeyRule(t9, rules::GpsAddress, t10, key); });
    ui::BindKeyPress(t10, [this](QChar &key) { ui::ApplyKeyRule(t10, rules::GpsPort, t11, key); });
    // No next field is passed here, although t12 sits right below: in the tab order both buttons
    // come between the two.
    ui::BindKeyPress(t11, [this](QChar &key) { ui::ApplyKeyRule(t11, rules::TerminalPhone, nullptr, key); });
    ui::BindKeyPress(t12, [this](QChar &key) { ui::ApplyKeyRule(t12, rules::TerminalId, nullptr, key); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TForm5::FormShow()
{
    for (QLineEdit *field : {t9, t10, t11, t12})
        field->clear();
}

QWidget *TForm5::FirstField() const
{
    return t9;
}

void TForm5::Button1Click()
{
    RunOperation(Button1, [this](const OperationUi &u) { return GpsWriteOperation(*this, u); });
}

void TForm5::Button2Click()
{
    RunOperation(Button2, [this](const OperationUi &u) { return GpsReadOperation(*this, u); });
}

QString TForm5::Port() const
{
    return form1_.Port();
}

QString TForm5::LoginPassword() const
{
    return form1_.Edit1->text();
}

GpsSettings TForm5::Fields() const
{
    // Filled by position: address, port, phone, ID. Two swapped texts would still compile and end
    // up under each other's names.
    return {t9->text(), t10->text(), t11->text(), t12->text()};
}

void TForm5::Show(const GpsSettings &s)
{
    // setText sends no key events, so values shown here do not pass through the key rules bound in
    // the constructor.
    t9->setText(s.address);
    t10->setText(s.port);
    t11->setText(s.phone);
    t12->setText(s.id);
}

} // namespace xiema
