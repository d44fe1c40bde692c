// The vendor commands both emulated application firmwares take. A command is
// an output report of the report id, the command code, a 16-bit
// little-endian address, a length byte and the data; every command the
// firmware knows is answered with one input report of the command length
// whose first byte after the report id repeats the code. What a code does is
// each firmware's own business: this reads the report, builds the answer and
// keeps the counts that tests and benchmarks look at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace vx::emu {

// One command as the firmware sees it, with the answer it is building.
struct VendorCommand {
    uint8_t code = 0;
    uint16_t address = 0;
    uint8_t length = 0;             // the length byte as sent
    size_t count = 0;               // data bytes to take: the length byte, at most 59 and what the report carries
    const uint8_t* data = nullptr;  // into the report read; valid while it lives
    std::vector<uint8_t> answer;    // report id, code, zeros

    // Answer bytes 2..4: the address and a byte count.
    void echoAddress(size_t n);
    // The answer to a memory read: the address, the count asked for (at most
    // 59) and that many bytes of `memory` from the address on.
    void answerRead(const std::vector<uint8_t>& memory);
};

// `count` bytes of `memory` from `address` on, 0xFF where it ends, as a
// memory read returns them.
std::vector<uint8_t> readBytes(const std::vector<uint8_t>& memory, uint16_t address, size_t count);

class CommandDispatch {
public:
    // A report carries at most 59 data bytes whatever its length byte says.
    static constexpr size_t kMaxPiece = 59;

    explicit CommandDispatch(uint8_t reportId) : reportId_(reportId) {}

    // An input report of the command length: the report id, `code`, zeros.
    std::vector<uint8_t> answer(uint8_t code) const;
    // The command in an output report; nothing for a report that is too
    // short or has another report id (the firmware ignores it).
    std::optional<VendorCommand> read(const std::vector<uint8_t>& report) const;
    // A command the firmware carried out: counted by its code; returns its
    // answer, to be sent.
    std::vector<uint8_t> answered(VendorCommand&& command);
    // A code the firmware does not know: counted apart, never answered.
    void unknown() { ++unknown_; }

    // Commands answered so far with `code`, and unknown codes received.
    int count(uint8_t code) const;
    int unknownCount() const { return unknown_; }

private:
    uint8_t reportId_;
    std::map<uint8_t, int> counts_;
    int unknown_ = 0;
};

}  // namespace vx::emu
