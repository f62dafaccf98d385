#pragma once
// Passwords for the command line come from a file, an environment variable or a prompt without
// echo; never from an argument, which every user of the machine can read.
#include "message/message.h"
#include "message/result.h"

#include <QString>
#include <optional>

class QTextStream;

namespace xiema::cli {

struct SecretSource {
    Message what;        // e.g. 经销商密码, dealer password
    QString fileOption;  // e.g. "dealer-password-file"
    QString envVariable; // e.g. "XIEMA_DEALER_PASSWORD"

    // As the prompt and the messages name it: "dealer password (经销商密码)".
    QString named() const { return what.en + QStringLiteral(" (") + what.zh + u')'; }
};

inline const SecretSource DealerSecret{{"经销商密码", "dealer password"}, "dealer-password-file", "XIEMA_DEALER_PASSWORD"};
inline const SecretSource NewDealerSecret{{"经销商新密码", "new dealer password"}, "new-dealer-password-file",
                                          "XIEMA_NEW_DEALER_PASSWORD"};
inline const SecretSource AccountSecret{{"密码", "account password"}, "account-password-file", "XIEMA_ACCOUNT_PASSWORD"};
inline const SecretSource ApnSecret{{"APN密码", "APN password"}, "apn-password-file", "XIEMA_APN_PASSWORD"};

// Asks the operator; the default reads the terminal without echo. Tests replace it.
using Prompt = std::function<std::optional<QString>(const QString &question)>;
std::optional<QString> PromptWithoutEcho(const QString &question);

// The first line of the file, or why it cannot be read.
Result<QString, QString> ReadSecretFile(const QString &path);

} // namespace xiema::cli
