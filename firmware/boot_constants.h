// Constants of the keyboard boot-loader protocol, shared by every program
// that downloads keyboard firmware (keyflash and the configurator).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vx::firmware {

// The boot-loader interface.
constexpr uint16_t kBootUsagePage = 0x01FF;
constexpr uint16_t kBootUsage = 0x0001;
constexpr uint16_t kBootReportLength = 64;
constexpr uint8_t kBootReportId = 5;
constexpr int kBootNameStringIndex = 10;  // USB string with the boot-loader name

// Commands (request byte 1).
constexpr uint8_t kCmdInit = 0x80;
constexpr uint8_t kCmdErase = 0x81;
constexpr uint8_t kCmdWrite = 0x82;
constexpr uint8_t kCmdRead = 0x83;
constexpr uint8_t kCmdEnd = 0x84;
constexpr uint8_t kCmdFiller = 0xFF;
constexpr uint8_t kRestartParameter = 50;

// Status codes (reply byte 2).
constexpr int kStatusOk = 0;
constexpr int kStatusPacketChecksum = 1;
constexpr int kStatusInitFailed = 2;
constexpr int kStatusVerifyError = 3;
constexpr int kStatusProtectedRange = 4;
constexpr int kStatusUnknownCommand = 255;

constexpr int kMaxChunk = 57;             // data bytes per request
constexpr int kReplyTimeoutMs = 3000;
constexpr int kMaxFillers = 3;

// The application area of the keyboard's flash.
struct BootRegion {
    uint16_t start = 0x8000;
    uint16_t length = 0x7000;
    uint16_t block = 4096;
};
constexpr BootRegion kKeyboardRegion{};

// Image layout inside the region.
constexpr uint32_t kImageSumAddress = 0x8000;
constexpr uint32_t kInfoBlockAddress = 0x8004;
constexpr uint32_t kInfoEntriesAddress = 0x8008;
constexpr uint32_t kInfoBlockEnd = 0x8080;   // first address after the block
constexpr uint32_t kRegionEnd = 0xF000;      // first address after the region
constexpr std::array<uint8_t, 4> kKeyboardInfoHeader{0x80, 0x19, 0x19, 0x80};
constexpr std::array<uint8_t, 4> kElevenFieldInfoHeader{0x80, 0x18, 0x18, 0x80};

// The entry handshake: feature reports of report id 5 and 8 bytes, the id
// followed by 7 payload bytes; the opening report, then eight words in
// this order. Fixed by the boot loader.
constexpr size_t kHandshakeReportLength = 8;
using HandshakePayload = std::array<uint8_t, 7>;
constexpr HandshakePayload kHandshakeOpening{0x48, 0x56, 0x42, 0x4C, 0x01, 0x00, 0x5A};
constexpr std::array<HandshakePayload, 8> kHandshakeWords{{
    {0x11, 0x9E, 0x27, 0xC4, 0x5B, 0x03, 0xE8},
    {0x22, 0x4D, 0xB1, 0x70, 0x9A, 0x16, 0x3F},
    {0x33, 0xF2, 0x68, 0x0D, 0xC7, 0x81, 0x54},
    {0x44, 0x1B, 0xD5, 0xA3, 0x2E, 0x69, 0xB0},
    {0x55, 0x87, 0x3C, 0xE1, 0x46, 0xFA, 0x0B},
    {0x66, 0xD0, 0x92, 0x5F, 0x38, 0x24, 0xCD},
    {0x77, 0x39, 0x7A, 0x86, 0xF1, 0xBE, 0x62},
    {0x88, 0x64, 0x0F, 0x2B, 0xDD, 0x57, 0x91},
}};

// keyflash: the keyboards it accepts, by vendor and product id and the
// boot-loader name in USB string 10; the carried image is tied to "Fennic".
struct SupportedKeyboard {
    uint16_t vendorId;
    uint16_t productId;
    const char* name;
};
constexpr std::array<SupportedKeyboard, 3> kSupportedKeyboards{{
    {0x14A5, 0xB002, "Brisca(Garrow)-Tessin"},
    {0x14A5, 0xB003, "Brisca(Garrow)-Tessin"},
    {0x14A5, 0xB016, "Brisca(Fennic)-Halvard"},
}};
constexpr size_t kCarriedImageSize = 0x8000 + 0x7000;  // 61,440 bytes

}  // namespace vx::firmware

namespace vx::firmware {

// The mouse's program area as its boot device erases, programs and reads
// it: 0xC000..0xF7FF, 28 blocks of 512 bytes, 448 steps of 32 bytes.
constexpr uint32_t kMouseProgramStart = 0xC000;
constexpr uint32_t kMouseProgramLast = 0xF7FF;
constexpr uint32_t kMouseProgramSize = 0x3800;
constexpr uint32_t kMouseEraseBlock = 512;
constexpr uint32_t kMouseBurnStep = 32;

}  // namespace vx::firmware
