/*
 * Turns an argument list into one command run and an exit code. RunCli parses with a single option
 * table, lets AnswerBeforeCommand settle what needs no command, looks the command up, checks its
 * argument count, and then calls it directly or through RunWithRadio, which first puts a port and
 * a dealer password into the session. One Context, living as long as the RunCli call, carries
 * parser, streams, session and record keeper between these steps. Checks that need only the
 * arguments come first, so a usage error never leads to a password prompt.
 */
#include "cli/cli.h"

#include "cli/batch_status.h"
#include "cli/cli_internal.h"
#include "cli/terminal.h"
#include "radio/key_rules.h"
#include "radio/messages.h"
#include "link/ports.h"
#include "records/record_keeper.h"
#include "shared_store/server_address.h"
#include "radio/settings.h"
#include "version.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>

namespace xiema::cli {

namespace {

// Built once, on the first call. An entry with a third string takes a value; one without it is a
// plain flag. The single list serves every command, so an option parses whichever command it is
// given with, and the prefix in its description says whose it is.
const QList<QCommandLineOption> &Options()
{
    static const QList<QCommandLineOption> options{
        {"port", "Serial port (as `xiema-cli ports` lists it). Needed when more than one port is present.", "port"},
        {"json", "Print the result as JSON on stdout."},
        {DealerSecret.fileOption, "File whose first line is the dealer password.", "file"},
        {"ask", "Ask for the dealer password even when a setting or variable gives one."},
        {"fast", "End each wait after a frame as soon as the radio's reply is in ([link] waits=reply in xiema.ini); "
                 "a radio that does not keep up gets the fixed waits."},
        {"ip", "Server IP address, four parts: 10.0.0.1.", "address"},
        {"account", "Account.", "account"},
        {AccountSecret.fileOption, "File whose first line is the account password.", "file"},
        {"phone", "Telephone switch: on (开) or off (关). Default off.", "on|off"},
        {"set-dealer-password", "write-main: also store a new dealer password."},
        {NewDealerSecret.fileOption, "File whose first line is the new dealer password.", "file"},
        {"apn-name", "APN name.", "name"},
        {ApnSecret.fileOption, "File whose first line is the APN password.", "file"},
        {"address", "GPS server address.", "address"},
        {"server-port", "GPS server port.", "port"},
        {"phone-number", "Terminal phone number (1 to 12 digits).", "digits"},
        {"terminal-id", "Terminal ID (1 to 7 characters).", "id"},
        {"out", "dump: the JSON file to write.", "file"},
        {"in", "restore: the JSON file to read.", "file"},
        {"report", "batch: the report CSV (appended; rows it lists as done are skipped); check: the report "
                   "a batch would keep (default: beside the rows, NAME-报告.csv).", "file"},
        {"ports", "batch: the ports to program on at once, comma-separated: one lane each.", "ports"},
        {"auto", "batch: start each radio when it appears on a free port (port plugged in, or a radio answering), "
                 "and wait for it to go before the next."},
        {"retry-unfinished", "batch: write again the rows an earlier run left \"writing\" in the report, once "
                             "the radios it was writing have been checked; and a row on a radio that holds part "
                             "of it."},
        {"shared-job", "batch: share the job with other benches through the server of [records] database= in "
                       "xiema.ini: each row is claimed there before its radio is written.", "name"},
        {"release", "jobs: release this held row (its key, account or terminal ID) as its radio on --port decides.", "row"},
        {"scan", "batch: every radio needs its own number (机身号) scanned or typed as its line before it is "
                 "written."},
        {"serial", "records: only the radio of this number (机身号); verify: find the radio's record by it.", "number"},
        {"id", "records: only this terminal ID.", "id"},
        {"since", "records: from this date (2026-12-16) or moment (2026-12-16T08:30), local time.", "date"},
        {"until", "records: up to this date (the whole day) or moment, local time.", "date"},
        {"failed", "records: only operations that failed."},
        {"limit", "records: at most this many, newest first (default 100; 0 for all).", "n"},
        {"csv", "records: print CSV (UTF-8 with BOM, for spreadsheets)."},
        {"pdf", "handover: the delivery list (交付清单) to write, a PDF.", "file"},
        {"labels", "handover: the labels (标签) to write, a PDF of one label per radio done.", "file"},
        {"label-size", "handover: the labels' size in millimetres: 40x30, 50x30 (default), 60x40, or WxH.", "WxH"},
        {"order", "handover: the order's name on the delivery list (default: the report's name without "
                  "-报告).", "name"},
        {"help", "Show this help."},
        {"version", "Show the version."},
    };
    return options;
}

// Passwords given as arguments would be readable by every user of the machine.
std::optional<QString> PasswordArgument(const QStringList &arguments)
{
    // Anchored at both ends, so only the bare option or its "=value" form matches: --pw, -password
    // and --apn-password=x are caught, while --apn-password-file and --set-dealer-password pass. A
    // new password option needs its prefix added here.
    static const QRegularExpression pattern(
        QStringLiteral("^--?(dealer-|account-|apn-|new-dealer-|old-|user-)?(password|passwd|pw)(=.*)?$"));
    for (const QString &a : arguments) {
        // Only the part before the equals sign is returned, so the error message does not repeat
        // the password: --pw=abc is named as --pw.
        if (pattern.match(a).hasMatch())
            return a.section('=', 0, 0);
    }
    return std::nullopt;
}

// Finding no port is still a success: text mode prints nothing and JSON mode prints an empty list.
int CommandPorts(Context &c)
{
    QStringList ports;
    ListSerialPorts(ports);
    if (c.json)
        c.io.out << QJsonDocument(QJsonObject{{"ports", QJsonArray::fromStringList(ports)}}).toJson(QJsonDocument::Compact)
                 << '\n';
    else
        for (const QString &p : ports)
            c.io.out << p << '\n';
    return ExitOk;
}

// The port named, or the only one there is.
std::optional<QString> ChoosePort(Context &c)
{
    // A named port is taken as given, without looking for it in the listing.
    if (c.options.isSet("port"))
        return c.options.value("port");
    QStringList ports;
    ListSerialPorts(ports);
    // With several ports nothing is guessed, because a write to the wrong radio would change its
    // settings.
    if (ports.size() == 1)
        return ports.first();
    // The problem is reported here, so a caller that gets an empty result only has to return
    // ExitInputError.
    c.inputError(ports.isEmpty() ? QStringLiteral("没有串口 (no serial port found)")
                                 : QStringLiteral("请用 --port 选择串口 (several ports: choose one with --port): ")
                                       + ports.join(", "));
    return std::nullopt;
}

// What the parser found wrong, on one line: Qt's own text ends in a period and names an unknown
// option without its dashes.
QString ParseErrorText(const QCommandLineParser &parser)
{
    // Unknown options are looked at first; the parser's own text serves for other errors, such as
    // a missing value.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QStringList named;
        // Puts back the dashes as typed: x becomes -x and foo becomes --foo. Qt splits letters
        // after a single dash into separate short options, so -xy is named as -x, -y.
        for (const QString &name : unknown)
            named << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        // Both values go into one arg call, so a percent sign and digit inside an option name are
        // not taken for a placeholder.
        return QStringLiteral("未知选项 (unknown option%1) %2; see --help")
            .arg(unknown.size() > 1 ? QStringLiteral("s") : QString(), named.join(QStringLiteral(", ")));
    }
    QString text = parser.errorText().trimmed();
    // The closing period would otherwise stand in front of the semicolon added below.
    while (text.endsWith(u'.'))
        text.chop(1);
    return text + QStringLiteral("; see --help");
}

// Every operation that reaches a radio leaves a record; when the store cannot take it the
// operator hears once where it waits. The output's stream belongs to the main thread: a lane's
// thread writes the line to the standard error itself.
void PrepareRecords(Context &c)
{
    // This call makes the keeper when the caller gave none, and later calls return the same one,
    // so RunWithRadio can disconnect from the object connected to here.
    RecordKeeper &keeper = c.records();
    keeper.openStoreAhead();
    keeper.setSource(QStringLiteral("cli"));
    // Taken before any operation runs: the handler compares against it to tell whether it may use
    // the stream.
    const QThread *main = QThread::currentThread();
    // Without a context object: told on the thread that recorded.
    QObject::connect(&keeper, &RecordKeeper::trouble, [&c, main](const RecordTrouble &trouble) {
        const QString line = QStringLiteral("xiema-cli: ") + TroubleText(trouble);
        if (QThread::currentThread() == main)
            c.io.err << line << Qt::endl;
        else
            WriteErrorLine(line);
    });
    // Goes to the error stream, so stdout stays pure JSON with --json.
    if (const Message notice = ServerNoticeOnce(c.configuration.server); !notice.isEmpty())
        c.io.err << QStringLiteral("xiema-cli: ") << Said(notice) << Qt::endl;
}

} // namespace

