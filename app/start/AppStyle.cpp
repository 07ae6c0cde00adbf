/*
 * Turns a palette into the application's style sheet and keeps the two in step. AppStyleSheet
 * fills the @names of one template from the light or the dark colour table, as IsDarkPalette
 * decides. FollowPalette creates a follower that applies the sheet at once and then, as an event
 * filter on the application, once more when a palette change crosses between light and dark. A new
 * @name in the template needs an entry in both tables, or it stays in the finished sheet as plain
 * text.
 */
#include "app/start/AppStyle.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPalette>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Each rule that paints a background names the text colour on it too, so
// that no text takes the palette's colour onto a background the sheet chose.
const char* const SheetTemplate = R"css(
QMainWindow, QDialog {
    background: @window;
    color: @text;
}
QMainWindow QLabel, QDialog QLabel, QDialog QCheckBox, QDialog QRadioButton, QDialog QGroupBox {
    color: @text;
}
QMenuBar {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @bar1, stop:1 @bar2);
    border-bottom: 1px solid @line;
    min-height: 22px;
    color: @text;
}
QMenuBar::item {
    padding: 3px 10px;
    background: transparent;
    color: @text;
}
QMenuBar::item:selected {
    background: @hover;
    color: @seltext;
    border-radius: 3px;
}
QMenu {
    background: @menu;
    border: 1px solid @menuline;
    padding: 3px;
    color: @text;
}
QMenu::item {
    padding: 4px 28px 4px 24px;
    color: @text;
}
QMenu::item:selected {
    background: @hover;
    color: @seltext;
}
QMenu::item:disabled {
    color: @disabled;
}
QMenu::separator {
    height: 1px;
    background: @separator;
    margin: 3px 8px;
}
QGroupBox#grp_project {
    background: @group;
    border: 1px solid @groupline;
    border-radius: 4px;
    margin-top: 22px;
    font-weight: bold;
    color: @title;
}
QGroupBox#grp_project::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 0px;
    padding: 3px 8px;
    min-height: 16px;
}
QTreeView {
    background: @tree;
    border: none;
    color: @text;
    selection-background-color: @treesel;
    selection-color: @seltext;
    show-decoration-selected: 0;
}
QTreeView::item {
    padding: 1px 2px;
}
QTreeView::item:selected, QTreeView::item:selected:!active {
    background: @treesel;
    color: @seltext;
}
QTreeView::item:hover {
    background: @treehover;
    color: @text;
}
QSplitter::handle {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @window, stop:0.5 @splitmid, stop:1 @window);
}
QStatusBar {
    background: @status;
    border-top: 1px solid @line;
    color: @statustext;
    font-size: 12px;
}
QStatusBar::item {
    border: none;
}
QStatusBar QLabel {
    border: 1px solid @line;
    border-radius: 2px;
    background: @panel;
    color: @statustext;
    padding: 0px 4px;
}
QStatusBar QLabel#spanel_date {
    padding: 0px 1px;
}
QScrollBar:vertical, QScrollBar:horizontal {
    background: @scroll;
    border: none;
}
QScrollBar:vertical { width: 12px; }
QScrollBar:horizontal { height: 12px; }
QScrollBar::handle {
    background: @handle;
    border-radius: 4px;
    margin: 2px;
}
QScrollBar::handle:hover { background: @handlehover; }
/* Long tables: a handle that can still be seen and grabbed. */
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QPushButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @button1, stop:1 @button2);
    border: 1px solid @buttonline;
    border-radius: 3px;
    padding: 4px 14px;
    color: @text;
}
QPushButton:hover { border-color: @buttonhover; }
QPushButton:pressed { background: @pressed; color: @text; }
QPushButton:default { border-color: @default; }
QPushButton:disabled { color: @disabled; }
QPushButton:focus, QToolButton:focus { border-color: @focus; }
QToolButton {
    border: 1px solid transparent;
    border-radius: 3px;
    padding: 2px 4px;
    color: @text;
}
QToolButton:hover { background: @treehover; border-color: @menuline; color: @text; }
QToolButton:pressed { background: @pressed; color: @text; }
QToolButton:disabled { color: @disabled; }
QToolButton[popupMode="1"] { padding-right: 16px; }
QToolButton::menu-button { width: 14px; border: none; }
)css";

using TColours = std::initializer_list<std::pair<const char*, const char*>>;

// Calm blues on white.
const TColours LightColours = {
    {"window", "#eef2f7"},     {"text", "#1f2d3d"},        {"bar1", "#fbfcfe"},
    {"bar2", "#e6ecf4"},       {"line", "#c9d3e0"},        {"hover", "#d6e6f8"},
    {"menu", "#ffffff"},       {"menuline", "#b9c6d6"},    {"seltext", "#10253d"},
    {"separator", "#d8dfe8"},  {"group", "#f8fafc"},       {"groupline", "#c5cfdc"},
    {"title", "#27415e"},      {"tree", "#ffffff"},        {"treesel", "#cfe2f7"},
    {"treehover", "#eaf2fb"},  {"splitmid", "#dde4ee"},    {"status", "#e6ecf4"},
    {"statustext", "#27415e"}, {"panel", "#f4f7fb"},       {"scroll", "#f1f4f8"},
    {"handle", "#c3cedb"},     {"handlehover", "#a9b8ca"}, {"button1", "#ffffff"},
    {"button2", "#e8eef5"},    {"buttonline", "#b4c2d3"},  {"buttonhover", "#7fa6d3"},
    {"pressed", "#dbe6f3"},    {"default", "#5e8ec6"},     {"focus", "#3d78bd"},
    {"disabled", "#6b7889"},
};

