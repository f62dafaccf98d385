#pragma once
// The main settings: server IP, account, password, phone switch and dealer password at 10h..4Fh.
#include "radio/transaction.h"

#include <array>
#include <optional>

namespace xiema {

struct MainSettings {
    std::array<QString, 4> ip;
    QString account;
    QString password;
    bool phoneOn = false;
    QString dealerPassword; // logs in; the expected stored one unless a new one is set
    bool setNewDealerPassword = false;
    QString newDealerPassword;
};

// What a read found; an empty text is an empty field. No phone value keeps the switch as it is.
struct ReadMainSettingsResult {
    std::array<QString, 4> ip;
    QString account;
    QString password;
    std::optional<bool> phoneOn;
    QString dealerPassword;
};

// The main window as the main settings operations see it; fields are read when a step needs them.
class MainSettingsView {
public:
    virtual ~MainSettingsView() = default;
    virtual QString Port() const = 0;
    virtual MainSettings Fields() const = 0;
    virtual void Show(const ReadMainSettingsResult &settings) = 0;
    virtual void SetProgressMax(int max) = 0;
    virtual void SetProgress(int progress) = 0;
    // Whether the radio now keeps the new dealer password (it acknowledged it, or its read-back
    // shows it): it then answers only to that one.
    virtual void NewDealerPasswordHeld(bool held) { (void)held; }
};

// The button and message box of the window that runs an operation.
struct OperationUi {
    std::function<void(bool enabled)> setButtonEnabled;
    std::function<void()> focusButton;
    MessageSink show;
    // The line naming a port's cause, shown under a port's message; empty for none.
    std::function<Message(PortCause)> causeLine;
};

bool CheckMainSettings(const QString &replyText, const MainSettings &fields);
ReadMainSettingsResult DecodeMainSettings(const QString &replyText);
void ShowMainSettings(MainSettingsView &view, const QString &replyText);

// The 49 data bytes of the main settings frame, or a message naming the field that does not fit.
std::optional<QByteArray> MainBlockData(const MainSettings &fields, Message *problem = nullptr);
Message ValidateMainSettings(const MainSettings &fields);
// The same for a radio's own account and password alone, where the rest is known to be sound (a
// fleet's rows share it): the first of them that is wrong.
Message ValidateMainAccount(const QString &account, const QString &password);

Operation MainWriteOperation(MainSettingsView &view, const OperationUi &ui);
Operation MainReadOperation(MainSettingsView &view, const OperationUi &ui);

} // namespace xiema