// Tries the file option, then the environment variable, then the prompt, and stops at the first
// that is given. A file that was named but cannot be read is a failure, not a reason to try the
// next source, so a mistyped path cannot silently bring in another password.
Result<QString, QString> Context::secret(const SecretSource &source)
{
    if (options.isSet(source.fileOption)) {
        auto value = ReadSecretFile(options.value(source.fileOption));
        if (!value)
            return Failure{QStringLiteral("无法读取%1的文件 (cannot read the %2 file): %3")
                               .arg(source.what.zh, source.named(), value.why())};
        return value;
    }
    // A variable that is set but empty counts as given, and its empty value is returned without a
    // prompt.
    if (qEnvironmentVariableIsSet(source.envVariable.toLatin1().constData()))
        return qEnvironmentVariable(source.envVariable.toLatin1().constData());
    // The prompt may be absent, and it may return nothing; both cases end in the failure below,
    // which lists the ways to give the secret.
    if (io.prompt) {
        if (auto value = io.prompt(source.named()))
            return *value;
    }
    return Failure{
        QStringLiteral("缺少%1 (no %2): give it with --%3 FILE, the variable %4, or at the prompt on a terminal")
            .arg(source.what.zh, source.named(), source.fileOption, source.envVariable)};
}

// Returns the exit code so that callers can report and leave in one statement. It depends only on
// the json flag and the streams, not on parsed options, and therefore also works for errors found
// before or during parsing.
int Context::inputError(const QString &message)
{
    if (json)
        io.out << QJsonDocument(QJsonObject{{"ok", false}, {"outcome", "input-error"}, {"exitCode", ExitInputError},
                                            {"messages", QJsonArray{message}}})
                      .toJson(QJsonDocument::Compact)
               << '\n';
    else
        io.err << "xiema-cli: " << message << '\n';
    return ExitInputError;
}

