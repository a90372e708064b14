#pragma once

#include <functional>

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

// Backgrounds of the main window and of the panels that sit in it.
class PanelArt {
public:
    // Meter views of the LED panel.
    enum class MeterView { Offline, Agc, InputOutput };

    static QImage MainWindow();
    static QImage Leds(MeterView view);
    // One LED segment in a colour; an invalid colour gives the unlit segment.
    static QImage LedSegment(const QColor& colour);
    static QImage Settings();
    static QImage Page();
    // The caption separator: a chevron on the same strip as the page caption.
    static QImage Separator();
    static QImage Wait();
    // The message box, and the marks of its kinds ('i', '!', 'x', '?').
    static QImage MessageBox();
    static QImage MessageMark(char kind);
    // Row labels of each meter view, top row first.
    static QStringList RowLabels(MeterView view);

private:
    // A popup window of the given size: the frame every popup shares (shadow, face, amber rim,
    // corners rounded and masked), with content painted on the face.
    static QImage Popup(int width, int height, const std::function<void(QPainter&)>& content);
};