// The same blues by night: light text on slate.
const TColours DarkColours = {
    {"window", "#1e2228"},     {"text", "#e3e8ef"},        {"bar1", "#2b3038"},
    {"bar2", "#23272e"},       {"line", "#3a414c"},        {"hover", "#34506f"},
    {"menu", "#262a31"},       {"menuline", "#454d59"},    {"seltext", "#ffffff"},
    {"separator", "#3a414c"},  {"group", "#23272e"},       {"groupline", "#3a414c"},
    {"title", "#b9cce3"},      {"tree", "#1a1d22"},        {"treesel", "#2f4d6e"},
    {"treehover", "#2a3340"},  {"splitmid", "#2e343d"},    {"status", "#23272e"},
    {"statustext", "#cfd8e3"}, {"panel", "#1a1d22"},       {"scroll", "#23272e"},
    {"handle", "#4a5361"},     {"handlehover", "#5c6777"}, {"button1", "#343a43"},
    {"button2", "#2b3038"},    {"buttonline", "#4a5361"},  {"buttonhover", "#6b8fb8"},
    {"pressed", "#3b4a5c"},    {"default", "#6b9bd1"},     {"focus", "#7aa7dc"},
    {"disabled", "#9aa5b3"},
};

// Re-applies the sheet when the palette turns from light to dark or back.
class TPaletteFollower : public QObject
{
public:
    // Applying here gives the application its sheet before any event arrives and sets bDark to the
    // palette's real state, so that the first comparison in eventFilter is made against the sheet
    // in use.
    explicit TPaletteFollower(QApplication& app) : QObject(&app), rApp(app) { Apply(); }

protected:
    // A filter on the application object is shown the events of other objects too, not just the
    // application's own, so the receiver is checked before anything else.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The sheet depends on the palette only through light or dark. A change that stays on the
        // same side, such as another highlight colour, therefore costs no restyling of the
        // windows.
        if (watched == &rApp && event->type() == QEvent::ApplicationPaletteChange &&
            IsDarkPalette(QGuiApplication::palette()) != bDark)
            Apply();
        // The base class returns false, so the event still reaches its receiver; the follower only
        // watches.
        return QObject::eventFilter(watched, event);
    }

private:
    // Reads the palette now in force rather than anything from the event, so the constructor and
    // the filter can share it.
    void Apply()
    {
        // Set before the sheet is: should a palette change arrive while setStyleSheet runs, the
        // filter finds bDark up to date and does not apply the sheet a second time.
        bDark = IsDarkPalette(QGuiApplication::palette());
        // This replaces the application's whole sheet. Rules set on the application elsewhere
        // would be lost here, so new ones belong in SheetTemplate.
        rApp.setStyleSheet(AppStyleSheet(QGuiApplication::palette()));
    }

    QApplication& rApp;
    // The side the applied sheet was made for; the value given here is overwritten in the
    // constructor.
    bool bDark = false;
};

} // namespace

bool IsDarkPalette(const QPalette& palette)
{
    // Compares the text with its background instead of testing against a fixed limit. DarkPalette
    // has a window lightness of 45 and a text lightness of 255, which makes it dark; equal values
    // count as light.
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

QPalette DarkPalette()
{
    // Roles not set below keep what a default QPalette holds. Setting a colour without naming a
    // group covers active, inactive and disabled alike, so this palette does not grey its disabled
    // text.
    QPalette dark;
    // Window must stay darker than WindowText: these two roles alone make IsDarkPalette choose the
    // dark table.
    dark.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ToolTipText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    return dark;
}

QString AppStyleSheet(const QPalette& palette)
{
    QString sheet = QString::fromUtf8(SheetTemplate);
    // Longest names first, so that no name replaces the start of another.
    std::vector<std::pair<QString, QString>> colours;
    // The tables hold bare names, and the @ is added here. It keeps a colour name such as text
    // from matching the same word in a property or a selector.
    for (const auto& [name, value] : IsDarkPalette(palette) ? DarkColours : LightColours)
        colours.emplace_back(QLatin1Char('@') + QLatin1String(name), QLatin1String(value));
    // With @menu replaced first, @menuline would turn into #ffffffline in the light sheet. Names
    // of equal length may come in either order, since different ones cannot begin each other.
    std::sort(colours.begin(), colours.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // Replaces each occurrence of a name. The values are # colours without an @, so no later pass
    // can match inside a colour already put in.
    for (const auto& [name, value] : colours)
        sheet.replace(name, value);
    return sheet;
}

QObject* FollowPalette(QApplication& app)
{
    // The constructor makes the application its parent, so the pointer needs no other owner.
    auto* follower = new TPaletteFollower(app);
    // Deleting the follower ends the following: Qt drops a destroyed filter by itself, and the
    // last sheet stays in force.
    app.installEventFilter(follower);
    return follower;
}
