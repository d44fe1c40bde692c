/*
 * Turns a raw vendor report into a command with a prepared answer, and counts the commands that
 * get answered. A handler parses with read, fills the answer, for memory reads through answerRead,
 * and passes the command to answered to obtain the report.
 */
#include "emulator/command_dispatch.h"

#include "emulator/identities.h"

#include <algorithm>

namespace vx::emu {

void VendorCommand::echoAddress(size_t n) {
    answer[2] = uint8_t(address);
    answer[3] = uint8_t(address >> 8);
    answer[4] = uint8_t(n);
}

void VendorCommand::answerRead(const std::vector<uint8_t>& memory) {
    // A read carries no data: only the length byte limits it.
    const size_t n = std::min<size_t>(length, CommandDispatch::kMaxPiece);
    echoAddress(n);
    auto bytes = readBytes(memory, address, n);
    std::copy(bytes.begin(), bytes.end(), answer.begin() + 5);
}

std::vector<uint8_t> readBytes(const std::vector<uint8_t>& memory, uint16_t address, size_t count) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i) {
        // Widened before adding, so 0xFFFF + 1 is 0x10000 and not address 0.
        size_t a = size_t(address) + i;
        out.push_back(a < memory.size() ? memory[a] : 0xFF);
    }
    return out;
}

std::vector<uint8_t> CommandDispatch::answer(uint8_t code) const {
    std::vector<uint8_t> a(kCommandReportLength, 0);
    a[0] = reportId_;
    a[1] = code;
    return a;
}

std::optional<VendorCommand> CommandDispatch::read(const std::vector<uint8_t>& r) const {
    // The minimum of 5 also keeps r.size() - 5 below from wrapping.
    if (r.size() < 5 || r[0] != reportId_) return std::nullopt;
    VendorCommand c;
    c.code = r[1];
    c.address = uint16_t(r[2] | (r[3] << 8));
    c.length = r[4];
    c.count = std::min<size_t>({r[4], kMaxPiece, r.size() - 5});
    // Points into the caller's report, which must outlive the command.
    c.data = r.data() + 5;
    c.answer = answer(c.code);
    return c;
}

// Moves the answer out, so call it once per command.
std::vector<uint8_t> CommandDispatch::answered(VendorCommand&& command) {
    ++counts_[command.code];
    return std::move(command.answer);
}

int CommandDispatch::count(uint8_t code) const {
    auto it = counts_.find(code);
    return it == counts_.end() ? 0 : it->second;
}

}  // namespace vx::emu