// Same shape as inputError, but with ExitOther, so a script can tell a file problem from a wrong
// argument.
int Context::fileError(const QString &message)
{
    if (json)
        io.out << QJsonDocument(QJsonObject{{"ok", false}, {"outcome", "file-error"}, {"exitCode", ExitOther},
                                            {"messages", QJsonArray{message}}})
                      .toJson(QJsonDocument::Compact)
               << '\n';
    else
        io.err << "xiema-cli: " << message << '\n';
    return ExitOther;
}

// A keeper handed in by the caller comes first and stays the caller's; otherwise one is made on
// the first call and owned by the context. Commands that never ask for records never make one.
RecordKeeper &Context::records()
{
    if (givenKeeper)
        return *givenKeeper;
    if (!keeper)
        keeper = MakeRecordKeeper(configuration.records, configuration.server, configuration.bench);
    return *keeper;
}

// The flag can only switch to waiting for the reply; without it the settings decide.
WaitMode Context::waits() const
{
    return options.isSet(QStringLiteral("fast")) ? WaitMode::Reply : ConfiguredWaits(configuration.settings);
}

void Context::note(const QString &line)
{
    // The status line sits below the printed lines, so it is taken away first and drawn again
    // last. The flush between the two puts the new line on the terminal before the status returns.
    if (status)
        status->hide();
    (json ? io.err : io.out) << line << '\n';
    (json ? io.err : io.out).flush();
    if (status)
        status->show();
}

