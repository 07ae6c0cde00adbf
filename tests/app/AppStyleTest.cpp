// The viewer's look in a light and a dark palette: every label of the main
// window, the project print dialog and the page set-up keeps its text
// readable against what is drawn behind it, as the screen shows it.
#include "app/start/AppStyle.h"
#include "NamedChild.h"
#include "SampleVolume.h"
#include "TempFolder.h"
#include "ViewerHarness.h"
#include "app/printing/PrintChoicesDialog.h"
#include "app/windows/Unit_PrintProjectForm.h"
#include "app/windows/WrappedLabel.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <cmath>
#include <map>
#include <memory>

#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;

namespace {

double Luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text in img against its background: the most common
// colour is the background, the pixel farthest from it the core of a stroke.
double TextContrast(const QImage& img)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++counts[img.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = 0;
    for (const auto& [rgb, n] : counts)
        if (n > most) {
            most = n;
            background = rgb;
        }
    double best = 1.0;
    for (const auto& [rgb, n] : counts)
        best = std::max(best, Contrast(rgb, background));
    return best;
}

// The area of widget as its window shows it, parents' backgrounds included.
QImage AsShown(QWidget* widget, QRect area = {})
{
    if (area.isNull())
        area = widget->rect();
    QWidget* window = widget->window();
    return window->grab(QRect(widget->mapTo(window, area.topLeft()), area.size())).toImage();
}

// Fusion with the viewer's sheet following the palette, for one test.
class ViewerLook
{
public:
    ViewerLook()
        : strStyle(QApplication::style()->name()), previousSheet(qApp->styleSheet()),
          previousPalette(QGuiApplication::palette())
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(QApplication::style()->standardPalette());
        pFollower.reset(FollowPalette(*qApp));
    }
    ~ViewerLook()
    {
        pFollower.reset();
        qApp->setStyleSheet(previousSheet);
        QApplication::setStyle(QStyleFactory::create(strStyle));
        QApplication::setPalette(previousPalette);
    }
    ViewerLook(const ViewerLook&) = delete;
    ViewerLook& operator=(const ViewerLook&) = delete;

private:
    QString strStyle;
    QString previousSheet;
    QPalette previousPalette;
    std::unique_ptr<QObject> pFollower;
};

void ExpectReadable(QWidget* widget, const std::string& what)
{
    const double contrast = TextContrast(AsShown(widget));
    EXPECT_GE(contrast, 4.5) << what << " (" << widget->objectName().toStdString() << ")";
}

// Every label with text in window, and its menu bar when it has one.
void ExpectEveryLabelReadable(QWidget* window, const std::string& where)
{
    int seen = 0;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        ExpectReadable(label, where + ": " + label->text().toStdString());
        ++seen;
    }
    for (TWrappedLabel* label : window->findChildren<TWrappedLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        ExpectReadable(label, where + ": " + label->text().toStdString());
        ++seen;
    }
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        QMenuBar* bar = main->menuBar();
        for (QAction* menu : bar->actions())
            ExpectReadable(bar, where + ": menu " + menu->text().toStdString());
    }
    EXPECT_GT(seen, 0) << where;
}

} // namespace

TEST(AppStyle, EveryLabelIsReadableInALightAndADarkPalette)
{
    const ViewerLook look;
    TempFolder tmp;
    const std::filesystem::path volume = tmp / "甲.zkv4";
    WriteVolume(volume, SampleVolume());

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The sheet follows the palette as a desktop's theme switch changes it.
        QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
        EXPECT_EQ(qApp->styleSheet(), AppStyleSheet(QGuiApplication::palette()));

        Viewer v;
        v.Open(volume);
        v.DoubleClick({"三页表"});
        v.form->ShowStatusMessage(QStringLiteral("已打印 3 个表格"));
        v.form->showNormal();
        v.form->resize(1000, 700);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(v.form.get()));
        ExpectEveryLabelReadable(v.form.get(), "main window");

        TFormPrintProject print(v.form.get(), v.form->DataModule1, &v.form->Control(), false,
                                false);
        print.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&print));
        // The dialog's progress line, as a batch leaves it.
        Named<TWrappedLabel>(print, "lbl_progress")->setText(QStringLiteral("已打印 2 个表格"));
        ExpectEveryLabelReadable(&print, "打印工程");
        print.hide();

        TPrintChoicesDialog setup(v.form->Control().printChoices(), zksheet::PageSetup{},
                                  v.form.get());
        setup.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
        ExpectEveryLabelReadable(&setup, "页面设置");
        setup.hide();
    }
}

// The sheet keeps the document's own colours whatever the palette: a table
// looks the same, pixel for pixel, in the dark palette as in the light one.
TEST(AppStyle, TheSheetKeepsTheDocumentsColoursInADarkPalette)
{
    const ViewerLook look;
    TempFolder tmp;
    const std::filesystem::path volume = tmp / "甲.zkv4";
    WriteVolume(volume, SampleVolume());
    std::vector<QImage> shown;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
        Viewer v(Control::Real);
        v.Open(volume);
        v.DoubleClick({"三页表"});
        v.form->showNormal();
        v.form->resize(1000, 700);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(v.form.get()));
        shown.push_back(AsShown(v.realCell->viewport(), QRect(0, 0, 300, 200)));
    }
    EXPECT_EQ(shown[0], shown[1]);
    // And the table is drawn there: not one colour all over.
    EXPECT_GT(TextContrast(shown[1]), 4.5);
}
