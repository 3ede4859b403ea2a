// Takes a screenshot of the whole X display into the PNG file given, prints
// its size and the number of distinct colours, and fails on a blank screen
// (a handful of colours or fewer). Used by studio-window.sh in place of an
// outside screenshot tool.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication cApp(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ScreenGrab <file.png>\n");
        return 2;
    }
    QScreen* pcScreen = QGuiApplication::primaryScreen();
    if (pcScreen == nullptr) {
        std::fprintf(stderr, "no screen\n");
        return 1;
    }
    const QImage cShot = pcScreen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    if (cShot.isNull() || !cShot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "no screenshot saved to %s\n", argv[1]);
        return 1;
    }
    QSet<QRgb> cColours;
    for (int y = 0; y < cShot.height(); ++y) {
        const QRgb* puRow = reinterpret_cast<const QRgb*>(cShot.constScanLine(y));
        for (int x = 0; x < cShot.width(); ++x)
            cColours.insert(puRow[x] & 0xFFFFFFu);
    }
    std::printf("screenshot %dx%d, colours: %d\n", cShot.width(), cShot.height(), int(cColours.size()));
    return cColours.size() > 8 ? 0 : 1;
}
