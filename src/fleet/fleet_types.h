#pragma once
// The few names every part of a fleet run shares: how a row is known across reruns, and how a
// row and a lane stand.
#include <QString>

namespace xiema {

// What identifies a radio in the report: its account and terminal ID, never its place in the file,
// so rows inserted or moved between runs are still recognised.
QString FleetRowKey(const QString &account, const QString &id);

// The parts of the radio a row writes, in the order they are written.
enum class Part { Main, Apn, Gps };
// The part's word in the report's columns and in the records: "main", "apn", "gps".
QString PartName(Part part);

// Some of the parts: those a radio had written and verified.
class PartSet {
public:
    void insert(Part part) { bits_ |= Bit(part); }
    bool contains(Part part) const { return (bits_ & Bit(part)) != 0; }
    bool isEmpty() const { return bits_ == 0; }
    bool operator==(const PartSet &) const = default;

private:
    static unsigned Bit(Part part) { return 1u << unsigned(part); }
    unsigned bits_ = 0;
};

enum class RowStatus { Pending, Writing, Done, Failed };
// Occupied: the radio on the port already holds a row of the run; the lane waits for it to go.
// WaitingForScan: a radio answers on the cable and waits for its number to be scanned; a scan
// goes to such a lane before one whose next radio is not there yet.
enum class LaneState { Idle, WaitingForRadio, WaitingForScan, Occupied, Writing, Done, Failed, Stopped };

} // namespace xiema
