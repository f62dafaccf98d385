/*
 * Runs a sink on a second thread, fed through a ring of batches. filled_ counts the batches the
 * sink may read and free_ those the reading thread may refill, while both sides walk the ring by
 * the same running index. The sink's thread ends at the batch marked last, which finish() sends.
 */
#include "fleet/threaded_record_sink.h"

namespace xiema {

namespace {

constexpr size_t BatchRecords = 512;

} // namespace

ThreadedRecordSink::ThreadedRecordSink(SheetRowSink sink) : sink_(std::move(sink))
{
    free_.acquire(); // the first batch is being filled
    thread_.reset(QThread::create([this] { pass(); }));
    thread_->setObjectName(QStringLiteral("row checks"));
    thread_->start();
}

ThreadedRecordSink::~ThreadedRecordSink()
{
    finish();
}

SheetRowSink ThreadedRecordSink::input()
{
    return [this](const SheetTable &about, SheetRow &&record) { take(about, std::move(record)); };
}

void ThreadedRecordSink::take(const SheetTable &about, SheetRow &&record)
{
    // Set before the first batch is sent, so pass() can use it without a lock.
    if (!about_)
        about_ = std::make_shared<const SheetTable>(about);
    Batch &batch = batches_[size_t(filling_ % Batches)];
    // The record a batch held a round before is let go here, on the thread that made it.
    if (batch.count < batch.records.size())
        batch.records[batch.count] = std::move(record);
    else
        batch.records.push_back(std::move(record));
    if (++batch.count == BatchRecords)
        send(false);
}

void ThreadedRecordSink::send(bool last)
{
    batches_[size_t(filling_ % Batches)].last = last;
    filled_.release();
    if (last)
        return;
    ++filling_;
    // Waits here when the sink is a whole ring behind; the count may be reset only after that.
    free_.acquire();
    batches_[size_t(filling_ % Batches)].count = 0;
}

void ThreadedRecordSink::pass()
{
    for (qint64 k = 0;; ++k) {
        filled_.acquire();
        Batch &batch = batches_[size_t(k % Batches)];
        for (size_t r = 0; r < batch.count; ++r)
            sink_(*about_, std::move(batch.records[r]));
        // Read before the release, after which the batch may be refilled.
        const bool last = batch.last;
        free_.release();
        if (last)
            return;
    }
}

void ThreadedRecordSink::finish()
{
    // The destructor calls this again after an explicit finish().
    if (finished_)
        return;
    finished_ = true;
    send(true);
    thread_->wait();
}

} // namespace xiema
