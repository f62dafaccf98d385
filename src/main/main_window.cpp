/*
 * Builds the main window, offers its input to the radio operations and shows what they bring back.
 * Construction has a fixed order: the controls are made, their key rules bound, then the caption
 * file is read and the port box filled; a port watcher is started whether or not that file could
 * be used. The write and read buttons hand the form itself to an operation as its view, which
 * gives the operation the port, the typed fields and the gauge. The dialogs behind three other
 * buttons come from outside and may be null.
 */
#include "main_window.h"

#include "field_input.h"
#include "form_style.h"
#include "gbk.h"
#include "message_box.h"
#include "messages.h"
#include "ports.h"
#include "settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace xiema {

using ui::MakeLabel;
using ui::Place;

// FormCreate sets the title and fills ComboBox1, so it must follow buildControls. It returns early
// when the caption file cannot be opened or is empty; watcher_ is then still null and the port box
// still empty, so the watcher starts from an empty list to match.
TForm1::TForm1()
{
    // No maximize hint is given, so the title bar offers minimize and close alone.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(msg::AppTitle);
    // Outer 762 x 554 with the frame; the controls keep their places when it is resized.
    setGeometry(394 + 8, 131 + 31, 746, 515);
    setFont(ui::SongTi(16));
    buildControls();
    bindKeys();
    FormCreate();
    if (!watcher_)
        WatchPorts(QStringList());
}

void TForm1::WatchPorts(const QStringList &listed)
{
    watcher_ = new PortWatcher(listed, this);
    watcher_->OnChange = [this] { GetChange(); };
}

TForm1::~TForm1() = default;

void TForm1::buildControls()
{
    Label10 = MakeLabel(this, QStringLiteral("CDMA对讲机写码软件"), 200, 32, 328, 35, 35, true);
    Label9 = MakeLabel(this, QStringLiteral("经销商密码:"), 160, 96, 116, 21, 21);
    Edit1 = Place(new QLineEdit(DefaultDealerPassword(), this), 280, 96, 209, 27, 19);
    ui::MaskWithStars(Edit1);
    Button4 = Place(new QPushButton(QStringLiteral("经销商密码修改"), this), 512, 96, 201, 33, 19);
    Label1 = MakeLabel(this, QStringLiteral("通讯端口  :"), 160, 136, 117, 21, 21);
    ComboBox1 = Place(new QComboBox(this), 280, 136, 209, 27, 19);
    ComboBox1->setEditable(false);
    Button5 = Place(new QPushButton(QStringLiteral("APN设置"), this), 512, 136, 89, 33, 19);
    Button6 = Place(new QPushButton(QStringLiteral("GPS设置"), this), 624, 136, 89, 33, 19);
    Label6 = MakeLabel(this, QStringLiteral("IP地址    :"), 160, 176, 119, 21, 21);
    t1 = Place(new QLineEdit(QStringLiteral("0"), this), 280, 176, 41, 27, 19);
    Label3 = MakeLabel(this, QStringLiteral("."), 329, 184, 10, 19, 19);
    t2 = Place(new QLineEdit(QStringLiteral("0"), this), 336, 176, 41, 27, 19);
    Label4 = MakeLabel(this, QStringLiteral("."), 384, 184, 10, 19, 19);
    t3 = Place(new QLineEdit(QStringLiteral("0"), this), 392, 176, 41, 27, 19);
    Label5 = MakeLabel(this, QStringLiteral("."), 440, 184, 10, 19, 19);
    t4 = Place(new QLineEdit(QStringLiteral("0"), this), 448, 176, 41, 27, 19);
    Label2 = MakeLabel(this, QStringLiteral("账号      :"), 160, 216, 119, 21, 21);
    t5 = Place(new QLineEdit(this), 280, 216, 209, 27, 19);
    Label7 = MakeLabel(this, QStringLiteral("密码      :"), 160, 256, 119, 21, 21);
    t6 = Place(new QLineEdit(this), 280, 256, 209, 27, 19);
    GroupBox2 = Place(new QGroupBox(this), 280, 288, 209, 41, 16);
    // Both buttons have the group box as parent, which makes them exclusive: checking one clears
    // the other.
    RadioButton1 = Place(new QRadioButton(QStringLiteral("开"), GroupBox2), 24, 16, 41, 17, 16);
    RadioButton2 = Place(new QRadioButton(QStringLiteral("关"), GroupBox2), 96, 16, 41, 17, 16);
    RadioButton2->setChecked(true);
    Label8 = MakeLabel(this, QStringLiteral("电话      :"), 160, 296, 119, 21, 21);
    CheckBox1 = Place(new QCheckBox(QStringLiteral("设置经销商新密码:"), this), 168, 336, 201, 33, 21);
    t7 = Place(new QLineEdit(this), 376, 336, 113, 27, 19);
    // Disabled to match the unchecked CheckBox1; CheckBox1Click keeps the two in step from here
    // on.
    t7->setEnabled(false);
    Label12 = MakeLabel(this, QStringLiteral("进度:"), 160, 384, 53, 21, 21);
    Gauge1 = Place(new QProgressBar(this), 216, 384, 281, 25, 16);
    Gauge1->setRange(0, 71);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(true);
    Gauge1->setAlignment(Qt::AlignCenter);
    Gauge1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid black; background: white; }"
                                         "QProgressBar::chunk { background: blue; }"));
    Button1 = Place(new QPushButton(QStringLiteral("写入"), this), 160, 440, 57, 41, 19);
    Button2 = Place(new QPushButton(QStringLiteral("读取"), this), 312, 440, 57, 41, 19);
    Button3 = Place(new QPushButton(QStringLiteral("清空"), this), 440, 440, 57, 41, 19);

    const QList<QWidget *> tabOrder{Button1, ComboBox1, t1, t2, t3, t4, t5, t6, Button2, Button3, Edit1,
                                    Button4, RadioButton2, t7, Button5, Button6, CheckBox1};
    // Each call links one pair of neighbours, so k starts at 1: the 17 controls give 16 links,
    // from Button1 to CheckBox1.
    for (qsizetype k = 1; k < tabOrder.size(); ++k)
        setTabOrder(tabOrder[k - 1], tabOrder[k]);
    Button1->setFocus(Qt::OtherFocusReason);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
}

