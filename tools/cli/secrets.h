#pragma once
// Passwords for the command line come from a file, an environment variable or a prompt without
// echo; never from an argument, which every user of the machine can read.
#include "message/result.h"

#include <QString>
#include <optional>

class QTextStream;

namespace xiema::cli {

struct SecretSource {
    QString what;        // shown in the prompt and messages, e.g. "dealer password (经销商密码)"
    QString whatZh;      // the Chinese of a message's first words, e.g. "经销商密码"
    QString fileOption;  // e.g. "dealer-password-file"
    QString envVariable; // e.g. "XIEMA_DEALER_PASSWORD"
};

inline const SecretSource DealerSecret{"dealer password (经销商密码)", "经销商密码", "dealer-password-file",
                                       "XIEMA_DEALER_PASSWORD"};
inline const SecretSource NewDealerSecret{"new dealer password (经销商新密码)", "经销商新密码", "new-dealer-password-file",
                                          "XIEMA_NEW_DEALER_PASSWORD"};
inline const SecretSource AccountSecret{"account password (密码)", "密码", "account-password-file",
                                        "XIEMA_ACCOUNT_PASSWORD"};
inline const SecretSource ApnSecret{"APN password (APN密码)", "APN密码", "apn-password-file", "XIEMA_APN_PASSWORD"};

// Asks the operator; the default reads the terminal without echo. Tests replace it.
using Prompt = std::function<std::optional<QString>(const QString &question)>;
std::optional<QString> PromptWithoutEcho(const QString &question);

// The first line of the file, or why it cannot be read.
Result<QString, QString> ReadSecretFile(const QString &path);

} // namespace xiema::cli
