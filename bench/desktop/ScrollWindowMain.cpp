// A Qt Widgets editor for the scroll distance benchmarks: a QPlainTextEdit, read-only, showing the
// text file it is given, filling the screen. Its vertical scroll bar counts lines, so once it is
// shown it prints "line PIXELS", the height of one as laid out, then "ready".
//
//   quorvia_bench_scroll_window FILE
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <cstdio>

namespace {

class Editor : public QPlainTextEdit {
public:
    double lineHeight() const { return blockBoundingRect(document()->firstBlock()).height(); }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvia_bench_scroll_window FILE\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) return 2;
    Editor editor;
    editor.setWindowTitle("scroll window");
    editor.setReadOnly(true);
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.setPlainText(QString::fromUtf8(file.readAll()));
    editor.showFullScreen();
    QTimer::singleShot(500, [&] {
        std::printf("line %.3f\nready\n", editor.lineHeight());
        std::fflush(stdout);
    });
    return app.exec();
}
