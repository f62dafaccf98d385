/*
 * Builds the form for the settings a fleet shares and converts between its controls and a
 * FleetProfile. The constructor creates the controls, then ties key rules to them; after that
 * showProfile() fills the form and profile() reads it back. Each group's tick decides whether its
 * part is present in the profile. The two password members link the directions: showProfile()
 * records which file the APN password came from, and profile() uses that to decide whether the
 * reference still holds.
 */
#include "ui/shared_settings_form.h"

#include "ui/field_input.h"
#include "ui/form_style.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace xiema {

SharedSettingsForm::SharedSettingsForm(const ui::Prompter &prompter, QWidget *parent)
    : QWidget(parent), prompter_(prompter)
{
    setObjectName(QStringLiteral("sharedSettingsForm"));
    // Must come before bindKeys(), which copies the control pointers into its handlers; they are
    // not set until here.
    buildControls();
    bindKeys();
}

void SharedSettingsForm::buildControls()
{
    auto *shared = new QHBoxLayout(this);
    shared->setContentsMargins(0, 0, 0, 0);
    mainGroup = new QGroupBox(QStringLiteral("主要设置"), this);
    // A checkable group box starts ticked, so the main part is on by default while the other two
    // are unticked explicitly. Unticking a group also disables the controls inside it.
    mainGroup->setCheckable(true);
    auto *mainGrid = new QGridLayout(mainGroup);
    mainGrid->addWidget(new QLabel(QStringLiteral("IP地址:"), mainGroup), 0, 0);
    auto *ipRow = new QHBoxLayout;
    for (size_t k = 0; k < 4; ++k) {
        ipEdits[k] = new QLineEdit(QStringLiteral("0"), mainGroup);
        ipEdits[k]->setFixedWidth(44);
        ipRow->addWidget(ipEdits[k]);
        if (k < 3)
            ipRow->addWidget(new QLabel(QStringLiteral("."), mainGroup));
    }
    ipRow->addStretch();
    mainGrid->addLayout(ipRow, 0, 1);
    mainGrid->addWidget(new QLabel(QStringLiteral("电话:"), mainGroup), 1, 0);
    auto *phoneRow = new QHBoxLayout;
    phoneOnButton = new QRadioButton(QStringLiteral("开"), mainGroup);
    phoneOffButton = new QRadioButton(QStringLiteral("关"), mainGroup);
    // The two radio buttons exclude each other because they share the parent mainGroup; a button
    // moved to another parent would leave the pair.
    phoneOffButton->setChecked(true);
    phoneRow->addWidget(phoneOnButton);
    phoneRow->addWidget(phoneOffButton);
    phoneRow->addStretch();
    mainGrid->addLayout(phoneRow, 1, 1);
    mainGrid->addWidget(new QLabel(QStringLiteral("账号、密码取自CSV"), mainGroup), 2, 0, 1, 2);
    shared->addWidget(mainGroup);

    apnGroup = new QGroupBox(QStringLiteral("APN设置"), this);
    apnGroup->setCheckable(true);
    apnGroup->setChecked(false);
    auto *apnGrid = new QGridLayout(apnGroup);
    apnGrid->addWidget(new QLabel(QStringLiteral("APN名称:"), apnGroup), 0, 0);
    apnNameEdit = new QLineEdit(apnGroup);
    apnGrid->addWidget(apnNameEdit, 0, 1);
    apnGrid->addWidget(new QLabel(QStringLiteral("APN密码:"), apnGroup), 1, 0);
    apnPasswordEdit = new QLineEdit(apnGroup);
    ui::MaskWithStars(apnPasswordEdit);
    apnGrid->addWidget(apnPasswordEdit, 1, 1);
    apnGrid->setRowStretch(2, 1);
    shared->addWidget(apnGroup);

    gpsGroup = new QGroupBox(QStringLiteral("GPS设置"), this);
    gpsGroup->setCheckable(true);
    gpsGroup->setChecked(false);
    auto *gpsGrid = new QGridLayout(gpsGroup);
    gpsGrid->addWidget(new QLabel(QStringLiteral("服务器地址:"), gpsGroup), 0, 0);
    gpsAddressEdit = new QLineEdit(gpsGroup);
    gpsGrid->addWidget(gpsAddressEdit, 0, 1);
    gpsGrid->addWidget(new QLabel(QStringLiteral("服务器端口:"), gpsGroup), 1, 0);
    gpsPortEdit = new QLineEdit(gpsGroup);
    gpsGrid->addWidget(gpsPortEdit, 1, 1);
    gpsGrid->addWidget(new QLabel(QStringLiteral("终端手机号、ID取自CSV"), gpsGroup), 2, 0, 1, 2);
    shared->addWidget(gpsGroup);

    ui::NameControls({{mainGroup, "mainGroup"},
                      {apnGroup, "apnGroup"},
                      {gpsGroup, "gpsGroup"},
                      {phoneOnButton, "phoneOnButton"},
                      {phoneOffButton, "phoneOffButton"},
                      {apnNameEdit, "apnNameEdit"},
                      {apnPasswordEdit, "apnPasswordEdit"},
                      {gpsAddressEdit, "gpsAddressEdit"},
                      {gpsPortEdit, "gpsPortEdit"}});
    for (size_t k = 0; k < ipEdits.size(); ++k)
        ipEdits[k]->setObjectName(QStringLiteral("ipEdit%1").arg(k));

    // Connected only after the starting values are set, so building the form emits no changed().
    for (QGroupBox *group : {mainGroup, apnGroup, gpsGroup})
        connect(group, &QGroupBox::toggled, this, &SharedSettingsForm::changed);
    for (QLineEdit *field :
         {ipEdits[0], ipEdits[1], ipEdits[2], ipEdits[3], apnNameEdit, apnPasswordEdit, gpsAddressEdit, gpsPortEdit})
        connect(field, &QLineEdit::textChanged, this, &SharedSettingsForm::changed);
    // One button is enough: the pair is exclusive, so choosing either one toggles phoneOnButton.
    connect(phoneOnButton, &QRadioButton::toggled, this, &SharedSettingsForm::changed);
}

