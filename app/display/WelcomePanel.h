#pragma once

#include <QWidget>

// The home panel of the right pane: a welcome picture, drawn by the program,
// centred over a calm background, shown while no table is.
class TWelcomePanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PictureWidth = 500;
    static constexpr int PictureHeight = 375;

    explicit TWelcomePanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