// Written by hand, apart from Options(), FindCommand's table and the ExitCode values, so a change
// to one of those has to be repeated here. --help sends it to stdout; a call without a command
// sends it to the error stream.
QString UsageText()
{
    return QStringLiteral(
        "Usage: xiema-cli COMMAND [options]\n"
        "\n"
        "Programs CDMA push-to-talk radios over a serial cable, with the same checks, frames and\n"
        "retries as the xiema windows.\n"
        "\n"
        "Commands:\n"
        "  ports                         list the serial ports (virtual radios included)\n"
        "  read-main                     read server IP, account, phone switch\n"
        "  write-main --ip A.B.C.D --account NAME [--phone on|off] [--set-dealer-password]\n"
        "                                write the main settings and verify them\n"
        "  change-password               change the dealer password (new one: see Passwords)\n"
        "  read-apn | write-apn --apn-name NAME\n"
        "  read-gps | write-gps --address HOST --server-port N --phone-number DIGITS --terminal-id ID\n"
        "  dump --out FILE.json          read every setting of a radio into a backup file (mode 0600:\n"
        "                                it holds the radio's passwords)\n"
        "  restore --in FILE.json        write a backup into a radio, each part verified\n"
        "  batch PROFILE.ini ROWS.csv --report REPORT.csv [--ports P1,P2,...] [--auto]\n"
        "                                program one radio per row, several ports at once; each\n"
        "                                Enter (or line of input) starts a radio on a free port, or\n"
        "                                with --auto each radio connected starts (see man xiema-cli)\n"
        "        [--shared-job NAME]     share the rows with other benches: each row is claimed on\n"
        "                                the server of [records] database= before it is written\n"
        "        [--scan]                each line is the next radio's number (机身号), as a barcode\n"
        "                                scanner types it; --scan makes a number needed for every radio\n"
        "  check PROFILE.ini ROWS.csv [--report REPORT.csv] [--json]\n"
        "                                check a plan without a port or a radio: the sheet or\n"
        "                                separator read, the radios as they will be written (never a\n"
        "                                password), the notes and every problem; exit 0 when sound,\n"
        "                                2 when refused\n"
        "  jobs NAME                     list the rows of a shared job held by a bench (being\n"
        "                                written, or left by a bench that died or failed)\n"
        "  jobs NAME --release ROW PROFILE.ini ROWS.csv [--port P]\n"
        "                                release a held row as its radio on the port decides: holding\n"
        "                                the row whole, the row is done; holding none or part of it,\n"
        "                                the row is free again (what it holds is said and recorded)\n"
        "  verify [--serial N]           read the radio on the port and compare it with its record\n"
        "                                (by its number, else by its account): exit 0 when it holds\n"
        "                                all of it, 5 when it differs, 6 when no record matches\n"
        "  records [--account A] [--id N] [--serial N] [--since DATE] [--until DATE] [--failed] [--limit N]\n"
        "          [--json|--csv]        the programming records of this machine's user, newest first:\n"
        "                                which radio got what, when, from which bench; local times\n"
        "  handover REPORT.csv [--pdf LIST.pdf] [--labels LABELS.pdf] [--label-size 40x30|50x30|60x40|WxH]\n"
        "          [--order NAME]        the documents an order is handed over with, from its report:\n"
        "                                the delivery list (交付清单, A4) of every radio done, and a\n"
        "                                label (标签) for each with its account as a QR code\n"
        "\n"
        "Options:\n"
        "  --port PORT     serial port; may be left out when exactly one is present\n"
        "  --json          print results as JSON on stdout\n"
        "  --ask           ask for the dealer password even when a setting gives one\n"
        "  --fast          end each wait as soon as the radio's reply is in, not after the fixed\n"
        "                  wait (measured on the virtual radio only; [link] waits=reply does the\n"
        "                  same for every command)\n"
        "  --help          show this help\n"
        "  --version       show the version\n"
        "\n"
        "Passwords are never taken from the command line (every user can read it). Each comes from\n"
        "a file option, an environment variable, or a prompt without echo:\n"
        "  dealer password       --dealer-password-file F      XIEMA_DEALER_PASSWORD\n"
        "                        (else the DefaultDealerPassword setting, else the prompt)\n"
        "  new dealer password   --new-dealer-password-file F  XIEMA_NEW_DEALER_PASSWORD\n"
        "  account password      --account-password-file F     XIEMA_ACCOUNT_PASSWORD\n"
        "  APN password          --apn-password-file F         XIEMA_APN_PASSWORD\n"
        "\n"
        "Exit codes:\n"
        "  0  success\n"
        "  1  a file could not be read or written; batch: the report is used by another batch, or\n"
        "     could not be written; batch, jobs: the shared job's server cannot be reached\n"
        "  2  input error: usage, a missing or unfit field, a password on the command line\n"
        "  3  port unavailable: no access, held by another program, missing, not a serial port,\n"
        "     or gone during the operation (the message says which)\n"
        "  4  login refused: no radio answered, or the dealer password is wrong\n"
        "  5  verification failed: not acknowledged, or the read-back differs; batch: a radio failed\n"
        "     or rows were left unprogrammed\n");
}