void SharedSettingsForm::bindKeys()
{
    // The control that follows each octet: field 0 leads to field 1, and field 3 leads on to
    // phoneOnButton. It must stay in step with ipEdits, as the loop pairs them by index.
    const std::array<QWidget *, 4> after{ipEdits[1], ipEdits[2], ipEdits[3], phoneOnButton};
    for (size_t k = 0; k < 4; ++k) {
        QLineEdit *field = ipEdits[k];
        QWidget *next = after[k];
        ui::BindKeyPress(field, [field, next](QChar &key) { ui::ApplyKeyRule(field, rules::Octet, next, key); });
        ui::BindKeyUp(field, [this, field, next] { ui::OctetKeyUp(field, next, prompter_); });
    }
    ui::BindKeyPress(apnNameEdit,
                     [this](QChar &key) { ui::ApplyKeyRule(apnNameEdit, rules::ApnName, apnPasswordEdit, key); });
    // The last field of a group passes nullptr, as no field follows it there.
    ui::BindKeyPress(apnPasswordEdit,
                     [this](QChar &key) { ui::ApplyKeyRule(apnPasswordEdit, rules::ApnPassword, nullptr, key); });
    ui::BindKeyPress(gpsAddressEdit,
                     [this](QChar &key) { ui::ApplyKeyRule(gpsAddressEdit, rules::GpsAddress, gpsPortEdit, key); });
    ui::BindKeyPress(gpsPortEdit,
                     [this](QChar &key) { ui::ApplyKeyRule(gpsPortEdit, rules::GpsPort, nullptr, key); });
}

FleetProfile SharedSettingsForm::profile() const
{
    // A part whose group is unticked stays unset, even if its fields still hold text. The texts
    // are taken as they stand; nothing is validated here.
    FleetProfile p;
    if (mainGroup->isChecked())
        p.main = FleetMainProfile{{ipEdits[0]->text(), ipEdits[1]->text(), ipEdits[2]->text(), ipEdits[3]->text()},
                                  phoneOnButton->isChecked()};
    if (apnGroup->isChecked()) {
        // The password text is always filled in; the file reference is added only while the field
        // matches what was loaded. If the file gave "abc", typing "abcd" drops the reference, and
        // going back to "abc" restores it.
        p.apn = ApnSettings{apnNameEdit->text(), apnPasswordEdit->text()};
        // A password typed over the one from the file is the operator's, and is saved as typed.
        if (!apnPasswordFile_.isEmpty() && apnPasswordEdit->text() == apnPasswordFromFile_)
            p.apnPasswordFile = apnPasswordFile_;
    }
    if (gpsGroup->isChecked())
        p.gps = FleetGpsProfile{gpsAddressEdit->text(), gpsPortEdit->text()};
    return p;
}

void SharedSettingsForm::showProfile(const FleetProfile &p)
{
    // Setters that alter a control emit changed() at once, before the later controls are filled.
    // Without a main part the octets and the phone choice keep their previous values, while a
    // missing APN or GPS part empties its fields.
    mainGroup->setChecked(p.main.has_value());
    if (p.main) {
        for (size_t k = 0; k < 4; ++k)
            ipEdits[k]->setText(p.main->ip[k]);
        (p.main->phoneOn ? phoneOnButton : phoneOffButton)->setChecked(true);
    }
    apnGroup->setChecked(p.apn.has_value());
    apnNameEdit->setText(p.apn ? p.apn->name : QString());
    apnPasswordEdit->setText(p.apn ? p.apn->password : QString());
    // A file reference counts only together with an APN part; showing a profile without one
    // forgets the earlier file.
    apnPasswordFile_ = p.apn ? p.apnPasswordFile : QString();
    // Read back from the field, not from p, so that profile() compares the field with its own
    // earlier content.
    apnPasswordFromFile_ = apnPasswordFile_.isEmpty() ? QString() : apnPasswordEdit->text();
    gpsGroup->setChecked(p.gps.has_value());
    gpsAddressEdit->setText(p.gps ? p.gps->address : QString());
    gpsPortEdit->setText(p.gps ? p.gps->port : QString());
}

} // namespace xiema
