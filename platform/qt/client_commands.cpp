#include "platform/client_commands.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/key_text.h"
#include "platform/qt/client_area.h"
#include "platform/qt/widget_handle.h"
#include "platform/wnd.h"

namespace {

// Marks the actions this file makes, so that a later call can take them away again.
constexpr const char *kClientCommandProperty = "clientCommand";

// An action of the owner that sends the command to the window object of the frame widget, if
// it still has one.
QAction *CommandAction(QWidget *owner, QWidget *frame, WORD id, const QString &text) {
    auto *action = new QAction(text, owner);
    action->setProperty(kClientCommandProperty, true);
    action->setData(int(id));
    // Posted, as the menu bar's commands are: the command runs once the menu or key is done.
    QObject::connect(action, &QAction::triggered, owner, [frame, id] {
        if (CWnd *window = CWnd::FromHandlePermanent(HandleOf(frame))) {
            window->PostMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
        }
    });
    owner->addAction(action);
    return action;
}

// The key of a portable key-sequence text, read as every backend reads it; none for a text it
// does not read.
QKeySequence SequenceOf(const char *text) {
    const std::optional<KeyChord> chord = ReadKeyText(text);
    if (!chord) {
        return QKeySequence();
    }
    Qt::KeyboardModifiers modifiers;
    if (chord->ctrl) {
        modifiers |= Qt::ControlModifier;
    }
    if (chord->shift) {
        modifiers |= Qt::ShiftModifier;
    }
    if (chord->alt) {
        modifiers |= Qt::AltModifier;
    }
    // Qt's letter and digit keys are their upper-case ASCII codes.
    const auto key = chord->function != 0 ? Qt::Key(Qt::Key_F1 + chord->function - 1)
                                          : Qt::Key(chord->character);
    return QKeySequence(QKeyCombination(modifiers, key));
}

void RemoveCommandActions(QWidget *owner) {
    for (QAction *action : owner->actions()) {
        if (action->property(kClientCommandProperty).toBool()) {
            owner->removeAction(action);
            delete action;
        }
    }
}

}  // namespace

BOOL SetClientCommands(CWnd &frame, std::span<const AcceleratorTemplate> keys,
                       std::span<const MenuItemTemplate> contextMenu) {
    QWidget *frameWidget = QtWidget(frame);
    auto *client = static_cast<QtClientArea *>(frame.GetClientArea());
    if (client == nullptr) {
        return FALSE;
    }
    RemoveCommandActions(frameWidget);
    RemoveCommandActions(client);

    // One action per command with a key, so that a key never belongs to two actions (Qt would
    // then fire neither): the context menu's item when there is one, a hidden one otherwise.
    std::vector<bool> keyUsed(keys.size(), false);
    for (const MenuItemTemplate &item : contextMenu) {
        QAction *action =
            CommandAction(client, frameWidget, item.id, QString::fromLatin1(item.text));
        for (size_t k = 0; k < keys.size(); ++k) {
            if (!keyUsed[k] && keys[k].id == item.id) {
                action->setShortcut(SequenceOf(keys[k].keys));
                action->setShortcutContext(Qt::WindowShortcut);
                keyUsed[k] = true;
                break;
            }
        }
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        if (!keyUsed[k]) {
            QAction *action = CommandAction(frameWidget, frameWidget, keys[k].id, QString());
            action->setShortcut(SequenceOf(keys[k].keys));
            action->setShortcutContext(Qt::WindowShortcut);
        }
    }
    client->setContextMenuPolicy(contextMenu.empty() ? Qt::DefaultContextMenu
                                                     : Qt::ActionsContextMenu);
    return TRUE;
}
