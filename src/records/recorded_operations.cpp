#include "records/recorded_operations.h"

#include "records/operation_records.h"
#include "records/record_keeper.h"

#include <functional>
#include <memory>

namespace xiema {

namespace {

Operation Recorded(Operation op, RecordKeeper &records, std::function<RadioRecord(const TransactionResult &)> build)
{
    op.outcomeReached
        = [&records, build = std::move(build)](const TransactionResult &result) { records.record(build(result)); };
    return op;
}

// The view a main read runs on, passing everything to the caller's and keeping what the read
// showed: the read's record holds the phone switch as read, which the fields cannot tell.
class SeenMainRead : public MainSettingsView {
public:
    explicit SeenMainRead(MainSettingsView &view) : view_(view) {}
    QString Port() const override { return view_.Port(); }
    MainSettings Fields() const override { return view_.Fields(); }
    void Show(const ReadMainSettingsResult &settings) override
    {
        shown = settings;
        view_.Show(settings);
    }
    void SetProgressMax(int max) override { view_.SetProgressMax(max); }
    void SetProgress(int progress) override { view_.SetProgress(progress); }
    void NewDealerPasswordHeld(bool held) override { view_.NewDealerPasswordHeld(held); }

    ReadMainSettingsResult shown;

private:
    MainSettingsView &view_;
};

// The runner, noting in `step` the name of each step it runs.
OperationRunner NotingStep(const OperationRunner &run, QString &step)
{
    return [run, &step](const Operation &op, const QString &what) {
        step = what;
        return run(op, what);
    };
}

} // namespace

Operation RecordedMainWrite(MainSettingsView &view, const OperationUi &ui, RecordKeeper &records)
{
    return Recorded(MainWriteOperation(view, ui), records, [&view, port = view.Port()](const TransactionResult &r) {
        return MainWriteRecord(port, view.Fields(), r);
    });
}

Operation RecordedMainRead(MainSettingsView &view, const OperationUi &ui, RecordKeeper &records)
{
    // The operation's steps reach the seen view by reference: its record maker, which every copy
    // of the operation carries, keeps it alive.
    auto seen = std::make_shared<SeenMainRead>(view);
    return Recorded(MainReadOperation(*seen, ui), records, [seen, port = view.Port()](const TransactionResult &r) {
        return MainReadRecord(port, seen->shown, r);
    });
}

Operation RecordedDealerPasswordChange(DealerPasswordView &view, const OperationUi &ui, RecordKeeper &records)
{
    return Recorded(DealerPasswordOperation(view, ui), records,
                    [port = view.Port()](const TransactionResult &r) { return DealerPasswordRecord(port, r); });
}

Operation RecordedApnWrite(ApnView &view, const OperationUi &ui, RecordKeeper &records)
{
    return Recorded(ApnWriteOperation(view, ui), records, [&view, port = view.Port()](const TransactionResult &r) {
        return ApnWriteRecord(port, view.Fields(), r);
    });
}

Operation RecordedApnRead(ApnView &view, const OperationUi &ui, RecordKeeper &records)
{
    return Recorded(ApnReadOperation(view, ui), records, [&view, port = view.Port()](const TransactionResult &r) {
        return ApnReadRecord(port, view.Fields(), r);
    });
}

Operation RecordedGpsWrite(GpsView &view, const OperationUi &ui, RecordKeeper &records)
{
    return Recorded(GpsWriteOperation(view, ui), records, [&view, port = view.Port()](const TransactionResult &r) {
        return GpsWriteRecord(port, view.Fields(), r);
    });
}

Operation RecordedGpsRead(GpsView &view, const OperationUi &ui, RecordKeeper &records)
{
    return Recorded(GpsReadOperation(view, ui), records, [&view, port = view.Port()](const TransactionResult &r) {
        return GpsReadRecord(port, view.Fields(), r);
    });
}

TransactionResult RecordedReadBackup(const Session &session, const OperationUi &ui, const OperationRunner &run,
                                     RadioBackup &backup, RecordKeeper &records)
{
    QString step;
    const TransactionResult result = ReadBackup(session, ui, NotingStep(run, step), backup);
    records.record(BackupRecord(session.port, backup, result, step));
    return result;
}

QList<RestorePart> RecordedRestore(const Session &session, const RadioBackup &backup, const OperationUi &ui,
                                   const OperationRunner &run, RecordKeeper &records, QString *keptDealerPassword)
{
    const QList<RestorePart> parts = RestoreBackup(session, backup, ui, run, keptDealerPassword);
    records.record(RestoreRecord(session.port, backup, parts));
    return parts;
}

} // namespace xiema
