// Arbitrary read replies through every show and check function of the operations.
#include "radio/apn_settings.h"
#include "radio/gps_settings.h"
#include "radio/main_settings.h"
#include "radio/dealer_password.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace xiema;
    // Mostly well-formed hex of the right length, with arbitrary text now and then.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString hex = QString::fromLatin1(bytes.toHex().toUpper());
    const QString raw = QString::fromLatin1(bytes);
    for (const QString &reply : {hex, raw, hex.left(136), hex.left(24)}) {
        MainSettings main;
        main.ip = {"1", "2", "3", "4"};
        main.account = "a";
        main.dealerPassword = "580937";
        (void)CheckMainSettings(reply, main);
        (void)DecodeMainSettings(reply);
        (void)CheckDealerPassword(reply, "abc");
        (void)CheckApnSettings(reply, {"cmnet", "pw"});
        (void)DecodeApnSettings(reply);
        (void)CheckGpsSettings(reply, {"h", "80", "1380000", "7"});
        (void)DecodeGpsSettings(reply);
    }
    return 0;
}