namespace {

// A command: the positional arguments after it, and whether it talks to a radio.
struct CommandEntry {
    int (*run)(Context &);
    // Counted without the command's own name: batch has 2, its profile and its rows.
    // ArgumentsUnfit refuses more as well as fewer.
    int arguments;
    // When true, RunWithRadio prepares port, password and records before run is called; when
    // false, run gets a session with none of them filled in.
    bool needsRadio;
};

// Names match exactly, with no abbreviations and no other letter case; an unknown name gives an
// empty result. The jobs entry describes the plain listing, and RunCli swaps in another one for
// --release.
std::optional<CommandEntry> FindCommand(const QString &command)
{
    static const QMap<QString, CommandEntry> commands{
        {"ports", {CommandPorts, 0, false}},
        {"read-main", {CommandReadMain, 0, true}},
        {"write-main", {CommandWriteMain, 0, true}},
        {"change-password", {CommandChangePassword, 0, true}},
        {"read-apn", {CommandReadApn, 0, true}},
        {"write-apn", {CommandWriteApn, 0, true}},
        {"read-gps", {CommandReadGps, 0, true}},
        {"write-gps", {CommandWriteGps, 0, true}},
        {"dump", {CommandDump, 0, true}},
        {"restore", {CommandRestore, 0, true}},
        {"batch", {CommandBatch, 2, true}},
        {"jobs", {CommandJobs, 1, false}},
        {"records", {CommandRecords, 0, false}},
        {"verify", {CommandVerify, 0, true}},
        {"check", {CommandCheck, 2, false}},
        {"handover", {CommandHandover, 1, false}},
    };
    const auto listed = commands.find(command);
    if (listed == commands.end())
        return std::nullopt;
    return *listed;
}

// Everything answered before a command is looked for: a password on the command line, options
// that do not parse, --help, --version, and no command at all.
std::optional<int> AnswerBeforeCommand(Context &c, const QStringList &arguments)
{
    // Must come before parsing: the parser would call --password merely an unknown option, and the
    // operator would not learn where passwords belong.
    if (const auto option = PasswordArgument(arguments)) {
        return c.inputError(*option
                            + QStringLiteral(": 密码不能写在命令行上 (passwords are never taken from the command line, "
                                             "where every user of the machine can read them). Use a "
                                             "--...-password-file FILE option, an XIEMA_..._PASSWORD environment "
                                             "variable, or the prompt; see --help."));
    }
    // Qt skips the first element as the program's name, which the arguments do not include, so one
    // is put in front. parse() is used rather than process(), which would print its own message
    // and end the whole process on an error.
    if (!c.options.parse(QStringList{"xiema-cli"} + arguments))
        return c.inputError(ParseErrorText(c.options));
    // Looked at before the positional arguments, so help works without a command, and also beside
    // one, which is then not run.
    if (c.options.isSet("help")) {
        c.io.out << UsageText();
        return ExitOk;
    }
    if (c.options.isSet("version")) {
        c.io.out << "xiema-cli " << XIEMA_VERSION << '\n';
        return ExitOk;
    }
    // The full usage text is not JSON, so JSON mode gets a short error object; the exit code is
    // the same either way.
    if (c.options.positionalArguments().isEmpty()) {
        if (c.json)
            return c.inputError(QStringLiteral("no command; see --help"));
        c.io.err << UsageText();
        return ExitInputError;
    }
    return std::nullopt;
}

// The usage error of a command given too many or too few arguments, told before any port is
// looked for.
std::optional<int> ArgumentsUnfit(Context &c, const QString &command, const CommandEntry &entry, bool release)
{
    // The first entry is the command's name, hence the minus one in the tests below.
    // AnswerBeforeCommand has already returned when the list is empty.
    const QStringList positional = c.options.positionalArguments();
    // A release needs exactly its three arguments, and too many or too few get the same usage
    // line, so this stands before the general tests.
    if (release && positional.size() - 1 != entry.arguments)
        return c.inputError(JobsReleaseUsage());
    // Names just the surplus: for "check a b c d" with two arguments allowed, mid(3) leaves "c d".
    if (positional.size() - 1 > entry.arguments)
        return c.inputError(QStringLiteral("多余的参数 (unexpected argument) \"%1\"; see --help")
                                .arg(positional.mid(1 + entry.arguments).join(' ')));
    // A batch without its files or report is told what it needs.
    if (command == QLatin1String("batch")
        && (positional.size() - 1 != entry.arguments || c.options.value("report").isEmpty()))
        return c.inputError(BatchUsage());
    // Too many were refused above, so a difference here means too few.
    if (command == QLatin1String("handover") && positional.size() - 1 != entry.arguments)
        return c.inputError(HandoverUsage());
    if (command == QLatin1String("check") && positional.size() - 1 != entry.arguments)
        return c.inputError(CheckUsage());
    // batch, handover and check have returned their own usage by now, so what arrives here is jobs
    // without a name.
    if (positional.size() - 1 < entry.arguments)
        return c.inputError(QStringLiteral("%1 缺少参数 (%1 needs more arguments); see --help").arg(command));
    return std::nullopt;
}

// A command that talks to a radio: its port and the dealer password first, and its records.
int RunWithRadio(Context &c, const QString &command, const CommandEntry &entry)
{
    // A batch over several ports names them all; the first stands for the session.
    const auto port = command == "batch" && c.options.isSet("ports")
                          ? std::optional<QString>(c.options.value("ports").section(u',', 0, 0).trimmed())
                          : ChoosePort(c);
    // ChoosePort has already told the operator why.
    if (!port)
        return ExitInputError;
    c.session.port = *port;
    const QString dealerDefault = DefaultDealerPassword(c.configuration.settings);
    // The settings' default is used when it is not empty and neither the file option, the variable
    // nor --ask is present. In the other cases secret() decides, so a file or variable wins over
    // the settings.
    const bool asked = c.options.isSet(DealerSecret.fileOption) || qEnvironmentVariableIsSet("XIEMA_DEALER_PASSWORD")
                       || c.options.isSet("ask") || dealerDefault.isEmpty();
    const Result<QString, QString> dealer = asked ? c.secret(DealerSecret) : Result<QString, QString>(dealerDefault);
    if (!dealer)
        return c.inputError(dealer.why());
    c.session.dealerPassword = *dealer;
    // Comes after the port and password are settled, so a run refused for either makes no keeper.
    PrepareRecords(c);
    const int code = entry.run(c);
    // The handler holds a reference to this context, while a keeper given by the caller lives on
    // after it; left connected, later trouble would reach a dead object. The two null arguments
    // drop every connection to this signal, including any the caller made.
    QObject::disconnect(&c.records(), &RecordKeeper::trouble, nullptr, nullptr);
    return code;
}

} // namespace

