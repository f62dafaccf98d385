/*
 * Lets the operator edit an APN name and password and start writing or reading them. A click hands
 * RunOperation a callable that builds the operation with the dialog itself as its view; through
 * that view come the port, login password and field texts, and Show fills the fields. Port and
 * login password are fetched from the main window at each call, so that window must outlive the
 * dialog.
 */
#include "apn.h"

#include "field_input.h"
#include "form_style.h"
#include "main_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace xiema {

using ui::MakeLabel;
using ui::Place;

TForm4::TForm4(TForm1 &form1) : SettingsDialog(form1, QStringLiteral("APN设置"), 524, 317, 544, 233)
{
    Label14 = MakeLabel(this, QStringLiteral("APN名称:"), 32, 41, 86, 21, 21);
    Label15 = MakeLabel(this, QStringLiteral("APN密码:"), 32, 81, 86, 21, 21);
    t1 = Place(new QLineEdit(this), 117, 43, 393, 27, 19);
    t2 = Place(new QLineEdit(this), 117, 83, 393, 27, 19);
    Button1 = MakeButton(QStringLiteral("写入"), 120, 144);
    Button2 = MakeButton(QStringLiteral("读取"), 360, 144);
    // Each call links one pair, so the chain is built front to back: name, password, write, read.
    setTabOrder(t1, t2);
    setTabOrder(t2, Button1);
    setTabOrder(Button1, Button2);

    ui::BindKeyPress(t1, [this](QChar &key) { ui::ApplyKeyRule(t1, rules::ApnName, t2, key); });
    ui::BindKeyPress(t2, [this](QChar &key) { ui::ApplyKeyRule(t2, rules::ApnPassword, nullptr, key); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TForm4::FormShow()
{
    t1->clear();
    t2->clear();
}

QWidget *TForm4::FirstField() const
{
    return t1;
}

void TForm4::Button1Click()
{
    RunOperation(Button1, [this](const OperationUi &u) { return ApnWriteOperation(*this, u); });
}

void TForm4::Button2Click()
{
    RunOperation(Button2, [this](const OperationUi &u) { return ApnReadOperation(*this, u); });
}

QString TForm4::Port() const
{
    return form1_.Port();
}

QString TForm4::LoginPassword() const
{
    return form1_.Edit1->text();
}

ApnSettings TForm4::Fields() const
{
    // Filled by position, so the order must follow the members of ApnSettings.
    return {t1->text(), t2->text()};
}

void TForm4::Show(const ApnSettings &s)
{
    t1->setText(s.name);
    t2->setText(s.password);
}

} // namespace xiema
