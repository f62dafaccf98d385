#pragma once
// Each settings part's write as frames and the waits the radio needs around them, exactly as the
// part's own operation sends them, so that one session can carry several parts (a fleet's row).
#include "radio/apn_settings.h"
#include "radio/gps_settings.h"
#include "radio/main_settings.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace xiema {

struct TimedFrame {
    QByteArray bytes;
    int waitMs = 0; // the wait for the radio's answer after the frame
};

struct PartWrite {
    QList<TimedFrame> frames; // only the last frame's acknowledgement is looked at
    int waitAfterLoginMs = 0; // the part's own operation waits this long after its login
    int readBackWaitMs = 0;   // and this long for its block's read-back
};

// Nothing when a field does not fit its radio field (the fields have passed their checks before).
std::optional<PartWrite> MainPartWrite(const MainSettings &fields);
std::optional<PartWrite> ApnPartWrite(const ApnSettings &fields);
std::optional<PartWrite> GpsPartWrite(const GpsSettings &fields);

} // namespace xiema