void TForm1::bindKeys()
{
    // Pairs each octet with the field after it, by index: t1 leads to t2, and t4 leaves the
    // address for the account in t5.
    const QList<QLineEdit *> octets{t1, t2, t3, t4};
    const QList<QWidget *> after{t2, t3, t4, t5};
    for (qsizetype k = 0; k < octets.size(); ++k) {
        QLineEdit *field = octets[k];
        QWidget *next = after[k];
        // The pointers are captured by value, because the handlers run long after the loop's
        // locals are gone.
        ui::BindKeyPress(field, [field, next](QChar &key) { ui::ApplyKeyRule(field, rules::Octet, next, key); });
        ui::BindKeyUp(field, [field, next] { ui::OctetKeyUp(field, next); });
    }
    ui::BindKeyPress(t5, [this](QChar &key) { ui::ApplyKeyRule(t5, rules::Account, t6, key); });
    ui::BindKeyPress(t6, [this](QChar &key) { ui::ApplyKeyRule(t6, rules::AccountPassword, nullptr, key); });
    ui::BindKeyPress(Edit1, [this](QChar &key) { ui::ApplyKeyRule(Edit1, rules::DealerPassword, nullptr, key); });
    ui::BindKeyPress(t7, [this](QChar &key) { ui::ApplyKeyRule(t7, rules::DealerPassword, nullptr, key); });
}

QString TForm1::CaptionFilePath()
{
    if (!CaptionFileOverride.isEmpty())
        return CaptionFileOverride;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/image/1.txt");
}

void TForm1::FormCreate()
{
    const QString path = CaptionFilePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::ShowErrorBox(this, QStringLiteral("无法打开文件 \"%1\"。%2").arg(path, file.errorString()));
        return;
    }
    const QByteArray content = file.readAll();
    if (content.isEmpty()) {
        ui::ShowErrorBox(this, QStringLiteral("列表索引越界 (0):文件 \"%1\" 中没有任何一行").arg(path));
        return;
    }
    // A line ends at CR, at LF or at CR LF.
    qsizetype lineEnd = 0;
    // Stops at the first CR or LF, or at the end of a file without either: "AB", CR, LF, "CD"
    // gives lineEnd 2 and the title "AB". A file that begins with a line break gives an empty
    // title.
    while (lineEnd < content.size() && content[lineEnd] != '\r' && content[lineEnd] != '\n')
        ++lineEnd;
    setWindowTitle(FromGbk(content.left(lineEnd)));
    // The box is filled first and the same list goes to the watcher, so both begin with the same
    // ports.
    WatchPorts(FillPortBox());
    ui::PaintWindowGreen(this);
}

