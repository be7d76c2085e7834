// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// One tool of the program as a unit: its traits (name, hint, cursor, the
// figure it draws and the rubber band it shows, whether it places a piece),
// its button's glyph, and what it does with the mouse on a document. The
// tool gesture keeps the state of a drag (its points, the pen size, the
// colour, whether the button is held) and calls the current tool's steps;
// the tool registry lists every tool in the order of the tool panel.

#include "tools/tool_kind.h"

#include <QColor>
#include <QKeySequence>
#include <QPoint>
#include <QString>
#include <Qt>
#include <utility>

class QPainter;
class ToolGesture;

class Tool {
public:
    struct Traits {
        ToolKind Kind = ToolKind::None;
        // The name of its undo steps ("Pen"); also the tool's name in Help.
        QString Name;
        // Its button's hint; the Arrow has none.
        QString Hint;
        // Its button's object name ("penToolButton").
        QString ButtonName;
        // The document's cursor while the tool is current.
        CursorNumber Cursor = crDefault;
        // A placement keeps the cursor it set itself.
        bool KeepsCursor = false;
        ToolShape Shape;
        // A floating piece follows the mouse until the release drops it.
        bool Placement = false;
        // It has a button on the tool panel.
        bool OnPanel = true;
        // Its button asks the host for the piece to place (the text dialog)
        // instead of making the tool current.
        bool ButtonOpensDialog = false;
        QKeySequence Shortcut;
        // While the button is held, a tick this often (0: none).
        int TickMilliseconds = 0;
    };

    explicit Tool(Traits traits) : traits(std::move(traits)) {}

    // Traits with these and the defaults for the rest.
    static Traits Named(ToolKind kind, const QString& name, const QString& hint, const QString& buttonName,
                        CursorNumber cursor = crDefault) {
        Traits t;
        t.Kind = kind;
        t.Name = name;
        t.Hint = hint;
        t.ButtonName = buttonName;
        t.Cursor = cursor;
        return t;
    }
    virtual ~Tool() = default;
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    const Traits& Info() const { return traits; }
    ToolKind Kind() const { return traits.Kind; }

    // The button's glyph on a transparent 19 x 19 picture.
    virtual void DrawGlyph(QPainter& painter) const = 0;

    // Whether a press with `button` starts a drag (the gesture tracks it).
    virtual bool Tracks(Qt::MouseButton button) const {
        (void)button;
        return true;
    }
    // The mouse on a document with a picture, in image pixels (not clipped).
    // At a press the gesture has set the press and last points to `at`; after
    // a move it sets the last point to `at`.
    virtual void Press(ToolGesture& gesture, QPoint at, Qt::MouseButton button,
                       Qt::KeyboardModifiers modifiers) const {
        (void)gesture, (void)at, (void)button, (void)modifiers;
    }
    virtual void Move(ToolGesture& gesture, QPoint at) const { (void)gesture, (void)at; }
    virtual void Release(ToolGesture& gesture, QPoint at) const { (void)gesture, (void)at; }
    // Every TickMilliseconds while the button is held.
    virtual void Tick(ToolGesture& gesture) const { (void)gesture; }
    // A command ends the drag before its release: what it shows goes, and
    // nothing is committed.
    virtual void Abandon(ToolGesture& gesture) const { (void)gesture; }

    // The glyph as the tool panel shows it (GlyphSize square), and its colours.
    static constexpr int GlyphSize = 19;
    static inline const QColor GlyphInk{0x10, 0x10, 0x10};
    static inline const QColor GlyphPaint{0x10, 0x40, 0xD0};

private:
    Traits traits;
};
