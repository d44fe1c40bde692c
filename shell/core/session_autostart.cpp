/*
 * Writes, checks and removes the desktop entry that starts the program at log-in, and stores the
 * user's choice in an ini file. entryText() is the single source of the content: enable() writes
 * it and upToDate() compares against it. The entry and the setting are independent, so neither set
 * of functions changes the other; a caller has to keep them in step.
 */
#include "shell/core/session_autostart.h"

#include "devices/ini.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

namespace vx::shell {

namespace fs = std::filesystem;

namespace {

std::string withSlash(std::string folder) {
    // An empty folder becomes "/", the root, not the working directory.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

const char kSettingSection[] = "Setting";
const char kSettingKey[] = "StartWithSession";

}  // namespace

SessionAutostart::SessionAutostart(std::string folder, std::string program)
    : folder_(withSlash(std::move(folder))), program_(std::move(program)) {}

std::string SessionAutostart::defaultFolder(const GetEnvFn& getEnv) {
    auto env = [&](const char* name) -> std::string {
        const char* v = getEnv ? getEnv(name) : nullptr;
        return v ? std::string(v) : std::string();
    };
    const std::string xdg = env("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg.front() == '/') return withSlash(xdg) + "autostart/";
    std::string home = env("HOME");
    if (home.empty()) home = "/";
    return withSlash(home) + ".config/autostart/";
}

bool SessionAutostart::present() const {
    std::error_code ec;
    return fs::is_regular_file(fs::path(filePath()), ec);
}

// Compares byte for byte, so an entry for another program path or one edited by hand counts as
// outdated.
bool SessionAutostart::upToDate() const {
    std::ifstream in(filePath(), std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text == entryText();
}

// A path with a space, /opt/a b, becomes "/opt/a b" in quotes, and an empty one becomes a pair of
// quotes.
std::string SessionAutostart::quoteExec(const std::string& program) {
    // Inside double quotes the Exec field escapes " ` $ \ with a backslash;
    // the desktop entry's string rules then double every backslash. A
    // percent sign is written "%%" either way.
    bool needsQuotes = program.empty();
    for (char ch : program)
        if (std::strchr(" \t\n\"'\\><~|&;$*?#()`", ch)) needsQuotes = true;
    std::string out;
    if (needsQuotes) out += '"';
    for (char ch : program) {
        if (ch == '%') {
            out += "%%";
        } else if (needsQuotes && (ch == '"' || ch == '`' || ch == '$' || ch == '\\')) {
            // The entry gets four backslashes for one, and two before the other characters. A $ is
            // written \\$; the string rules reduce that to \$, which Exec reads as a plain $.
            out += ch == '\\' ? "\\\\\\\\" : std::string("\\\\") + ch;
        } else {
            out += ch;
        }
    }
    if (needsQuotes) out += '"';
    return out;
}

std::string SessionAutostart::entryText() const {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Veltrax Configurator\n"
           "Comment=Starts the Veltrax device configurator in the tray\n"
           "Exec=" +
           quoteExec(program_) +
           " Hide\n"
           "Icon=com.veltrax.Configurator\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool SessionAutostart::enable(std::string* error) const {
    std::error_code ec;
    fs::create_directories(fs::path(folder_), ec);
    if (ec) {
        if (error) *error = folder_ + ": " + ec.message();
        return false;
    }
    // Written beside the entry and renamed over it, so that the session
    // never reads half an entry.
    const std::string target = filePath();
    // Same folder means same file system, which rename() needs to replace the target in one step.
    const std::string temp = target + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << entryText();
        // Brings buffered write errors to light before the rename can replace a good entry.
        out.flush();
        if (!out) {
            // Saved first, because close() and remove() may overwrite errno. Streams need not set
            // it, hence EIO as the fallback for 0.
            const int e = errno;
            out.close();
            std::remove(temp.c_str());
            if (error) *error = temp + ": " + std::strerror(e ? e : EIO);
            return false;
        }
    }
    fs::rename(fs::path(temp), fs::path(target), ec);
    if (ec) {
        std::remove(temp.c_str());
        if (error) *error = target + ": " + ec.message();
        return false;
    }
    return true;
}

bool SessionAutostart::disable(std::string* error) const {
    std::error_code ec;
    // A missing file makes remove() return false without setting ec, so it passes as success.
    fs::remove(fs::path(filePath()), ec);
    if (ec) {
        if (error) *error = filePath() + ": " + ec.message();
        return false;
    }
    return true;
}

bool startWithSessionSetting(const std::string& configFolder) {
    const std::string file = withSlash(configFolder) + "config_main.ini";
    bool found = false;
    const std::string text = vx::devices::readIniText(file, kSettingSection, kSettingKey, &found);
    // Only the exact text "1" means on; a missing key or "true" means off.
    return found && text == "1";
}

bool setStartWithSessionSetting(const std::string& configFolder, bool on) {
    return vx::devices::writeIniInt(withSlash(configFolder) + "config_main.ini", kSettingSection, kSettingKey,
                                    on ? 1 : 0, false);
}

}  // namespace vx::shell
