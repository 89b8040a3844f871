#pragma once
// The application library's entry, called by the host program once its QApplication and
// main window exist.
class QMainWindow;

namespace quillon {

class AppState;

// Installs the message catalogue of the user's language, creates the one AppState, starts
// its launch without waiting, and shows the root application in the window. Answers the
// state (owned by the window).
AppState *startApp(QMainWindow &window);

} // namespace quillon
