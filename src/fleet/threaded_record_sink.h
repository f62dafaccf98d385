#pragma once
// Records passed on to a sink on a thread of its own, in the order they come, while the reading
// thread reads on: reading a large sheet and checking its rows each take a good part of the time a
// dealer waits. The records travel in a few batches that go round, so that the reading thread lets
// go of every record it made (memory is given back where it was taken) and a reader far ahead
// waits rather than holding the file whole as cells.
#include "sheets/csv_table.h"

#include <QSemaphore>
#include <QThread>
#include <array>
#include <memory>
#include <vector>

namespace xiema {

class ThreadedRecordSink {
public:
    explicit ThreadedRecordSink(SheetRowSink sink);
    ~ThreadedRecordSink();
    ThreadedRecordSink(const ThreadedRecordSink &) = delete;
    ThreadedRecordSink &operator=(const ThreadedRecordSink &) = delete;

    // What the reading thread hands records to. `about` is taken as it is with the first record
    // (the header): that is when the sink reads it.
    SheetRowSink input();
    // Every record taken has reached the sink and its thread has ended: what the sink filled may be
    // read from here on.
    void finish();

private:
    static constexpr int Batches = 4;
    struct Batch {
        std::vector<SheetRow> records; // reused round after round
        size_t count = 0;
        bool last = false;
    };

    void take(const SheetTable &about, SheetRow &&record);
    void send(bool last);
    void pass(); // the sink's thread

    SheetRowSink sink_;
    std::unique_ptr<QThread> thread_;
    std::array<Batch, Batches> batches_;
    QSemaphore free_{Batches};
    QSemaphore filled_;
    std::shared_ptr<const SheetTable> about_;
    qint64 filling_ = 0; // the batch being filled, counted round after round
    bool finished_ = false;
};

} // namespace xiema
