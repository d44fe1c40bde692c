// Key names: between the key strokes the desktop delivers, the key codes the
// macro records store (HID keyboard usages, or 0x8000 + a consumer usage) and
// the names shown to the user.
//
// One table indexed by set-1 scan code holds three variants per scan code
// (plain, extended, extended and injected), each a name and a key code. Key
// strokes arrive on Linux as input-event key codes; LinuxKeyToHookKey turns
// them into the scan code and flags the table is indexed by, so the same
// table serves every source.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vx::macros {

// A HID keyboard usage (1..255), or 0x8000 + a HID consumer usage; 0 = none.
using KeyCode = uint16_t;
inline constexpr KeyCode kConsumerKey = 0x8000;

inline constexpr int kKeyTableRows = 119;

// Hook flag byte bits (as a low-level keyboard hook delivers them).
inline constexpr uint8_t kHookExtended = 0x01;
inline constexpr uint8_t kHookInjected = 0x10;
inline constexpr uint8_t kHookUp = 0x80;

// Variant selectors: the hook flags shifted left by 8, masked with 0x1100.
inline constexpr uint16_t kVariantPlain = 0x0000;
inline constexpr uint16_t kVariantExtended = 0x0100;
inline constexpr uint16_t kVariantExtendedInjected = 0x1100;

struct KeyVariant {
    const char16_t* name;  // may be empty, never null
    KeyCode code;          // 0 = none
};
struct KeyRow {
    KeyVariant plain, extended, injected;
};
// Row s of the table (0..118).
const KeyRow& keyNameRow(int scan);

// What the key-name functions give back.
struct KeyInfo {
    std::u16string name;
    KeyCode code = 0;
    int scan = 0;          // set-1 scan code (241/242 for the two language keys)
    uint16_t variant = 0;  // kVariantPlain / kVariantExtended / kVariantExtendedInjected
};

// The desktop's name of a key (scan code, extended flag); empty when it has
// none. Set by the platform; without one, every system name is empty and the
// table names are used.
using SystemKeyNameSource = std::function<std::u16string(int scan, bool extended)>;
void setSystemKeyNameSource(SystemKeyNameSource source);
// Asks the source; for an empty answer for the extended right Shift (0x36),
// asks again without the extended flag.
std::u16string systemKeyName(int scan, bool extended);

// A key stroke as a low-level hook delivers it: virtual-key code, scan code,
// flag byte. `mapVirtualKey` turns a virtual-key code into a scan code for
// the media keys that arrive with scan code 0 (optional).
KeyInfo keyFromHookEvent(unsigned vk, unsigned scan, unsigned flags,
                         const std::function<unsigned(unsigned vk)>& mapVirtualKey = {});
// The name, scan code and variant of a stored key code.
KeyInfo keyNameOfCode(KeyCode code);

// A Linux input-event key code (linux/input-event-codes.h) as the scan code
// and hook flags the table is indexed by (media keys come extended and
// injected); nothing for keys the table does not know.
struct HookKey {
    uint8_t scan;
    uint8_t flags;  // kHookExtended, kHookInjected
};
std::optional<HookKey> linuxKeyToHookKey(unsigned linuxKey);
// The reverse: the Linux key code of a scan code and extended flag (for
// asking the desktop's keyboard layout for a name); 0 when unknown.
unsigned hookKeyToLinuxKey(int scan, bool extended);
// A Linux key stroke straight to name and key code (`up` for a release).
KeyInfo keyFromLinuxKey(unsigned linuxKey);

}  // namespace vx::macros