// Expects the arguments without the program's name. The context only refers to io, the
// configuration and the parser, so these must outlive the command; a null records pointer means
// the command makes its own keeper when needed.
int RunCli(const QStringList &arguments, Io &io, const Configuration &configuration, RecordKeeper *records)
{
    QCommandLineParser parser;
    // Lets options follow the command, as in "read-main --port P".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOptions(Options());
    // With --json every outcome is one JSON object, a usage error as much as a radio's answer.
    Context c{io, parser, configuration, arguments.contains(QStringLiteral("--json")), {}, {}, {}, nullptr, nullptr, records};
    if (const auto answered = AnswerBeforeCommand(c, arguments))
        return *answered;
    // first() needs a non-empty list, which AnswerBeforeCommand has ensured.
    const QString command = parser.positionalArguments().first();
    const auto listed = FindCommand(command);
    if (!listed)
        return c.inputError(QStringLiteral("未知命令 (unknown command) \"%1\"; see --help").arg(command));
    // A release is decided by the radio on a cable: it reads that radio against the row's plan.
    const bool release = command == QLatin1String("jobs") && parser.isSet("release");
    // With --release the listing's entry of one argument and no radio gives way to three arguments
    // and a radio: job name, profile and rows. The held row is the option's value and is not
    // counted.
    const CommandEntry entry = release ? CommandEntry{CommandJobs, 3, true} : *listed;
    // Checked with the replaced entry, and before RunWithRadio, so a wrong count is told without
    // asking for a password.
    if (const auto unfit = ArgumentsUnfit(c, command, entry, release))
        return *unfit;
    return entry.needsRadio ? RunWithRadio(c, command, entry) : entry.run(c);
}

} // namespace xiema::cli
