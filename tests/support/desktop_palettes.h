#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QTest>

namespace velabrin::testing {

// The desktops a window's colours must read on, as rows of a QTest table with the columns
// "window", "menu" and "screenshot": light, dark, and each with menus of the other kind. Only
// the dark row names a screenshot, `darkScreenshot`.
inline void AddDesktopPaletteRows(const QString &darkScreenshot) {
    QTest::addColumn<QPalette>("window");
    QTest::addColumn<QPalette>("menu");
    QTest::addColumn<QString>("screenshot");
    // QPalette works out text, base and edge colours to go with a button colour.
    const QPalette light(QColor(0xEF, 0xEF, 0xEF));
    const QPalette dark(QColor(0x35, 0x35, 0x35));
    QTest::newRow("light") << light << light << "";
    QTest::newRow("dark") << dark << dark << darkScreenshot;
    QTest::newRow("dark menus in a light window")
        << light << QPalette(QColor(0x20, 0x20, 0x20)) << "";
    QTest::newRow("light menus in a dark window") << dark << light << "";
}

} // namespace velabrin::testing
