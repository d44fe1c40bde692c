/*
 * Describes the emulated session's plug toggles and mouse clicks as plain entries with callbacks,
 * then turns those entries into a submenu. The callbacks hold raw pointers to the session and its
 * devices, so the session must outlive both the list and the menu.
 */
#include "shell/app/emulated_devices_menu.h"

#include "emulator/session.h"

#include <QAction>
#include <QMenu>

namespace vx::app {

std::vector<EmulatedDeviceAction> emulatedDeviceActions(vx::emu::EmulatedSession* session) {
    std::vector<EmulatedDeviceAction> list;
    if (!session) return list;
    auto plugAction = [session](vx::emu::EmulatedDevice* dev, const QString& text) {
        EmulatedDeviceAction a;
        a.text = text;
        a.checkable = true;
        a.checked = [dev] { return dev->plugged(); };
        // The direction comes from the plug state at the click, not from the check mark, which may
        // be stale.
        a.run = [session, dev] {
            if (dev->plugged())
                dev->unplug();
            else
                dev->plug(session);
        };
        return a;
    };
    if (auto* k = session->keyboard()) list.push_back(plugAction(k, QStringLiteral("D55 keyboard plugged in")));
    if (auto* m = session->mouse()) {
        list.push_back(plugAction(m, QStringLiteral("R17 mouse plugged in")));
        static const char* const names[] = {"left", "right", "middle", "back", "forward", "6", "7", "8"};
        for (int j = 0; j < 8; ++j) {
            EmulatedDeviceAction a;
            a.text = QStringLiteral("Press mouse button %1 (%2)").arg(j + 1).arg(QLatin1String(names[j]));
            a.run = [m, j] {
                // The entry stays enabled while the mouse is unplugged; its click then does
                // nothing.
                if (m->plugged()) m->clickButton(j);
            };
            // Only j = 0, shown as "Press mouse button 1 (left)", gets the line that sets the
            // buttons apart from the plug entries.
            a.separatorBefore = j == 0;
            list.push_back(std::move(a));
        }
    }
    return list;
}

QMenu* addEmulatedDevicesMenu(QMenu* menu, vx::emu::EmulatedSession* session) {
    if (!menu || !session) return nullptr;
    QMenu* sub = menu->addMenu(QStringLiteral("Emulated devices"));
    std::vector<QAction*> checks;
    for (EmulatedDeviceAction& a : emulatedDeviceActions(session)) {
        if (a.separatorBefore) sub->addSeparator();
        QAction* act = sub->addAction(a.text);
        act->setCheckable(a.checkable);
        // Copied because the entry list dies with the loop, while the action keeps calling this.
        auto run = a.run;
        QObject::connect(act, &QAction::triggered, sub, [run] { run(); });
        if (a.checkable) {
            auto checked = a.checked;
            QObject::connect(sub, &QMenu::aboutToShow, act, [act, checked] { act->setChecked(checked()); });
            act->setChecked(checked());
        }
    }
    return sub;
}

}  // namespace vx::app
