// SPDX-License-Identifier: GPL-3.0-or-later

// The tool panel built from the tool registry: a button per tool with a
// button, two a row in the registry's order at the places the buttons always
// had, Undo, Clear and the colour wells below the last row; one button down
// at a time, and a click on the one that is down puts the Arrow down.

#include "app/color_well.h"
#include "app/speed_button_group.h"
#include "app/tool_panel.h"
#include "document/model/tools/tool_registry.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

class TestToolPanel : public QObject {
    Q_OBJECT
private slots:
    void layoutFollowsTheRegistry() {
        ToolPanel panel([] { return uint8_t(1); }, [] { return uint8_t(31); });
        panel.resize(panel.width(), 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.width(), 58);
        int i = 0;
        for (const Tool* tool : RegisteredTools()) {
            QToolButton* b = panel.ToolButton(tool->Kind());
            if (!tool->Info().OnPanel) {
                QVERIFY(!b);
                continue;
            }
            QVERIFY(b);
            QCOMPARE(b->geometry(), QRect(4 + 25 * (i % 2), 4 + 25 * (i / 2), 25, 25));
            QCOMPARE(b->toolTip(), tool->Info().Hint);
            QCOMPARE(b->objectName(), tool->Info().ButtonName);
            QVERIFY(!b->icon().isNull());
            ++i;
        }
        // Below the last row, whatever the number of rows.
        const int rows = (i + 1) / 2;
        const int undoTop = 4 + 25 * rows + 4;
        QCOMPARE(panel.UndoButton()->geometry(), QRect(4, undoTop, 50, 20));
        QCOMPARE(panel.ClearButton()->geometry(), QRect(4, undoTop + 22, 50, 20));
        QCOMPARE(panel.ClearButton()->toolTip(), QStringLiteral("Clears the whole car"));
        const QPoint fore = panel.ForegroundWell()->mapTo(&panel, QPoint(0, 0));
        const QPoint back = panel.BackgroundWell()->mapTo(&panel, QPoint(0, 0));
        // The wells' frames at (6, Undo + 48) and 10 right, 17 below it; the wells 2 inside them.
        QCOMPARE(fore, QPoint(6 + 2, undoTop + 48 + 2));
        QCOMPARE(back, fore + QPoint(10, 17));
        QVERIFY(panel.minimumHeight() >= undoTop + 65 + 35);
    }

    void oneButtonDown() {
        ToolPanel panel([] { return uint8_t(1); }, [] { return uint8_t(31); });
        panel.show();
        QSignalSpy clicks(&panel, &ToolPanel::toolClicked);
        QCOMPARE(panel.DownTool(), ToolKind::None);
        QTest::mouseClick(panel.ToolButton(ToolKind::Line), Qt::LeftButton);
        QCOMPARE(panel.DownTool(), ToolKind::Line);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks[0][0].value<ToolKind>(), ToolKind::Line);
        QVERIFY(clicks[0][1].toBool());
        QTest::mouseClick(panel.ToolButton(ToolKind::Spray), Qt::LeftButton);
        QCOMPARE(panel.DownTool(), ToolKind::Spray);
        QVERIFY(!panel.ToolButton(ToolKind::Line)->isChecked());
        // The one that is down, clicked again: it goes up.
        QTest::mouseClick(panel.ToolButton(ToolKind::Spray), Qt::LeftButton);
        QVERIFY(!clicks.last()[1].toBool());
        panel.ShowDown(ToolKind::None);
        QVERIFY(panel.ToolButton(ToolKind::None)->isChecked());
        QCOMPARE(panel.DownTool(), ToolKind::None);
    }
};

QTEST_MAIN(TestToolPanel)
#include "test_tool_panel.moc"
