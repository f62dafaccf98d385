#pragma once
// The single operations the benchmark times, each with its floor: the sum of the fixed waits on
// its way to success, and the timing of them. Shared by xiema-bench (Linux) and xiema-bench-ops
// (Windows, under wine); only reading the process's CPU time is the platform's own.
#include "radio/plain_views.h"

#include <QList>
#include <QString>
#include <QTextStream>
#include <functional>

namespace xiema {

struct Bench {
    QString name;
    int floorMs; // the sum of the operation's fixed waits on its way to success
    std::function<Outcome(RadioLink &, Session &)> run;
};

inline OperationUi Quiet()
{
    return {};
}

inline Outcome MainWrite(RadioLink &link, Session &s, bool newDealer)
{
    PlainMainView v(s);
    v.fields.ip = {"10", "0", "0", "1"};
    v.fields.account = "bench";
    v.fields.password = "pw";
    v.fields.setNewDealerPassword = newDealer;
    v.fields.newDealerPassword = s.dealerPassword; // keeps the radio's password as it is
    return RunTransaction(link, MainWriteOperation(v, Quiet())).outcome;
}

inline QList<Bench> Benches()
{
    return {
        {"main write", 1600, [](RadioLink &l, Session &s) { return MainWrite(l, s, false); }},
        {"main write + new dealer password", 2100, [](RadioLink &l, Session &s) { return MainWrite(l, s, true); }},
        {"main read", 1200,
         [](RadioLink &l, Session &s) {
             PlainMainView v(s);
             return RunTransaction(l, MainReadOperation(v, Quiet())).outcome;
         }},
        {"dealer password change", 2000,
         [](RadioLink &l, Session &s) {
             PlainDealerView v(s);
             v.change = {s.dealerPassword, s.dealerPassword};
             return RunTransaction(l, DealerPasswordOperation(v, Quiet())).outcome;
         }},
        {"APN write", 2200,
         [](RadioLink &l, Session &s) {
             PlainApnView v(s);
             v.fields = {"cmnet", "pw"};
             return RunTransaction(l, ApnWriteOperation(v, Quiet())).outcome;
         }},
        {"APN read", 1300,
         [](RadioLink &l, Session &s) {
             PlainApnView v(s);
             return RunTransaction(l, ApnReadOperation(v, Quiet())).outcome;
         }},
        {"GPS write", 1600,
         [](RadioLink &l, Session &s) {
             PlainGpsView v(s);
             v.fields = {"gps.example", "9000", "13800001111", "42"};
             return RunTransaction(l, GpsWriteOperation(v, Quiet())).outcome;
         }},
        {"GPS read", 1300,
         [](RadioLink &l, Session &s) {
             PlainGpsView v(s);
             return RunTransaction(l, GpsReadOperation(v, Quiet())).outcome;
         }},
        // What a fleet lane does for each radio: the read before writing, then main, APN and GPS.
        {"fleet radio (main read, main, APN, GPS write)", 1200 + 1600 + 2200 + 1600,
         [](RadioLink &l, Session &s) {
             PlainMainView read(s);
             if (RunTransaction(l, MainReadOperation(read, Quiet())).outcome != Outcome::Success)
                 return Outcome::Failed;
             if (MainWrite(l, s, false) != Outcome::Success)
                 return Outcome::Failed;
             PlainApnView apn(s);
             apn.fields = {"cmnet", "pw"};
             Operation apnWrite = ApnWriteOperation(apn, Quiet());
             apnWrite.sameRadio = true;
             if (RunTransaction(l, apnWrite).outcome != Outcome::Success)
                 return Outcome::Failed;
             PlainGpsView gps(s);
             gps.fields = {"gps.example", "9000", "13800001111", "42"};
             Operation gpsWrite = GpsWriteOperation(gps, Quiet());
             gpsWrite.sameRadio = true;
             return RunTransaction(l, gpsWrite).outcome;
         }},
    };
}

// The CPU time this process has used so far, user and system, in milliseconds.
double ProcessCpuMs();

// Runs each operation `reps` times on the radio and prints a Markdown table: the mean wall time
// against the floor, and the CPU time as a share of the wall time. Returns the runs that failed.
int PrintOperationTimes(RadioLink &link, Session &session, int reps, QTextStream &out);

} // namespace xiema
