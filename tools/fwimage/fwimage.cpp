// fwimage: makes the firmware images the suite carries and tests with.
//
//   fwimage OUTDIR
//
// writes into OUTDIR:
// - fw_data.cpp: the images as C++ data (see firmware/data/fw_data.h);
// - the keyboard image as an Intel HEX file named the way the configurator
//   expects ("Brisca-Halvard-Fennic-D55FW0-V<ver>-<version>-<sum>.hex") and
//   as keyflash's raw 61,440-byte image ("keyflash_fennic.bin");
// - the mouse image as an Intel HEX file
//   ("Brisca-GamingMouse-Ostrel-<version>-<sum>.hex").
//
// Keyboard image: bytes 0x8000..0xEFFF of the application region: the
// 32-bit sum of 0x8004..0xEFFF at 0x8000, the information block at 0x8004
// (header 80 19 19 80, entry 1 the boot-loader name, entry 2 the version
// as "VV.VV"), program bytes from 0x8080. Mouse image: program area
// 0xC000..0xF7FF with the application trailer the mouse's boot code
// checks: the version at 0xF7FC and the 16-bit sum of 0xC000..0xF7FD at
// 0xF7FE, both low byte first.
//
// The content is deterministic, so every build makes the same images.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kKeyboardVersion = 0x0220;
constexpr const char* kKeyboardLoader = "Brisca(Fennic)-Halvard";
constexpr uint16_t kMouseVersion = 0x0007;

struct Rng {
    uint32_t s;
    uint8_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return uint8_t(s >> 24);
    }
};

uint16_t sum16(const std::vector<uint8_t>& image) {
    uint32_t s = 0;
    for (uint8_t b : image) s += b;
    return uint16_t(s);
}

std::vector<uint8_t> keyboardImage() {
    std::vector<uint8_t> img(0x10000, 0xFF);
    uint32_t p = 0x8004;
    for (uint8_t b : {0x80, 0x19, 0x19, 0x80}) img[p++] = b;
    img[p++] = 1;
    for (const char* c = kKeyboardLoader; *c; ++c) img[p++] = uint8_t(*c);
    img[p++] = 0;
    img[p++] = 2;
    const unsigned v = kKeyboardVersion;
    for (unsigned nib : {v >> 12 & 0xF, v >> 8 & 0xF, 0x10u, v >> 4 & 0xF, v & 0xF})
        img[p++] = nib == 0x10 ? uint8_t('.') : uint8_t(0x30 + nib);
    img[p++] = 0;
    img[p++] = 0;   // end of the entries
    Rng rng{0x1D55F00Du};
    for (uint32_t a = 0x8080; a < 0xE400; ++a) img[a] = rng.next();
    uint32_t sum = 0;
    for (uint32_t a = 0x8004; a < 0xF000; ++a) sum += img[a];
    for (int i = 0; i < 4; ++i) img[0x8000 + i] = uint8_t(sum >> (8 * i));
    return img;
}

std::vector<uint8_t> mouseImage() {
    std::vector<uint8_t> img(0x10000, 0xFF);
    Rng rng{0x0A17E1u};
    for (uint32_t a = 0xC000; a < 0xF7FC; ++a) img[a] = rng.next();
    img[0xF7FC] = uint8_t(kMouseVersion);
    img[0xF7FD] = uint8_t(kMouseVersion >> 8);
    uint32_t sum = 0;
    for (uint32_t a = 0xC000; a < 0xF7FE; ++a) sum += img[a];
    img[0xF7FE] = uint8_t(sum);
    img[0xF7FF] = uint8_t(sum >> 8);
    return img;
}

std::string record(uint8_t type, uint16_t address, const uint8_t* data, size_t n) {
    char buf[8];
    std::string line = ":";
    uint8_t sum = 0;
    auto put = [&](uint8_t b) {
        std::snprintf(buf, sizeof buf, "%02X", unsigned(b));
        line += buf;
        sum = uint8_t(sum + b);
    };
    put(uint8_t(n));
    put(uint8_t(address >> 8));
    put(uint8_t(address));
    put(type);
    for (size_t i = 0; i < n; ++i) put(data[i]);
    put(uint8_t(0x100 - sum));
    return line + "\r\n";
}