// Appends to the box without clearing it, so a refill must clear it first, as GetChange does. With
// no ports found the box stays empty and Port() returns an empty text.
QStringList TForm1::FillPortBox()
{
    QStringList names;
    ListSerialPorts(names);
    ComboBox1->addItems(names);
    if (ComboBox1->count() > 0)
        ComboBox1->setCurrentIndex(0);
    return names;
}

void TForm1::GetChange()
{
    // Without this the ports still present would be listed twice. After the refill the first port
    // is the current one, whichever was chosen before.
    ComboBox1->clear();
    FillPortBox();
}

OperationUi TForm1::Ui(QPushButton *button)
{
    // The callbacks keep plain pointers to the button and the form, so both must outlive the
    // operation that uses them.
    OperationUi u;
    u.setButtonEnabled = [button](bool on) { button->setEnabled(on); };
    u.show = [this](const QString &text) { ui::ShowMessage(this, text); };
    // For a button inside a dialog, window() is that dialog, and focusButton stays unset.
    if (button->window() == this)
        u.focusButton = [button] { button->setFocus(Qt::OtherFocusReason); };
    return u;
}

void TForm1::Button1Click()
{
    RunTransaction(Radio, MainWriteOperation(*this, Ui(Button1)));
}

void TForm1::Button2Click()
{
    RunTransaction(Radio, MainReadOperation(*this, Ui(Button2)));
}

void TForm1::Button3Click()
{
    // Clears text alone: the port, the phone switch and CheckBox1 keep their state. The login
    // password in Edit1 goes too.
    for (QLineEdit *field : {t1, t2, t3, t4, t5, t6, t7, Edit1})
        field->clear();
}

void TForm1::Button4Click()
{
    // Null until SetDialogs has been called; a click before that does nothing.
    if (form2_)
        form2_->exec();
}

void TForm1::Button5Click()
{
    if (form4_)
        form4_->exec();
}

void TForm1::Button6Click()
{
    if (form5_)
        form5_->exec();
}

// Runs on clicked, which a user's click emits and setChecked() does not, so code that checks the
// box itself must also enable t7.
void TForm1::CheckBox1Click()
{
    t7->setEnabled(CheckBox1->isChecked());
    if (!CheckBox1->isChecked())
        t7->clear();
}

void TForm1::SetDialogs(QDialog *form2, QDialog *form4, QDialog *form5)
{
    // The window does not delete the dialogs; their owner must keep them alive as long as the
    // buttons can be pressed.
    form2_ = form2;
    form4_ = form4;
    form5_ = form5;
}

QString TForm1::Port() const
{
    return ComboBox1->currentText();
}

MainSettings TForm1::Fields() const
{
    // A snapshot of the controls as typed; nothing is validated here.
    MainSettings f;
    f.ip = {t1->text(), t2->text(), t3->text(), t4->text()};
    f.account = t5->text();
    f.password = t6->text();
    f.phoneOn = RadioButton1->isChecked();
    f.dealerPassword = Edit1->text();
    f.setNewDealerPassword = CheckBox1->isChecked();
    f.newDealerPassword = t7->text();
    return f;
}

void TForm1::Show(const ReadMainSettingsResult &s)
{
    const QList<QLineEdit *> octets{t1, t2, t3, t4};
    for (int k = 0; k < 4; ++k)
        octets[k]->setText(s.ip[k]);
    t5->setText(s.account);
    t6->setText(s.password);
    // A read that gives no phone state leaves the switch as it stood.
    if (s.phoneOn)
        (*s.phoneOn ? RadioButton1 : RadioButton2)->setChecked(true);
    // setText() moves the cursor and drops the undo history, so an unchanged password is left
    // alone.
    if (Edit1->text() != s.dealerPassword)
        Edit1->setText(s.dealerPassword);
}

void TForm1::SetGaugeMax(int max)
{
    Gauge1->setMaximum(max);
}

void TForm1::SetGaugeProgress(int progress)
{
    // QProgressBar ignores a value above its maximum, so SetGaugeMax must come before the steps
    // that need the larger range.
    Gauge1->setValue(progress);
}

} // namespace xiema
