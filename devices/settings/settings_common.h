// What the two settings models share: building declarations and bindings
// of the common kinds, and the assignment of an action by its stable id.
#pragma once

#include "devices/action.h"
#include "devices/device_model.h"
#include "devices/settings/settings_model.h"

#include <functional>
#include <string>

namespace vx::devices::settings {

// A model's base with access to declare() and the bindings.
class DeclaredModel : public SettingsModel {
protected:
    using SettingsModel::Binding;

    // An integer clamped into [min, max].
    void declareRange(SettingDecl d, std::function<int()> get, std::function<void(int)> store);
    // An integer clamped by `clamp` (the page's own clamping).
    void declareClamped(SettingDecl d, std::function<int()> get, std::function<void(int)> store,
                        std::function<int(int)> clamp);
    // One of the declaration's choices.
    void declareChoice(SettingDecl d, std::function<int()> get, std::function<void(int)> store);
    void declareBool(SettingDecl d, std::function<bool()> get, std::function<void(bool)> store);
    void declareColour(SettingDecl d, std::function<Rgb()> get, std::function<void(Rgb)> store);
    // A range or a colour that applies only while `applicable` gives an
    // empty string; otherwise its text says why not.
    void declareRangeIf(SettingDecl d, std::function<std::string()> applicable, std::function<int()> get,
                        std::function<void(int)> store);
    void declareColourIf(SettingDecl d, std::function<std::string()> applicable, std::function<Rgb()> get,
                         std::function<void(Rgb)> store);
    // A button or key assignment: the record of `index`, the actions the
    // model's menu offers.
    void declareAction(SettingDecl d, std::function<ActionRecord*()> record, const ButtonMenuOffers& offers);
};

// The stable id of an assignment: the name of the menu entry its descriptor
// matches ("PlayPause"), or "other: " and the descriptor when none does.
std::string actionIdOf(const ActionDescriptor& d);
// The menu entry offered for a model by its stable id (any case); null for
// none.
const ActionMenuEntry* offeredAction(std::string_view id, const ButtonMenuOffers& offers);
// Whether an entry needs one of the configurator's editors (a macro, a hot
// key, a repeat, a program to launch, a text to type).
bool actionNeedsEditor(const ActionMenuEntry& e);

}  // namespace vx::devices::settings
