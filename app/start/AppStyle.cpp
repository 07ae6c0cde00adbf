#include "app/start/AppStyle.h"

QString AppStyleSheet()
{
    return QStringLiteral(R"css(
QMainWindow, QDialog {
    background: #eef2f7;
}
QMenuBar {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfcfe, stop:1 #e6ecf4);
    border-bottom: 1px solid #c9d3e0;
    min-height: 22px;
}
QMenuBar::item {
    padding: 3px 10px;
    background: transparent;
    color: #1f2d3d;
}
QMenuBar::item:selected {
    background: #d6e6f8;
    border-radius: 3px;
}
QMenu {
    background: #ffffff;
    border: 1px solid #b9c6d6;
    padding: 3px;
}
QMenu::item {
    padding: 4px 28px 4px 24px;
    color: #1f2d3d;
}
QMenu::item:selected {
    background: #d6e6f8;
    color: #10253d;
}
QMenu::separator {
    height: 1px;
    background: #d8dfe8;
    margin: 3px 8px;
}
QGroupBox#grp_project {
    background: #f8fafc;
    border: 1px solid #c5cfdc;
    border-radius: 4px;
    margin-top: 22px;
    font-weight: bold;
    color: #27415e;
}
QGroupBox#grp_project::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 0px;
    padding: 3px 8px;
    min-height: 16px;
}
QTreeView {
    background: #ffffff;
    border: none;
    color: #1f2d3d;
    selection-background-color: #cfe2f7;
    selection-color: #10253d;
    show-decoration-selected: 0;
}
QTreeView::item {
    padding: 1px 2px;
}
QTreeView::item:selected, QTreeView::item:selected:!active {
    background: #cfe2f7;
    color: #10253d;
}
QTreeView::item:hover {
    background: #eaf2fb;
}
QSplitter::handle {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #eef2f7, stop:0.5 #dde4ee, stop:1 #eef2f7);
}
QStatusBar {
    background: #e6ecf4;
    border-top: 1px solid #c9d3e0;
    color: #27415e;
    font-size: 12px;
}
QStatusBar::item {
    border: none;
}
QStatusBar QLabel {
    border: 1px solid #c9d3e0;
    border-radius: 2px;
    background: #f4f7fb;
    padding: 0px 4px;
}
QStatusBar QLabel#spanel_date {
    padding: 0px 1px;
}
QScrollBar:vertical, QScrollBar:horizontal {
    background: #f1f4f8;
    border: none;
}
QScrollBar:vertical { width: 12px; }
QScrollBar:horizontal { height: 12px; }
QScrollBar::handle {
    background: #c3cedb;
    border-radius: 4px;
    margin: 2px;
}
QScrollBar::handle:hover { background: #a9b8ca; }
/* Long tables: a handle that can still be seen and grabbed. */
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QPushButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e8eef5);
    border: 1px solid #b4c2d3;
    border-radius: 3px;
    padding: 4px 14px;
    color: #1f2d3d;
}
QPushButton:hover { border-color: #7fa6d3; }
QPushButton:pressed { background: #dbe6f3; }
QPushButton:default { border-color: #5e8ec6; }
QPushButton:focus, QToolButton:focus { border-color: #3d78bd; }
QToolButton {
    border: 1px solid transparent;
    border-radius: 3px;
    padding: 2px 4px;
    color: #1f2d3d;
}
QToolButton:hover { background: #eaf2fb; border-color: #b9c6d6; }
QToolButton:pressed { background: #dbe6f3; }
QToolButton:disabled { color: #8a97a8; }
QToolButton[popupMode="1"] { padding-right: 16px; }
QToolButton::menu-button { width: 14px; border: none; }
)css");
}
