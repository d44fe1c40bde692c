// The configurator's entry in the desktop session's autostart folder.
//
// With the entry $XDG_CONFIG_HOME/autostart/com.veltrax.Configurator.desktop
// (by default ~/.config/autostart/) the session starts the configurator at
// log-in, hidden in the tray ("Hide"). The tray menu's "Start with the
// session" writes or removes it; the choice is kept in config_main.ini
// ([Setting] StartWithSession, off by default).
#pragma once

#include "shell/core/startup.h"

#include <string>

namespace vx::shell {

class SessionAutostart {
public:
    static constexpr char kFileName[] = "com.veltrax.Configurator.desktop";

    // `folder`: the autostart folder; `program`: the configurator's absolute
    // path, as the entry starts it.
    SessionAutostart(std::string folder, std::string program);

    // $XDG_CONFIG_HOME/autostart/ (only an absolute XDG_CONFIG_HOME counts),
    // else $HOME/.config/autostart/; ends in '/'.
    static std::string defaultFolder(const GetEnvFn& getEnv);

    const std::string& folder() const { return folder_; }
    std::string filePath() const { return folder_ + kFileName; }
    // Whether the entry file exists.
    bool present() const;
    // Whether it exists with exactly entryText().
    bool upToDate() const;
    // The entry's text: a desktop entry that runs the program with "Hide".
    std::string entryText() const;

    // Writes the entry (making the folder), replacing an older one whole:
    // false and the reason in `error` when it cannot be written.
    bool enable(std::string* error) const;
    // Removes the entry; one that is already gone counts as removed.
    bool disable(std::string* error) const;

    // The program's path as a desktop entry's Exec field quotes it.
    static std::string quoteExec(const std::string& program);

private:
    std::string folder_;
    std::string program_;
};

// The setting kept in the configuration folder's config_main.ini.
bool startWithSessionSetting(const std::string& configFolder);
bool setStartWithSessionSetting(const std::string& configFolder, bool on);

}  // namespace vx::shell
