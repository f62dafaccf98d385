#include "fleet/job_profile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace xiema {

namespace {

// Enough stretching that a digest taken from the server is no quick way to a short password.
constexpr int Iterations = 30000;
constexpr int SaltBytes = 16;

// PBKDF2-HMAC-SHA256, one block of 32 bytes.
QByteArray Stretched(const QString &password, const QByteArray &salt)
{
    const QByteArray key = password.toUtf8();
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key);
    mac.addData(salt + QByteArray("\0\0\0\1", 4));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < Iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int k = 0; k < out.size(); ++k)
            out[k] = char(out[k] ^ u[k]);
    }
    return out;
}

QJsonObject Digest(const QString &password)
{
    QByteArray salt(SaltBytes, '\0');
    for (char &byte : salt)
        byte = char(QRandomGenerator::system()->bounded(256));
    return {{"salt", QString::fromLatin1(salt.toBase64())},
            {"pbkdf2", QString::fromLatin1(Stretched(password, salt).toBase64())}};
}

bool Matches(const QString &password, const QJsonObject &digest)
{
    const QByteArray salt = QByteArray::fromBase64(digest.value("salt").toString().toLatin1());
    return !salt.isEmpty() && Stretched(password, salt).toBase64() == digest.value("pbkdf2").toString().toLatin1();
}

// A field of the profile: its key in the stored text, its name for the operator, its value in
// the plan (empty when the plan leaves the part out), and whether it is a password.
struct Field {
    const char *key;
    QString label;
    QString value;
    bool secret = false;
};

QList<Field> Fields(const FleetPlan &plan)
{
    const auto part = [](bool on) { return on ? QStringLiteral("写") : QStringLiteral("不写"); };
    QList<Field> fields;
    fields.append({"main", QStringLiteral("主要设置"), part(plan.main.has_value())});
    if (plan.main) {
        fields.append({"main.ip", QStringLiteral("服务器IP"),
                       QStringList(plan.main->ip.begin(), plan.main->ip.end()).join(u'.')});
        fields.append({"main.phone", QStringLiteral("电话开关"), plan.main->phoneOn ? QStringLiteral("on") : QStringLiteral("off")});
    }
    fields.append({"apn", QStringLiteral("APN设置"), part(plan.apn.has_value())});
    if (plan.apn) {
        fields.append({"apn.name", QStringLiteral("APN名称"), plan.apn->name});
        fields.append({"apn.password", QStringLiteral("APN密码"), plan.apn->password, true});
    }
    fields.append({"gps", QStringLiteral("GPS设置"), part(plan.gps.has_value())});
    if (plan.gps) {
        fields.append({"gps.address", QStringLiteral("GPS服务器地址"), plan.gps->address});
        fields.append({"gps.port", QStringLiteral("GPS服务器端口"), plan.gps->port});
    }
    return fields;
}

} // namespace

QString JobProfileText(const FleetPlan &plan)
{
    QJsonObject stored;
    for (const Field &field : Fields(plan))
        stored.insert(QLatin1String(field.key), field.secret ? QJsonValue(Digest(field.value)) : QJsonValue(field.value));
    return QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact));
}

QStringList JobProfileDifferences(const FleetPlan &plan, const QString &stored)
{
    const QJsonObject job = QJsonDocument::fromJson(stored.toUtf8()).object();
    QStringList differences;
    const QList<Field> fields = Fields(plan);
    for (const Field &field : fields) {
        const QJsonValue theirs = job.value(QLatin1String(field.key));
        if (field.secret) {
            if (!theirs.isObject() || !Matches(field.value, theirs.toObject()))
                differences << QStringLiteral("%1: 不同").arg(field.label);
        } else if (theirs.toString() != field.value) {
            differences << QStringLiteral("%1: 这台 %2, 任务 %3")
                               .arg(field.label, field.value.isEmpty() ? QStringLiteral("(空)") : field.value,
                                    theirs.toString().isEmpty() ? QStringLiteral("(空)") : theirs.toString());
        }
    }
    // A part the job writes and this bench leaves out: its fields are said by the part's line.
    return differences;
}

} // namespace xiema
