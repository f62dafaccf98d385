#pragma once
// The operator's terminal, as each platform has it (terminal_posix.cpp, terminal_win.cpp): output
// that shows Chinese, and a batch's input: one radio per line (Enter, or a line of piped input),
// its end, and Ctrl-C.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace xiema::cli {

// Makes the console show the UTF-8 the command line prints (Windows); nothing elsewhere.
void PrepareConsole();

// One line to the standard error from any thread, beside the main thread's stream: UTF-8 bytes,
// or on a Windows console its wide text (what the console shows whatever its code page).
void WriteErrorLine(const QString &line);

// Before a GUI application for the documents: on Linux it runs on the offscreen platform, which
// needs no display; Windows' own platform needs none either.
void PrepareDocumentPlatform();

// Ends the program with `code` once main has finished its own cleanup (the application object
// gone, the records kept, the output flushed): returns `code` for main to return where the usual
// exit is sound; ends the process at once on Windows (terminal_win.cpp says why).
int EndProcess(int code);

// The terminal's width in columns when the standard output is a terminal that can redraw a line
// in place; 0 when it is not (a pipe, a file).
int OutputColumns();

// Whether input descriptor `fd` is the operator's terminal (not a pipe or a file).
bool InputIsTerminal(int fd);
// The keys that end the input on this platform's terminal, for the operator's hint.
QString EndOfInputKeys();

// A batch's input, read without blocking the event loop; every signal comes on the thread that
// made the object, from its event loop.
class OperatorInput : public QObject {
    Q_OBJECT
public:
    explicit OperatorInput(int fd);
    ~OperatorInput() override;

signals:
    // One line entered, its text without the line end and blanks (a barcode scanner types a
    // radio's number, then Enter); a last line without its line end counts.
    void lineEntered(const QString &line);
    void inputEnded();  // the end of input (Ctrl-D on a terminal, the pipe closed)
    void stopAsked();   // Ctrl-C, or SIGTERM where there is one

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace xiema::cli
