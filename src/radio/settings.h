#pragma once
// The settings files' values as the program read them at its start: the dealer password the
// windows and the command line start with, the waits; and what the windows remember for the user
// between runs.
#include "radio/radio_link.h"

#include <QHash>
#include <QString>

namespace xiema {

// The values of the settings files by key ("records/bench"), each from the first file that has it.
class SettingsValues {
public:
    SettingsValues() = default;
    explicit SettingsValues(QHash<QString, QString> values) : values_(std::move(values)) {}
    // Empty when no file has the key.
    QString value(const QString &key) const { return values_.value(key); }
    bool contains(const QString &key) const { return values_.contains(key); }
    void set(const QString &key, const QString &value) { values_.insert(key, value); }

private:
    QHash<QString, QString> values_;
};

// The dealer password the main window starts with; empty when no settings file names one.
QString DefaultDealerPassword(const SettingsValues &settings);

// The waits after each frame: [link] waits=reply ends each once the radio's reply is in; fixed
// (the default, and any other value) keeps the whole fixed waits.
WaitMode ConfiguredWaits(const SettingsValues &settings);

// What the windows remember between runs (the port last picked, the folder of the last file), in
// the user's own state file, never in a shipped settings file. Without a file nothing is kept.
class RememberedState {
public:
    RememberedState() = default;
    explicit RememberedState(QString file) : file_(std::move(file)) {}
    QString value(const QString &key) const;
    void remember(const QString &key, const QString &value) const;
    const QString &file() const { return file_; }

private:
    QString file_;
};

} // namespace xiema
