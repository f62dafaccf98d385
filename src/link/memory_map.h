#pragma once
// Where each setting lives in the radio's parameter memory, and how the radio answers.
#include <cstdint>

namespace xiema::mem {

// A field is `size` bytes at `address`; a text field holds a length byte, so its text is at most size - 1.
struct Field {
    std::uint8_t address;
    int size;
    constexpr int longestText() const { return size - 1; }
};

inline constexpr Field ServerIp{0x10, 16};
inline constexpr Field Account{0x20, 16};
inline constexpr Field UserPassword{0x30, 16};
inline constexpr Field PhoneSwitch{0x40, 1};
inline constexpr Field DealerPassword{0x48, 8};
inline constexpr Field ApnName{0x50, 32};
inline constexpr Field ApnPassword{0x70, 16};
inline constexpr Field GpsServer{0x80, 32};
inline constexpr Field TerminalPhone{0xA0, 16};
inline constexpr Field TerminalId{0xB0, 8};

// The four reads the tool makes: address and count.
struct Block {
    std::uint8_t address;
    std::uint8_t count;
    // Offset of a field from the start of the block.
    constexpr int offsetOf(Field f) const { return f.address - address; }
};
inline constexpr Block MainBlock{0x10, 0x40};       // ServerIp .. DealerPassword
inline constexpr Block DealerBlock{0x48, 0x08};     // DealerPassword alone
inline constexpr Block ApnBlock{0x50, 0x40};        // ApnName, ApnPassword
inline constexpr Block GpsBlock{0x80, 0x40};        // GpsServer, TerminalPhone, TerminalId

// The main settings frame carries 49 data bytes: three 16-byte blocks and the switch byte.
inline constexpr std::uint8_t MainWriteCount = 0x31;
// The radio expects the terminal-ID write to announce 8 bytes, whatever the ID's length.
inline constexpr std::uint8_t TerminalIdWriteCount = 0x08;
// The phone is always sent as a length byte 0Ch and 12 digits.
inline constexpr int PhoneDigits = 12;
inline constexpr std::uint8_t PhoneWriteCount = 0x0D;

inline constexpr std::uint8_t PhoneOn = 0x01;
inline constexpr std::uint8_t PhoneOff = 0x00;

inline constexpr std::uint8_t Ack = 0x06;
inline constexpr const char *AckText = "06";
// A read of c bytes is answered by 4 leading bytes and the c bytes, as hex text.
inline constexpr int ReadReplyLeadingBytes = 4;
constexpr int ReplyLength(std::uint8_t count) { return 2 * (ReadReplyLeadingBytes + count); }

inline constexpr int MemorySize = 256;

} // namespace xiema::mem
