/*
 * Collects the old and new dealer password and starts the operation that changes it. Button1 runs
 * it with this dialog as its view; Button2 only closes the dialog. The old password is typed here,
 * not taken from the main window, which supplies just the port.
 */
#include "password.h"

#include "field_input.h"
#include "form_style.h"
#include "main_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace xiema {

using ui::MakeLabel;
using ui::Place;

TForm2::TForm2(TForm1 &form1) : SettingsDialog(form1, QStringLiteral("经销商密码修改"), 572, 274, 470, 287)
{
    Label9 = MakeLabel(this, QStringLiteral("旧密码:"), 72, 56, 74, 21, 21);
    Label1 = MakeLabel(this, QStringLiteral("新密码:"), 72, 104, 74, 21, 21);
    Edit1 = Place(new QLineEdit(this), 157, 56, 209, 27, 19);
    ui::MaskWithStars(Edit1);
    Edit2 = Place(new QLineEdit(this), 157, 104, 209, 27, 19);
    Button1 = MakeButton(QStringLiteral("修改"), 96, 171);
    Button2 = MakeButton(QStringLiteral("取消"), 288, 171);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Button1);
    setTabOrder(Button1, Button2);

    ui::BindKeyPress(Edit1, [this](QChar &key) { ui::ApplyKeyRule(Edit1, rules::OldDealerPassword, Edit2, key); });
    ui::BindKeyPress(Edit2, [this](QChar &key) { ui::ApplyKeyRule(Edit2, rules::NewDealerPassword, nullptr, key); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TForm2::FormShow()
{
    Edit1->clear();
    Edit2->clear();
}

QWidget *TForm2::FirstField() const
{
    return Edit1;
}

void TForm2::Button1Click()
{
    RunOperation(Button1, [this](const OperationUi &u) { return DealerPasswordOperation(*this, u); });
}

void TForm2::Button2Click()
{
    close();
}

QString TForm2::Port() const
{
    return form1_.Port();
}

DealerPasswordChange TForm2::Fields() const
{
    // Old password first, then the new one: the braces fill by position, so a swap would compile
    // unnoticed.
    return {Edit1->text(), Edit2->text()};
}

// Clears the same fields as FormShow, but is public through DealerPasswordView, so an operation
// can empty them while the dialog stays open.
void TForm2::EmptyFields()
{
    Edit1->clear();
    Edit2->clear();
}

} // namespace xiema