// Data records of [from, to) in steps of `step`, skipping steps that are all
// 0xFF (the reader fills with 0xFF); an extended linear address record of 0
// first and the end-of-file record last.
std::string hex(const std::vector<uint8_t>& img, uint32_t from, uint32_t to, uint32_t step) {
    std::string out;
    const uint8_t zero[2] = {0, 0};
    out += record(4, 0, zero, 2);
    for (uint32_t a = from; a < to; a += step) {
        uint32_t n = std::min(step, to - a);
        bool blank = true;
        for (uint32_t i = 0; i < n; ++i) blank = blank && img[a + i] == 0xFF;
        if (!blank) out += record(0, uint16_t(a), img.data() + a, n);
    }
    out += record(1, 0, nullptr, 0);
    return out;
}

std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

// A C++ string literal of `text`, one source line per text line.
std::string literal(const std::string& text) {
    std::string out;
    std::string line;
    for (char c : text) {
        if (c == '\r') { line += "\\r"; continue; }
        if (c == '\n') {
            out += "    \"" + line + "\\n\"\n";
            line.clear();
            continue;
        }
        line += c;
    }
    if (!line.empty()) out += "    \"" + line + "\"\n";
    return out;
}

bool write(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(data.data(), std::streamsize(data.size()));
    return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fwimage OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];

    const auto kb = keyboardImage();
    const std::string kbHex = hex(kb, 0x8000, 0xF000, 32);
    const std::string kbName = "Brisca-Halvard-Fennic-D55FW0-V" +
        std::to_string(kKeyboardVersion >> 8 & 0xFF) + "." + hex4(kKeyboardVersion).substr(2) + "-" +
        hex4(kKeyboardVersion) + "-" + hex4(sum16(kb)) + ".hex";
    const auto ms = mouseImage();
    const std::string msHex = hex(ms, 0xC000, 0xF800, 32);
    const std::string msName = "Brisca-GamingMouse-Ostrel-" + hex4(kMouseVersion) + "-" + hex4(sum16(ms)) + ".hex";

    std::string raw(kb.begin(), kb.begin() + 0xF000);
    if (!write(dir + "/" + kbName, kbHex) || !write(dir + "/keyflash_fennic.bin", raw) ||
        !write(dir + "/" + msName, msHex)) {
        std::fprintf(stderr, "fwimage: cannot write into %s\n", dir.c_str());
        return 1;
    }

    std::ostringstream cpp;
    cpp << "// Made by tools/fwimage at build time. Do not edit.\n"
        << "#include \"firmware/data/fw_data.h\"\n\n"
        << "namespace vx::fwdata {\n\n"
        << "const unsigned char kKeyboardCarriedImage[" << 0xF000 << "] = {\n";
    for (uint32_t a = 0; a < 0xF000; ++a) {
        if (a % 24 == 0) cpp << "    ";
        cpp << unsigned(kb[a]) << ",";
        cpp << (a % 24 == 23 ? "\n" : "");
    }
    cpp << "};\n"
        << "const size_t kKeyboardCarriedImageSize = " << 0xF000 << ";\n"
        << "const uint16_t kKeyboardImageVersion = 0x" << hex4(kKeyboardVersion) << ";\n"
        << "const char kKeyboardBootLoaderName[] = \"" << kKeyboardLoader << "\";\n"
        << "const char kKeyboardHexFileName[] = \"" << kbName << "\";\n"
        << "const char kKeyboardHexText[] =\n" << literal(kbHex) << ";\n"
        << "const uint16_t kMouseImageVersion = 0x" << hex4(kMouseVersion) << ";\n"
        << "const char kMouseHexFileName[] = \"" << msName << "\";\n"
        << "const char kMouseHexText[] =\n" << literal(msHex) << ";\n\n"
        << "}  // namespace vx::fwdata\n";
    if (!write(dir + "/fw_data.cpp", cpp.str())) {
        std::fprintf(stderr, "fwimage: cannot write fw_data.cpp\n");
        return 1;
    }
    return 0;
}
