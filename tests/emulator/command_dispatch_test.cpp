// The command side both emulated firmwares share: reading a command report,
// the data count it may use, the answers and the counts.
#include "emulator/command_dispatch.h"
#include "emulator/identities.h"

#include <gtest/gtest.h>

#include <vector>

using vx::emu::CommandDispatch;
using vx::emu::readBytes;
using vx::emu::VendorCommand;

namespace {

using Bytes = std::vector<uint8_t>;

// A command report of `size` bytes: report id, code, address, length byte,
// then data bytes 0x10, 0x11, ...
Bytes report(uint8_t id, uint8_t code, uint16_t address, uint8_t length, size_t size) {
    Bytes r(size, 0);
    const uint8_t head[5] = {id, code, uint8_t(address), uint8_t(address >> 8), length};
    // Both loops stop at `size`, so a size below 5 gives a header that is cut short: with size 4
    // the length byte is missing.
    for (size_t i = 0; i < size && i < 5; ++i) r[i] = head[i];
    for (size_t i = 5; i < size; ++i) r[i] = uint8_t(0x10 + i - 5);
    return r;
}

TEST(CommandDispatch, ReadsCodeAddressAndTheDataTheReportCarries) {
    // The expected count is the smallest of the length byte, 59 and size - 5. For {8, 9, 4} the
    // report has 9 - 5 = 4 bytes after its header, so 4 wins over the 8 it claims.
    struct Case {
        uint8_t length;
        size_t size;
        size_t count;
    } cases[] = {
        {0, 64, 0},     {5, 64, 5},    {59, 64, 59},
        {60, 64, 59},   // never more than 59, whatever the length byte says
        {255, 64, 59},  {8, 9, 4},     // never more than the report carries
        {2, 6, 1},      {2, 5, 0},
    };
    CommandDispatch d(9);
    for (const Case& c : cases) {
        auto r = report(9, 0x05, 0x0123, c.length, c.size);
        auto cmd = d.read(r);
        ASSERT_TRUE(cmd) << int(c.length) << " " << c.size;
        EXPECT_EQ(cmd->code, 0x05);
        EXPECT_EQ(cmd->address, 0x0123);
        EXPECT_EQ(cmd->length, c.length);
        EXPECT_EQ(cmd->count, c.count) << int(c.length) << " " << c.size;
        // The command points into the caller's buffer and holds no copy, so `r` has to outlive any
        // reading through `cmd->data`.
        EXPECT_EQ(cmd->data, r.data() + 5);
        EXPECT_EQ(cmd->answer, d.answer(0x05));
    }
}

TEST(CommandDispatch, IgnoresShortReportsAndOtherReportIds) {
    CommandDispatch d(4);
    EXPECT_FALSE(d.read(report(9, 1, 0, 0, 64)));
    // Five bytes (id, code, two address bytes, length) are the least that is read: four are
    // refused, five with no data are accepted.
    EXPECT_FALSE(d.read(report(4, 1, 0, 0, 4)));
    EXPECT_FALSE(d.read({}));
    EXPECT_TRUE(d.read(report(4, 1, 0, 0, 5)));
}

TEST(CommandDispatch, AnswerRepeatsTheCodeAndAddressEchoes) {
    CommandDispatch d(4);
    Bytes a = d.answer(0x11);
    ASSERT_EQ(a.size(), vx::emu::kCommandReportLength);
    EXPECT_EQ(a[0], 4);
    EXPECT_EQ(a[1], 0x11);
    EXPECT_EQ(Bytes(a.begin() + 2, a.end()), Bytes(a.size() - 2, 0));

    auto r = report(4, 5, 0xBE20, 3, 64);
    auto cmd = d.read(r);
    ASSERT_TRUE(cmd);
    // The address goes back low byte first, 0xBE20 as 0x20 0xBE, followed by the count passed in.
    cmd->echoAddress(3);
    EXPECT_EQ(Bytes(cmd->answer.begin(), cmd->answer.begin() + 6), (Bytes{4, 5, 0x20, 0xBE, 3, 0}));
}

TEST(CommandDispatch, MemoryReadAnswersUpTo59BytesAndFFBeyondTheMemory) {
    Bytes memory(0x100);
    // The XOR gives all 256 cells different values, so a read from a wrong address can't match by
    // chance.
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = uint8_t(i ^ 0x5A);
    CommandDispatch d(9);
    // 200 is cut to 59. The read at 0x00FE crosses the end of the 0x100 bytes and the one at
    // 0x0400 lies wholly past it; both still answer with their full count.
    struct Case {
        uint16_t address;
        uint8_t length;
        size_t count;
    } cases[] = {{0x0010, 4, 4}, {0x0000, 59, 59}, {0x0000, 200, 59}, {0x00FE, 4, 4}, {0x0400, 2, 2}};
    for (const Case& c : cases) {
        // A read carries no data: only its length byte limits it, even in a
        // short report.
        auto cmd = d.read(report(9, 3, c.address, c.length, 5));
        ASSERT_TRUE(cmd);
        cmd->answerRead(memory);
        EXPECT_EQ(cmd->answer[4], c.count) << c.address;
        Bytes want = readBytes(memory, c.address, c.count);
        EXPECT_EQ(Bytes(cmd->answer.begin() + 5, cmd->answer.begin() + 5 + long(c.count)), want) << c.address;
        EXPECT_EQ(Bytes(cmd->answer.begin() + 5 + long(c.count), cmd->answer.end()),
                  Bytes(cmd->answer.size() - 5 - c.count, 0));
    }
    EXPECT_EQ(readBytes(memory, 0x00FE, 4), (Bytes{0xFE ^ 0x5A, 0xFF ^ 0x5A, 0xFF, 0xFF}));
    // The second byte would be at 0x10000. It reads as 0xFF and not as memory[0], which is 0x5A,
    // so the address doesn't wrap.
    EXPECT_EQ(readBytes(memory, 0xFFFF, 2), (Bytes{0xFF, 0xFF}));
}

TEST(CommandDispatch, CountsAnsweredCommandsByCodeAndUnknownOnesApart) {
    CommandDispatch d(9);
    for (uint8_t code : {1, 3, 3, 7}) {
        auto cmd = d.read(report(9, code, 0, 0, 64));
        ASSERT_TRUE(cmd);
        // The command is moved in, handed back as its answer and counted in this one step.
        EXPECT_EQ(d.answered(std::move(*cmd)), d.answer(code));
    }
    d.unknown();
    EXPECT_EQ(d.count(1), 1);
    EXPECT_EQ(d.count(3), 2);
    EXPECT_EQ(d.count(7), 1);
    EXPECT_EQ(d.count(6), 0);
    EXPECT_EQ(d.unknownCount(), 1);
    // Reading alone counts nothing.
    ASSERT_TRUE(d.read(report(9, 2, 0, 0, 64)));
    EXPECT_EQ(d.count(2), 0);
}

}  // namespace
